#pragma once

#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QGuiApplication>
#include <optional>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace velmoro::test {

// Runs a coroutine to completion on a nested event loop and rethrows what it threw.
// (QCoro::waitFor never returns when the task throws before its first suspension.)
template <class T> T await(QCoro::Task<T>&& task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<>&& task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

// Points HOME and the XDG folders at a fresh temporary folder so that a test never touches
// the developer's real state. Call before the application object exists.
inline QTemporaryDir& isolateHome() {
    static QTemporaryDir dir;
    const QByteArray root = dir.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    // No credential daemon in tests unless a test brings its own store.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    return dir;
}

// Makes a short H.264 clip with ffmpeg from a lavfi video source ("testsrc2=duration=3:size=320x240:rate=25"),
// with a sine tone when `audioSeconds` > 0. False when ffmpeg fails.
inline bool makeClip(const QString& path, const QString& videoSource, int audioSeconds = 0,
                     const QString& pixelFormat = QStringLiteral("yuv420p")) {
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", videoSource};
    if (audioSeconds > 0)
        args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=440:duration=%1").arg(audioSeconds);
    args << "-c:v" << "libx264" << "-pix_fmt" << pixelFormat;
    if (audioSeconds > 0) args << "-c:a" << "aac" << "-shortest";
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace velmoro::test

// Like QTEST_MAIN, with the isolated home and the application names of the client.
#define VELMORO_TEST_MAIN(TestClass)                                                                        \
    int main(int argc, char** argv) {                                                                        \
        velmoro::test::isolateHome();                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); /* as the host: video textures */         \
        QGuiApplication app(argc, argv);                                                                     \
        app.setOrganizationName(QStringLiteral("Velmoro"));                                                  \
        app.setApplicationName(QStringLiteral("Velmoro_Media"));                                             \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        const int rc = QTest::qExec(&tc, argc, argv);                                                        \
        velmoro::Registry::clear();                                                                          \
        return rc;                                                                                           \
    }
