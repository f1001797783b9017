#include "platform/rendering.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcRendering, "Rendering")
} // namespace

bool Rendering::isSoftwareRasterizer(const QString& glRenderer) {
    static const QStringList names{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"), QStringLiteral("swrast"),
                                   QStringLiteral("software rasterizer"), QStringLiteral("lavapipe")};
    const QString lower = glRenderer.toLower();
    for (const QString& name : names)
        if (lower.contains(name)) return true;
    return false;
}

QString Rendering::openGlRenderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

bool Rendering::choose() {
    const QByteArray wanted = qgetenv("VELMORO_RENDERING").toLower();
    bool software = false;
    if (wanted == "software") {
        software = true;
    } else if (wanted == "opengl") {
        software = false;
    } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const QString renderer = openGlRenderer();
        // No OpenGL at all: Qt Quick would fail to make its context.
        software = renderer.isEmpty() || isSoftwareRasterizer(renderer);
        qCInfo(lcRendering).noquote() << "OpenGL renderer:" << (renderer.isEmpty() ? QStringLiteral("none") : renderer);
    }
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(lcRendering) << (software ? "drawing with the software renderer" : "drawing with OpenGL");
    return software;
}

} // namespace velmoro
