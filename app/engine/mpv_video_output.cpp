#include "engine/mpv_video_output.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcOutput, "VideoOutput")

void* getProcAddress(void* ctx, const char* name) {
    auto* gl = static_cast<QOpenGLContext*>(ctx);
    return reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name)));
}

// Frames before the medium tells its size still have to be drawn, or playback waits on us.
constexpr QSize kFallbackSize{64, 36};
} // namespace

bool MpvVideoOutput::openGlAvailable() {
    static const bool available = [] {
        if (qEnvironmentVariableIsSet("VELMORO_VIDEO_SOFTWARE")) return false;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return false;
        if (!QOpenGLContext::globalShareContext()) return false;
        QOpenGLContext probe;
        probe.setShareContext(QOpenGLContext::globalShareContext());
        return probe.create();
    }();
    return available;
}

MpvVideoOutput::MpvVideoOutput(mpv_handle* mpv, QObject* parent) : VideoOutput(parent) {
    int advanced = 0; // without advanced control mpv renders on every update by itself
    if (openGlAvailable()) {
        m_gl = std::make_unique<QOpenGLContext>();
        m_gl->setShareContext(QOpenGLContext::globalShareContext());
        m_gl->setFormat(QOpenGLContext::globalShareContext()->format());
        m_surface = std::make_unique<QOffscreenSurface>();
        m_surface->setFormat(m_gl->format());
        m_surface->create();
        if (!m_gl->create() || !m_gl->makeCurrent(m_surface.get())) {
            qCWarning(lcOutput) << "OpenGL context failed; using the software renderer";
            m_gl.reset();
        } else {
            mpv_opengl_init_params init{&getProcAddress, m_gl.get()};
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_create(&m_render, mpv, params) < 0) {
                qCWarning(lcOutput) << "mpv OpenGL render context failed; using the software renderer";
                m_render = nullptr;
                m_gl->doneCurrent();
                m_gl.reset();
            }
        }
    }
    if (!m_render) {
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&m_render, mpv, params) < 0) {
            qCWarning(lcOutput) << "mpv software render context failed";
            m_render = nullptr;
            return;
        }
    }
    // Called on mpv's threads: hop to ours, once per burst.
    mpv_render_context_set_update_callback(
        m_render,
        [](void* self) {
            auto* out = static_cast<MpvVideoOutput*>(self);
            if (out->m_updatePending.exchange(true)) return;
            QMetaObject::invokeMethod(out, &MpvVideoOutput::onUpdate, Qt::QueuedConnection);
        },
        this);
}

MpvVideoOutput::~MpvVideoOutput() {
    if (m_gl) m_gl->makeCurrent(m_surface.get());
    if (m_render) mpv_render_context_free(m_render);
    m_fbo[0].reset();
    m_fbo[1].reset();
    if (m_gl) m_gl->doneCurrent();
}

unsigned MpvVideoOutput::textureId() const {
    return m_fbo[m_front] ? m_fbo[m_front]->texture() : 0;
}

void MpvVideoOutput::setVideoSize(QSize size) {
    if (size == m_videoSize) return;
    m_videoSize = size;
    emit videoSizeChanged();
    // A frame drawn before the size was known sits letterboxed in a stand-in target; paused,
    // no next frame would replace it, so draw the current one again at the real size.
    if (m_render && m_frames > 0 && size.isValid() && !size.isEmpty()) render();
}

void MpvVideoOutput::onUpdate() {
    m_updatePending = false;
    if (!m_render) return;
    if (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) render();
}

void MpvVideoOutput::render() {
    const QSize size = m_videoSize.isValid() && !m_videoSize.isEmpty() ? m_videoSize : kFallbackSize;
    if (m_gl)
        renderGl(size);
    else
        renderSoftware(size);
    ++m_frames;
    emit frameReady();
}

void MpvVideoOutput::renderGl(QSize size) {
    if (!m_gl->makeCurrent(m_surface.get())) return;
    // Two targets: the view samples the front one while the next frame goes to the back one.
    const int back = 1 - m_front;
    if (!m_fbo[back] || m_fbo[back]->size() != size)
        m_fbo[back] = std::make_unique<QOpenGLFramebufferObject>(size);
    mpv_opengl_fbo fbo{static_cast<int>(m_fbo[back]->handle()), size.width(), size.height(), 0};
    // No flip: a native OpenGL texture in Qt Quick keeps OpenGL's bottom-up row order, so the
    // frame must be stored the way OpenGL draws it (checked by tst_engine_view).
    int flipY = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(m_render, params);
    // The texture is read from Qt Quick's context: it must be complete before the view sees it.
    m_gl->functions()->glFinish();
    m_front = back;
}

void MpvVideoOutput::renderSoftware(QSize size) {
    // A new image each frame: views may still hold the previous one.
    QImage frame(size, QImage::Format_RGBX8888);
    int sw[2] = {size.width(), size.height()};
    size_t stride = static_cast<size_t>(frame.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(m_render, params) >= 0) m_image = std::move(frame);
}

} // namespace velmoro
