// The GUI thread never waits for libmpv's core. A synchronous libmpv call (get or set a property,
// a command) waits until the core thread takes it, however long something else holds the core:
// once an advert's reopen kept the window frozen for ten minutes in such a call. This executable
// puts itself in front of those calls (the App library reaches libmpv through its dynamic
// symbols) and drives a real player through everything it does on the GUI thread.
#include "engine/engine.h"
#include "engine/mpv_player.h"
#include "engine/video_output.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mpv/client.h>

using namespace velmoro;

namespace {
std::atomic_bool g_watching{false};
QMutex g_mutex;
QStringList g_blockingCalls; // "name(property or command)" made on the GUI thread while watched

void noteCall(const char* name, const char* what) {
    if (!g_watching.load() || !qApp || QThread::currentThread() != qApp->thread()) return;
    QMutexLocker lock(&g_mutex);
    g_blockingCalls << QStringLiteral("%1(%2)").arg(QLatin1String(name), QLatin1String(what ? what : ""));
}

template <typename F>
F real(const char* name) {
    static_assert(sizeof(F) == sizeof(void*));
    void* symbol = dlsym(RTLD_NEXT, name);
    F f;
    std::memcpy(&f, &symbol, sizeof f);
    return f;
}
} // namespace

extern "C" {
int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
    noteCall("mpv_set_property", name);
    static const auto f = real<int (*)(mpv_handle*, const char*, mpv_format, void*)>("mpv_set_property");
    return f(ctx, name, format, data);
}
int mpv_set_property_string(mpv_handle* ctx, const char* name, const char* data) {
    noteCall("mpv_set_property_string", name);
    static const auto f = real<int (*)(mpv_handle*, const char*, const char*)>("mpv_set_property_string");
    return f(ctx, name, data);
}
int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
    noteCall("mpv_get_property", name);
    static const auto f = real<int (*)(mpv_handle*, const char*, mpv_format, void*)>("mpv_get_property");
    return f(ctx, name, format, data);
}
char* mpv_get_property_string(mpv_handle* ctx, const char* name) {
    noteCall("mpv_get_property_string", name);
    static const auto f = real<char* (*)(mpv_handle*, const char*)>("mpv_get_property_string");
    return f(ctx, name);
}
int mpv_command(mpv_handle* ctx, const char** args) {
    noteCall("mpv_command", args ? args[0] : nullptr);
    static const auto f = real<int (*)(mpv_handle*, const char**)>("mpv_command");
    return f(ctx, args);
}
int mpv_command_node(mpv_handle* ctx, mpv_node* args, mpv_node* result) {
    noteCall("mpv_command_node", nullptr);
    static const auto f = real<int (*)(mpv_handle*, mpv_node*, mpv_node*)>("mpv_command_node");
    return f(ctx, args, result);
}
int mpv_command_string(mpv_handle* ctx, const char* args) {
    noteCall("mpv_command_string", args);
    static const auto f = real<int (*)(mpv_handle*, const char*)>("mpv_command_string");
    return f(ctx, args);
}
}

class TestEngineCalls : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) QSKIP("ffmpeg is not installed");
        QVERIFY(test::makeClip(m_dir.filePath("big.mp4"), QStringLiteral("testsrc2=duration=3:size=320x240:rate=25"), 3));
        QVERIFY(test::makeClip(m_dir.filePath("small.mp4"), QStringLiteral("testsrc2=duration=3:size=160x96:rate=25")));
        // A file with a subtitle track: its choice happens while the file waits in a hook.
        QFile srt(m_dir.filePath("s.srt"));
        QVERIFY(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,000 --> 00:00:03,000\nsubtitle\n");
        srt.close();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-i", m_dir.filePath("small.mp4"), "-i", srt.fileName(), "-c:v", "copy",
                      "-c:s", "srt", m_dir.filePath("subtitled.mkv")});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        Engine::initialize();
    }

    void guiThreadMakesNoBlockingCalls() {
        MpvPlayer player; // made before watching: creating the engine may wait, nothing plays yet
        g_watching = true;
        QVERIFY(test::await(player.open(m_dir.filePath("big.mp4"), false)));
        QTRY_COMPARE_WITH_TIMEOUT(player.videoOutput()->videoSize(), QSize(320, 240), 5000);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 5000);
        player.setRate(2);
        player.setVolume(40);
        player.seek(1000);
        player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 5000);
        player.setSubtitleBottomMargin(60);
        // Replaced while playing, by a file of another size, then by one with subtitles.
        QVERIFY(test::await(player.open(m_dir.filePath("small.mp4"), true)));
        QTRY_COMPARE_WITH_TIMEOUT(player.videoOutput()->videoSize(), QSize(160, 96), 5000);
        QVERIFY(test::await(player.open(m_dir.filePath("subtitled.mkv"), true)));
        QTRY_VERIFY_WITH_TIMEOUT(player.completed(), 15000);
        player.play(); // from the end: starts over
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 5000);
        player.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 5000);
        g_watching = false;
        QMutexLocker lock(&g_mutex);
        QVERIFY2(g_blockingCalls.isEmpty(), qPrintable(g_blockingCalls.join(QStringLiteral(", "))));
    }
};

VELMORO_TEST_MAIN(TestEngineCalls)
#include "tst_engine_calls.moc"
