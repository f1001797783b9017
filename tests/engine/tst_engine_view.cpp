// Draws a clip through the real libmpv into a real window and reads the pixels back: the picture
// must come out the right way up on the path the machine offers (OpenGL texture or software image).
#include "engine/engine.h"
#include "engine/mpv_player.h"
#include "engine/mpv_video_output.h"
#include "engine/video_output.h"
#include "engine/video_view.h"
#include "support/test_support.h"

#include <QProcess>
#include <QQuickView>
#include <QStandardPaths>

using namespace velmoro;

class TestEngineView : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;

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
    }
};

VELMORO_TEST_MAIN(TestEngineView)
#include "tst_engine_view.moc"
