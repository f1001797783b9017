/*
 * Picks between OpenGL and Qt Quick's software renderer in two steps that share the file-level
 * state. chooseBeforeApplication() settles the choice from the environment or a probe child
 * process and sets the context-sharing attribute, which Qt reads while the application object is
 * built. choose() then applies that choice, or asks the driver in this process when none was made.
 * The probe child runs probeMain(), which prints what openGlRenderer() finds, and
 * isSoftwareRasterizer() judges the name in either step.
 */
#include "platform/rendering.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <csignal>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Exported by Qt Gui (declared in its private headers): the context that
// AA_ShareOpenGLContexts makes at start.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcRendering, "Rendering")

// Decided before the application object: whether to draw in software, and the renderer seen.
std::optional<bool> g_software;
// Set when the renderer name came from the probe; a choice made by the environment has no name for
// choose() to log.
bool g_probed = false;
QString g_renderer;

QString probeProgram() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    // readlink() adds no terminating zero, so the length goes along. Dropping the last path
    // section leaves the directory: /opt/app/bin/velmoro gives /opt/app/bin, and the second
    // candidate is then looked for in /opt/app/bin/../libexec.
    const QString dir = QString::fromLocal8Bit(self, n).section(u'/', 0, -2);
    for (const QString& candidate : {dir + QStringLiteral("/velmoro-gl-probe"), dir + QStringLiteral("/../libexec/velmoro-gl-probe")})
        if (access(candidate.toLocal8Bit().constData(), X_OK) == 0) return candidate;
    return {};
}

// Runs the probe with this process's environment; its first output line, or nothing when it
// fails or takes longer than 10 s (a driver that hangs must not hold the client's start).
std::optional<QString> runProbe(const QString& program) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray path = program.toLocal8Bit();
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or read() would never report the end of the
    // output after the child exits.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    QByteArray text;
    bool timedOut = false;
    for (;;) {
        pollfd fd{out[0], POLLIN, 0};
        const int ready = poll(&fd, 1, 10000);
        if (ready == 0) {
            timedOut = true;
            break;
        }
        if (ready < 0) break;
        char buffer[512];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, got);
    }
    close(out[0]);
    // The kill comes before waitpid(), which would otherwise block on a hung child; the wait is
    // still needed afterwards so that no zombie stays behind.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // An empty line is still an answer: the probe ran and found no OpenGL, which differs from the
    // nullopt of a probe that failed.
    return QString::fromLocal8Bit(text.left(text.indexOf('\n'))).trimmed();
}
} // namespace

bool Rendering::isSoftwareRasterizer(const QString& glRenderer) {
    static const QStringList names{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"), QStringLiteral("swrast"),
                                   QStringLiteral("software rasterizer"), QStringLiteral("lavapipe")};
    // The listed names are lower case, so "llvmpipe (LLVM 15.0.6, 256 bits)" matches by substring
    // whatever its capitals.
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
    // The returned string belongs to OpenGL, so it is copied while the context is still current.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

void Rendering::chooseBeforeApplication() {
    const QByteArray wanted = qgetenv("VELMORO_RENDERING").toLower();
    if (wanted == "software" || wanted == "opengl") {
        g_software = wanted == "software";
    } else if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) {
        g_software = false; // as before: no probe without a display
    } else if (const QString program = probeProgram(); !program.isEmpty()) {
        if (const std::optional<QString> renderer = runProbe(program)) {
            g_probed = true;
            g_renderer = *renderer;
            // An empty name counts as software too, since there is no OpenGL to draw with.
            g_software = renderer->isEmpty() || isSoftwareRasterizer(*renderer);
        }
    }
    // Undecided (no probe): OpenGL is asked in process after all, which needs the sharing.
    if (!g_software || !*g_software) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void Rendering::ensureSharedOpenGLContext() {
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(qApp); // for the rest of the process, as Qt's own would be
    if (!context->create()) {
        qCWarning(lcRendering) << "no OpenGL context to share";
        delete context;
        return;
    }
    // Once this is set, globalShareContext() is no longer null and later calls return at the top.
    qt_gl_set_global_share_context(context);
}

// Exits with 0 even when the name is empty, because runProbe() takes any other exit status for a
// failed probe.
int Rendering::probeMain(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    std::printf("%s\n", openGlRenderer().toLocal8Bit().constData());
    return 0;
}

bool Rendering::choose() {
    if (g_software) {
        if (g_probed)
            qCInfo(lcRendering).noquote() << "OpenGL renderer:" << (g_renderer.isEmpty() ? QStringLiteral("none") : g_renderer);
        // The graphics API has to be set before the first window starts its scene graph; a later
        // call would have no effect on it.
        if (*g_software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qCInfo(lcRendering) << (*g_software ? "drawing with the software renderer" : "drawing with OpenGL");
        return *g_software;
    }
    // Reached while g_software holds no value, as after a probe that is absent or failed. On the
    // offscreen platform without an override the driver is not asked and OpenGL stays chosen.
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
