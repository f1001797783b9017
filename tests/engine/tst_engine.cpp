// Plays generated clips through the real libmpv (software render path, offscreen).
#include "engine/engine.h"
#include "engine/frame_pool.h"
#include "engine/mpv_player.h"
#include "engine/video_output.h"
#include "engine/video_view.h"
#include "platform/rendering.h"
#include "support/test_support.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <mpv/client.h>

using namespace velmoro;

Q_DECLARE_METATYPE(velmoro::PlayerUse)

class TestEngine : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) QSKIP("ffmpeg is not installed");
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(test::makeClip(m_clip, QStringLiteral("testsrc2=duration=3:size=320x240:rate=25"), 3));
        Engine::initialize();
    }

    void playsToTheEnd() {
        MpvPlayer player;
        QVERIFY(player.videoOutput());
        QSignalSpy durations(&player, &Player::durationChanged);
        QSignalSpy positions(&player, &Player::positionChanged);
        QSignalSpy completed(&player, &Player::completedChanged);
        QSignalSpy frames(player.videoOutput(), &VideoOutput::frameReady);
        QSignalSpy errors(&player, &Player::error);

        // Opened before any view exists: the render context was made with the player.
        QVERIFY(test::await(player.open(m_clip, true)));
        QTRY_VERIFY_WITH_TIMEOUT(player.completed(), 15000);

        QVERIFY(errors.isEmpty());
        QVERIFY(!durations.isEmpty());
        QVERIFY(qAbs(player.duration() - 3000) <= 100);
        // Change-only: the duration went from zero to the length once.
        QCOMPARE(durations.count(), 1);
        // A few notices a second, not one per frame (75 frames here): each redraws the page.
        QVERIFY(positions.count() >= 10);
        QVERIFY2(positions.count() <= 3000 / 200 + 4, qPrintable(QString::number(positions.count())));
        qint64 last = -1;
        for (const auto& args : positions) {
            const qint64 p = args.at(0).toLongLong();
            QVERIFY2(p >= last, "positions go forward while playing");
            last = p;
        }
        QVERIFY(last >= player.duration() - 100);
        QCOMPARE(completed.last().at(0).toBool(), true);
        QVERIFY(!player.playing());
        QVERIFY(frames.count() >= 10);
        QCOMPARE(player.videoOutput()->videoSize(), QSize(320, 240));
        // No view shows it: frames are rendered at the video's own size (within a small bound).
        const int holder = 0;
        QCOMPARE(player.videoOutput()->framePool()->acquire(&holder).size, QSize(320, 240));
        player.videoOutput()->framePool()->release(&holder);
        QCOMPARE(player.playlist(), QStringList{m_clip});
    }

    void seeksAreClampedAndStopUnloads() {
        MpvPlayer player;
        QVERIFY(test::await(player.open(m_clip, false)));
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 5000);
        QVERIFY(!player.playing());

        player.seek(1500);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.position() - 1500) <= 50, 5000);
        player.seek(-4000);
        QTRY_COMPARE_WITH_TIMEOUT(player.position(), qint64(0), 5000);
        // Past the end lands on the end, paused; playing from there completes at once.
        player.seek(60000);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() >= player.duration() - 200, 5000);
        QVERIFY(player.position() <= player.duration());
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.completed(), 5000);

        player.setRate(2.0);
        QTRY_COMPARE_WITH_TIMEOUT(player.rate(), 2.0, 2000);
        player.setVolume(150);
        QTRY_COMPARE_WITH_TIMEOUT(player.volume(), 100.0, 2000);

        player.stop();
        QTRY_COMPARE_WITH_TIMEOUT(player.duration(), qint64(0), 5000);
        QVERIFY(!player.playing());
    }

    void severalPlayersAndViewsAtOnce() {
        MpvPlayer a, b;
        VideoView first, second;
        first.setOutput(a.videoOutput());
        second.setOutput(a.videoOutput());
        QVERIFY(test::await(a.open(m_clip, true)));
        QVERIFY(test::await(b.open(m_clip, true)));
        QTRY_VERIFY_WITH_TIMEOUT(first.hasFrame() && second.hasFrame(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(a.completed() && b.completed(), 15000);
    }

    // An open replaced by a later one answers false, and never with the later file's answer.
    void eachOpenGetsItsOwnAnswer_data() {
        QTest::addColumn<bool>("firstExists");
        QTest::newRow("replaced while loading") << true;
        QTest::newRow("failing, replaced") << false;
    }
    void eachOpenGetsItsOwnAnswer() {
        QFETCH(bool, firstExists);
        MpvPlayer player;
        const QString first = firstExists ? m_clip : m_dir.filePath(QStringLiteral("missing.mp4"));
        auto a = player.open(first, false);
        auto b = player.open(m_clip, false);
        QVERIFY(!test::await(std::move(a)));
        QVERIFY(test::await(std::move(b)));
        QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0, 5000);
        // Later opens still get their own answers.
        QVERIFY(!test::await(player.open(m_dir.filePath(QStringLiteral("missing.mp4")), false)));
        QVERIFY(test::await(player.open(m_clip, false)));
    }

    // A player going away with an open waiting: the open answers false, touching nothing gone.
    void destroyedPlayerAnswersItsOpens() {
        auto player = std::make_unique<MpvPlayer>();
        auto open = player->open(m_clip, false);
        player.reset();
        QVERIFY(!test::await(std::move(open)));
    }

    // What a player of each use may hold: libmpv's defaults take a decoding thread and a
    // conversion thread per core (each with its own frames) and read 150 MiB ahead. Every bound is
    // taken by libmpv as given, and a player of that use still plays a clip through.
    void eachUseIsBoundedAndPlays_data() {
        QTest::addColumn<PlayerUse>("use");
        QTest::addColumn<qint64>("maxThreads");
        QTest::addColumn<qint64>("maxReadAheadMiB");
        QTest::newRow("content") << PlayerUse::content << qint64(2) << qint64(48);
        QTest::newRow("advert") << PlayerUse::advert << qint64(1) << qint64(8);
        QTest::newRow("short clip") << PlayerUse::shortClip << qint64(1) << qint64(8);
    }
    void eachUseIsBoundedAndPlays() {
        QFETCH(PlayerUse, use);
        QFETCH(qint64, maxThreads);
        QFETCH(qint64, maxReadAheadMiB);
        const std::vector<PlayerOption> bounds = Engine::boundsFor(use);
        std::unique_ptr<mpv_handle, void (*)(mpv_handle*)> mpv(mpv_create(), mpv_terminate_destroy);
        QVERIFY(mpv);
        for (const PlayerOption& o : bounds)
            QVERIFY2(mpv_set_option_string(mpv.get(), o.name, o.value) == 0, o.name);
        QCOMPARE(mpv_initialize(mpv.get()), 0);
        auto number = [&](const char* name) {
            int64_t v = -1;
            return mpv_get_property(mpv.get(), name, MPV_FORMAT_INT64, &v) == 0 ? qint64(v) : qint64(-1);
        };
        // 0 would be libmpv's "one per core".
        for (const char* threads : {"vd-lavc-threads", "zimg-threads"}) {
            const qint64 n = number(threads);
            QVERIFY2(n >= 1 && n <= maxThreads, qPrintable(QStringLiteral("%1 = %2").arg(QLatin1String(threads)).arg(n)));
        }
        const qint64 ahead = number("demuxer-max-bytes");
        QVERIFY2(ahead > 0 && ahead <= maxReadAheadMiB * 1024 * 1024, qPrintable(QString::number(ahead)));
        const qint64 behind = number("demuxer-max-back-bytes");
        QVERIFY2(behind >= 0 && behind <= ahead, qPrintable(QString::number(behind)));

        std::unique_ptr<Player> player = Engine::createPlayer(use);
        QVERIFY(test::await(player->open(m_clip, false)));
        // Preloaded: a frame to show (a waiting ad decodes its picture when it plays).
        if (use != PlayerUse::advert) QTRY_VERIFY_WITH_TIMEOUT(player->videoOutput()->frameNumber() > 0, 5000);
        const quint64 paused = player->videoOutput()->frameNumber();
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->completed(), 15000);
        // 75 frames in the clip; most of them drawn.
        QVERIFY2(player->videoOutput()->frameNumber() - paused >= 50,
                 qPrintable(QString::number(player->videoOutput()->frameNumber() - paused)));
    }

    // A preloaded ad waits with its audio alone: no video decoder, no frame pool, until it plays;
    // at its end it lets them go again. Without a sound device too (its audio goes nowhere).
    void aWaitingAdHoldsNoPicture() {
        std::unique_ptr<Player> ad = Engine::createPlayer(PlayerUse::advert);
        VideoOutput* out = ad->videoOutput();
        const int holder = 0;
        const auto shown = [&] { return out->framePool()->acquire(&holder).number; };
        QVERIFY(test::await(ad->open(m_clip, false)));
        QTRY_VERIFY_WITH_TIMEOUT(ad->duration() > 2000, 5000);
        QTest::qWait(300);
        QCOMPARE(out->frameNumber(), quint64(0));
        QVERIFY(out->videoSize().isEmpty());

        ad->seek(0);
        ad->play();
        QTRY_COMPARE_WITH_TIMEOUT(out->videoSize(), QSize(320, 240), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(out->frameNumber() > 10, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ad->completed(), 10000);
        QVERIFY(shown() > 0);

        ad->pause(); // as an ad player is left after its showing
        QTRY_VERIFY_WITH_TIMEOUT(out->videoSize().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), quint64(0), 5000); // not the last picture of the one before

        // Shown again: from the start, with its picture.
        const quint64 before = out->frameNumber();
        ad->play();
        QTRY_VERIFY_WITH_TIMEOUT(out->frameNumber() > before + 10, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ad->position() > 300, 5000);
        QVERIFY(ad->position() < 2900);
        QCOMPARE(out->videoSize(), QSize(320, 240));
        out->framePool()->release(&holder);
    }

    // Without audio a file with its video deselected has no stream at all: such an ad keeps its
    // first picture while it waits. The standby of the ad before does not carry over to it, nor
    // to a medium opened to play.
    void aSilentAdWaitsWithItsPicture() {
        const QString silent = m_dir.filePath(QStringLiteral("silent.mp4"));
        QVERIFY(test::makeClip(silent, QStringLiteral("testsrc2=duration=2:size=160x120:rate=25")));
        std::unique_ptr<Player> ad = Engine::createPlayer(PlayerUse::advert);
        QVERIFY(test::await(ad->open(m_clip, false)));
        QTRY_VERIFY_WITH_TIMEOUT(ad->duration() > 2000, 5000);
        QVERIFY(test::await(ad->open(silent, false)));
        QTRY_VERIFY_WITH_TIMEOUT(ad->videoOutput()->frameNumber() > 0, 5000);
        QCOMPARE(ad->videoOutput()->videoSize(), QSize(160, 120));
        QVERIFY(test::await(ad->open(m_clip, true)));
        QTRY_COMPARE_WITH_TIMEOUT(ad->videoOutput()->videoSize(), QSize(320, 240), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ad->position() > 300, 5000);
    }

    // Chosen per medium: one decoding thread up to 720p, two above (or when the size is unknown,
    // e.g. a stream that names none); other uses keep their bound.
    void decodingThreadsFollowTheMedium_data() {
        QTest::addColumn<PlayerUse>("use");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QString>("threads");
        QTest::newRow("content 360p") << PlayerUse::content << QSize(640, 360) << "1";
        QTest::newRow("content 720p") << PlayerUse::content << QSize(1280, 720) << "1";
        QTest::newRow("content portrait 720x1280") << PlayerUse::content << QSize(720, 1280) << "1";
        QTest::newRow("content 1080p") << PlayerUse::content << QSize(1920, 1080) << "2";
        QTest::newRow("content 4K") << PlayerUse::content << QSize(3840, 2160) << "2";
        QTest::newRow("content size unknown") << PlayerUse::content << QSize(0, 0) << "2";
        QTest::newRow("advert 1080p") << PlayerUse::advert << QSize(1920, 1080) << "";
        QTest::newRow("short clip 1080p") << PlayerUse::shortClip << QSize(1920, 1080) << "";
    }
    void decodingThreadsFollowTheMedium() {
        QFETCH(PlayerUse, use);
        QFETCH(QSize, video);
        QFETCH(QString, threads);
        const char* chosen = Engine::decodingThreadsFor(use, video.width(), video.height());
        QCOMPARE(QString::fromLatin1(chosen ? chosen : ""), threads);
    }

    void softwareRasterizersAreKnown_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("swrast") << "Mesa X11 swrast" << true;
        QTest::newRow("Windows GDI") << "GDI Generic Software Rasterizer" << true;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("AMD") << "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)" << false;
    }
    void softwareRasterizersAreKnown() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(Rendering::isSoftwareRasterizer(renderer), software);
    }

    void aMissingFileFails() {
        MpvPlayer player;
        QSignalSpy errors(&player, &Player::error);
        QVERIFY(!test::await(player.open(m_dir.filePath(QStringLiteral("missing.mp4")), true)));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(player.duration(), qint64(0));
    }

    // Without a sound device each open used to try every audio output again before the first
    // frame; once the process knows (an earlier test opened a clip with sound), it does not.
    // With a device nothing fails at all.
    void audioOutputsAreProbedOncePerProcess() {
        static int failures = 0;
        failures = 0;
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (text.contains(QLatin1String("Could not open/initialize audio device"))) ++failures;
            previous(type, context, text);
        });
        {
            MpvPlayer reused;
            for (int i = 0; i < 2; ++i) {
                QVERIFY(test::await(reused.open(m_clip, true)));
                QTRY_VERIFY_WITH_TIMEOUT(reused.position() > 300, 5000);
            }
            MpvPlayer fresh;
            QVERIFY(test::await(fresh.open(m_clip, true)));
            QTRY_VERIFY_WITH_TIMEOUT(fresh.position() > 300, 5000);
        }
        qInstallMessageHandler(previous);
        QVERIFY2(failures <= 1, qPrintable(QString::number(failures)));
    }

    void fitRectKeepsTheAspect() {
        QCOMPARE(VideoView::fitRect(QSizeF(400, 400), QSize(320, 240)), QRectF(0, 50, 400, 300));
        QCOMPARE(VideoView::fitRect(QSizeF(200, 100), QSize(0, 0)), QRectF(0, 0, 200, 100));
    }

    // A frame rendered at the size it is shown keeps that size (drawn pixel for pixel); the
    // software renderer would scale a rectangle half a pixel off bilinearly on every frame.
    void framesOfTheShownSizeAreDrawnPixelForPixel_data() {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("exact");
        // 1280x720 video in a view 840 wide: shown 840x472.5, rendered at the rounded-up 473.
        QTest::newRow("rounded up") << QSizeF(840, 480) << QSize(840, 473) << 1.0 << QRectF(0, 3.5, 840, 473) << true;
        QTest::newRow("same size") << QSizeF(640, 360) << QSize(640, 360) << 1.0 << QRectF(0, 0, 640, 360) << true;
        QTest::newRow("hi-dpi") << QSizeF(640, 360) << QSize(1280, 720) << 2.0 << QRectF(0, 0, 640, 360) << true;
        // Rendered for a larger view of the same output, or before a resize reached the output.
        QTest::newRow("larger frame") << QSizeF(640, 360) << QSize(1280, 720) << 1.0 << QRectF(0, 0, 640, 360) << false;
        QTest::newRow("smaller frame") << QSizeF(840, 480) << QSize(320, 180) << 1.0 << QRectF(0, 3.75, 840, 472.5) << false;
        QTest::newRow("a pixel off") << QSizeF(840, 480) << QSize(841, 473) << 1.0 << QRectF(0, 3.75, 840, 472.5) << false;
    }
    void framesOfTheShownSizeAreDrawnPixelForPixel() {
        QFETCH(QSizeF, view);
        QFETCH(QSize, frame);
        QFETCH(qreal, ratio);
        QFETCH(QRectF, rect);
        QFETCH(bool, exact);
        const VideoView::Placement placed = VideoView::place(view, QSize(1280, 720), frame, ratio);
        QCOMPARE(placed.rect, rect);
        QCOMPARE(placed.exact, exact);
    }
};

VELMORO_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
