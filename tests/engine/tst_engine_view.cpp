// Draws a clip through the real libmpv into a real window and reads the pixels back: the picture
// must come out the right way up on the path the machine offers (OpenGL texture or software image).
#include "engine/engine.h"
#include "engine/frame_pool.h"
#include "engine/mpv_player.h"
#include "engine/mpv_video_output.h"
#include "engine/video_output.h"
#include "engine/video_view.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QQuickView>
#include <QRandomGenerator>
#include <QStandardPaths>

using namespace velmoro;

class TestEngineView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;
    QString m_subtitled;

    static bool near(QColor c, QColor want) {
        return qAbs(c.red() - want.red()) < 60 && qAbs(c.green() - want.green()) < 60 &&
               qAbs(c.blue() - want.blue()) < 60;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) QSKIP("ffmpeg is not installed");
        m_clip = m_dir.filePath(QStringLiteral("halves.mp4"));
        // Red over blue, with a green stripe on the left: tells a vertical flip from a mirror.
        QVERIFY(test::makeClip(m_clip,
                               QStringLiteral("color=c=red:s=160x120:d=2:r=25,"
                                              "drawbox=x=0:y=60:w=160:h=60:color=blue:t=fill,"
                                              "drawbox=x=0:y=0:w=20:h=120:color=lime:t=fill"),
                               0, QStringLiteral("yuv444p")));
        Engine::initialize();
    }

    // A plain picture with one subtitle for its whole length, muxed in.
    bool makeSubtitledClip() {
        m_subtitled = m_dir.filePath(QStringLiteral("subtitled.mkv"));
        QFile srt(m_dir.filePath(QStringLiteral("line.srt")));
        if (!srt.open(QIODevice::WriteOnly)) return false;
        srt.write("1\n00:00:00,000 --> 00:00:09,000\nHHHH\n\n");
        srt.close();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x3060C0:s=320x180:d=3:r=25", "-i",
                      srt.fileName(), "-c:v", "libx264", "-pix_fmt", "yuv444p", "-c:s", "srt", m_subtitled});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }

    void pictureIsUpright() {
        QQuickView window;
        window.setColor(Qt::black);
        window.resize(320, 240);
        auto* view = new VideoView(window.contentItem());
        view->setSize(QSizeF(320, 240));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The player is made after the window so the shared OpenGL context exists.
        MpvPlayer player;
        view->setOutput(player.videoOutput());
        QVERIFY(test::await(player.open(m_clip, false)));
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFrame(), 5000);
        qInfo() << "video path:" << (player.videoOutput()->usesTexture() ? "OpenGL texture" : "software image");

        // Paused on the first frame: the first draw is at a stand-in size until the real one is known.
        QTRY_COMPARE_WITH_TIMEOUT(player.videoOutput()->videoSize(), QSize(160, 120), 5000);
        const auto upright = [&](const QImage& shot) {
            return near(shot.pixelColor(200, 40), Qt::red) && near(shot.pixelColor(200, 200), Qt::blue) &&
                   near(shot.pixelColor(10, 40), QColor(0, 255, 0)) && near(shot.pixelColor(310, 40), Qt::red);
        };
        const auto seen = [](const QImage& shot) {
            QStringList at;
            for (const QPoint p : {QPoint(200, 40), QPoint(200, 200), QPoint(10, 40), QPoint(310, 40)})
                at << QStringLiteral("(%1,%2)=%3").arg(p.x()).arg(p.y()).arg(shot.pixelColor(p).name());
            return at.join(u' ').toUtf8();
        };
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT(upright(shot = window.grabWindow()),
                                  "want red over blue, lime stripe on the left, filling the view; saw " + seen(shot),
                                  5000);
        // A software frame is opaque: drawn into anything with alpha (a layer, a grab) it must
        // not turn transparent.
        const QImage frame = player.videoOutput()->framePool()->acquire(this).image;
        if (!frame.isNull())
            for (const QPoint p : {QPoint(0, 0), QPoint(frame.width() / 2, frame.height() / 2),
                                   QPoint(frame.width() - 1, frame.height() - 1)})
                // Read raw: pixel() reports RGB32 as opaque whatever the byte holds.
                QCOMPARE(reinterpret_cast<const quint32*>(frame.constScanLine(p.y()))[p.x()] >> 24, 0xffu);
    }

    // Subtitles are white on a translucent black box, the same 32-pixel size whatever the size of
    // the view, centred, 24 px (less the box's padding) above the bottom of the picture.
    void subtitlesKeepTheirSizeOnEveryViewSize() {
        QVERIFY(makeSubtitledClip());
        const QColor picture(0x30, 0x60, 0xC0);
        QQuickView window;
        window.setColor(Qt::black);
        window.resize(640, 360);
        auto* view = new VideoView(window.contentItem());
        view->setSize(QSizeF(640, 360));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MpvPlayer player;
        view->setOutput(player.videoOutput());
        QVERIFY(test::await(player.open(m_subtitled, false)));
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFrame(), 5000);

        struct Found {
            int boxTop = -1, boxBottom = -1, boxLeft = -1, boxRight = -1, textTop = -1, textBottom = -1;
            bool translucent = false;
            QByteArray describe() const {
                return QStringLiteral("box rows %1-%2 columns %3-%4, white rows %5-%6, translucent %7")
                    .arg(boxTop).arg(boxBottom).arg(boxLeft).arg(boxRight).arg(textTop).arg(textBottom)
                    .arg(translucent).toUtf8();
            }
        };
        // Everything that is not the picture's colour belongs to the subtitle.
        const auto find = [&](const QImage& shot, QSize area) {
            Found f;
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (near(c, picture) && qAbs(c.blue() - picture.blue()) < 30) continue;
                    if (f.boxTop < 0) f.boxTop = y;
                    f.boxBottom = y;
                    f.boxLeft = f.boxLeft < 0 ? x : std::min(f.boxLeft, x);
                    f.boxRight = std::max(f.boxRight, x);
                    if (c.red() > 150 && c.green() > 150 && c.blue() > 150) {
                        if (f.textTop < 0) f.textTop = y;
                        f.textBottom = y;
                    }
                    // The picture darkened, neither itself nor black.
                    if (c.blue() > 30 && c.blue() < 150 && c.red() < 40) f.translucent = true;
                }
            return f;
        };
        QList<int> textHeights;
        for (const QSize size : {QSize(640, 360), QSize(320, 180)}) {
            view->setSize(size);
            QImage shot;
            Found f;
            const auto placed = [&] {
                shot = window.grabWindow().scaled(window.size());
                f = find(shot, size);
                const int textHeight = f.textBottom - f.textTop + 1;
                const int below = size.height() - 1 - f.boxBottom;
                const double centre = (f.boxLeft + f.boxRight) / 2.0;
                return f.textTop >= 0 && f.translucent && textHeight >= 18 && textHeight <= 30 &&
                       below >= 14 && below <= 28 && qAbs(centre - size.width() / 2.0) <= 4;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(placed(), qPrintable(QStringLiteral("view %1x%2: ").arg(size.width()).arg(size.height()) +
                                                           QString::fromUtf8(f.describe())),
                                      5000);
            qInfo() << size << f.describe();
            textHeights << f.textBottom - f.textTop + 1;
        }
        QVERIFY2(qAbs(textHeights[0] - textHeights[1]) <= 3,
                 qPrintable(QStringLiteral("text %1 px high in the large view, %2 px in the small one")
                                .arg(textHeights[0]).arg(textHeights[1])));
    }

    // Switching between media of other sizes (a resolution switch) and resizing the window while
    // a video plays: the output renders at the size shown and never frees a frame the window
    // still draws. Every switch ends showing the new picture; no resize leaves the view black.
    // A paused player nobody sees (an ad preloaded at start) holds a small picture, not one at the
    // video's size; the view that then shows it gets its first frame redrawn at its own size.
    void hiddenPictureIsSmallUntilShown() {
        const QString wide = m_dir.filePath(QStringLiteral("wide.mp4"));
        QVERIFY(test::makeClip(wide, QStringLiteral("color=c=0xC03030:s=1280x720:d=2:r=25"), 0,
                               QStringLiteral("yuv420p")));
        QQuickView window;
        window.setColor(Qt::black);
        window.resize(640, 360);
        auto* view = new VideoView(window.contentItem());
        view->setSize(QSizeF(640, 360));
        view->setVisible(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MpvPlayer player;
        view->setOutput(player.videoOutput());
        QVERIFY(test::await(player.open(wide, false)));
        QTRY_COMPARE_WITH_TIMEOUT(player.videoOutput()->videoSize(), QSize(1280, 720), 5000);
        const auto pool = player.videoOutput()->framePool();
        const auto frameSize = [&] {
            const QSize size = pool->acquire(this).size;
            pool->release(this);
            return size;
        };
        QTRY_COMPARE_WITH_TIMEOUT(frameSize(), QSize(320, 180), 5000);

        view->setVisible(true);
        const QSize shown = (QSizeF(640, 360) * window.effectiveDevicePixelRatio()).toSize();
        QTRY_COMPARE_WITH_TIMEOUT(frameSize(), shown, 5000);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(near((shot = window.grabWindow()).pixelColor(320, 180), QColor(0xC0, 0x30, 0x30)), 5000);
    }

    void sizeSwitchesAndResizesDuringPlayback() {
        struct Clip {
            QString path;
            QColor colour;
        };
        QList<Clip> clips;
        const QList<std::pair<QString, QColor>> kinds{{QStringLiteral("320x180"), QColor(0xC0, 0x30, 0x30)},
                                                      {QStringLiteral("160x120"), QColor(0x30, 0xC0, 0x30)},
                                                      {QStringLiteral("180x320"), QColor(0x30, 0x30, 0xC0)}};
        for (const auto& [size, colour] : kinds) {
            const QString path = m_dir.filePath(QStringLiteral("plain_%1.mp4").arg(size));
            QVERIFY(test::makeClip(path, QStringLiteral("color=c=%1:s=%2:d=30:r=25").arg(colour.name(), size), 0,
                                   QStringLiteral("yuv444p")));
            clips.append({path, colour});
        }
        QQuickView window;
        window.setColor(Qt::black);
        window.resize(480, 360);
        auto* view = new VideoView(window.contentItem());
        view->setSize(QSizeF(480, 360));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MpvPlayer player;
        view->setOutput(player.videoOutput());

        // The centre of the view shows `colour` (a black frame or a stale picture does not).
        QImage shot;
        const auto shows = [&](QColor colour) {
            shot = window.grabWindow();
            const QColor c = shot.pixelColor(shot.width() / 2, shot.height() / 2);
            return near(c, colour) && qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                   qAbs(c.blue() - colour.blue()) < 40;
        };
        const auto centre = [&] { return shot.pixelColor(shot.width() / 2, shot.height() / 2).name().toUtf8(); };
        for (int i = 0; i < 100; ++i) {
            const Clip& clip = clips[i % clips.size()];
            QVERIFY(test::await(player.open(clip.path, true)));
            QTRY_VERIFY2_WITH_TIMEOUT(shows(clip.colour), "switch " + QByteArray::number(i) + ": centre " + centre(), 5000);
        }
        const QColor playing = clips[99 % clips.size()].colour;
        QVERIFY(player.playing());
        QRandomGenerator random(12);
        for (int i = 0; i < 200; ++i) {
            const QSize size(120 + random.bounded(600), 90 + random.bounded(450));
            window.resize(size);
            view->setSize(size);
            QTest::qWait(random.bounded(2) ? 0 : 8);
            if (i % 20 == 19)
                QTRY_VERIFY2_WITH_TIMEOUT(shows(playing), "resize " + QByteArray::number(i) + ": centre " + centre(), 5000);
        }
        // Paused, the last size is drawn once more: the picture fills the view, nothing stretched.
        player.pause();
        window.resize(400, 300);
        view->setSize(QSizeF(400, 300));
        QTRY_VERIFY2_WITH_TIMEOUT(shows(playing), "paused: centre " + centre(), 5000);
        const QSizeF fit = VideoView::fitRect(QSizeF(400, 300), player.videoOutput()->videoSize()).size() *
                           window.effectiveDevicePixelRatio();
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(player.videoOutput()->framePool()->acquire(this).size.width() - fit.width()) <= 1,
                                  "rendered at the shown size", 5000);
        player.videoOutput()->framePool()->release(this);
    }
};

VELMORO_TEST_MAIN(TestEngineView)
#include "tst_engine_view.moc"
