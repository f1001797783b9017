// The client as an MPRIS2 player on a private bus: another bus client reads what plays and
// drives the active player; nothing is registered without a bus.
#include "platform/media_session.h"
#include "platform/mpris.h"
#include "player/fake_player.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace velmoro;

// Receives PropertiesChanged, whose arguments are the interface name, the changed properties with
// their values, and the names of invalidated ones. The slot's parameters have to keep these types
// and this order, or the connection by signature in changesAreAnnounced() fails.
class PropertiesSpy : public QObject {
    Q_OBJECT
public:
    // Names in order of arrival, with repeats, so tests ask whether a name is contained rather
    // than compare the list.
    QStringList changed;
public Q_SLOTS:
    // Only the keys of the map are kept. A property announced merely as invalidated would not be
    // recorded.
    void on(const QString&, const QVariantMap& props, const QStringList&) { changed << props.keys(); }
};

// The test starts its own bus daemon and holds two connections to it in one process: "server"
// carries the player, "client" plays the desktop. Each test makes its own MediaSession and Mpris,
// puts a FakePlayer behind the session, and then looks at it only through bus calls or signals
// from the client side. The name on the bus is free again once a test's Mpris is destroyed.
class TestMpris : public QObject {
    Q_OBJECT

    QProcess m_daemon;
    // Empty until initTestCase() has read it from the daemon.
    QString m_address;

    // connectToBus() returns the existing connection when the name is already in use, so calling
    // client() or server() again opens nothing new.
    QDBusConnection client() { return QDBusConnection::connectToBus(m_address, QStringLiteral("client")); }
    QDBusConnection server() { return QDBusConnection::connectToBus(m_address, QStringLiteral("server")); }

    // Calls across the bus answer only while this thread's loop runs.
    QDBusMessage call(const QString& service, const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, Mpris::kObjectPath, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = client().asyncCall(m);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000)) return {};
        return pending.reply();
    }
    // Get wraps the value in a D-Bus variant, which is unpacked here. An error or a timeout gives
    // an invalid QVariant, which reads as an empty string, 0 or false.
    QVariant property(const QString& service, const QString& interface, const QString& name) {
        const QDBusMessage reply = call(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QVariant playerProperty(const QString& service, const QString& name) {
        return property(service, QStringLiteral("org.mpris.MediaPlayer2.Player"), name);
    }
    // Requires a normal reply even where the key is meant to have no effect: being ignored is not
    // a bus error. The handler has run by the time the reply is in, so callback counters can be
    // compared at once, while the engine's state may still need a wait.
    void player(const QString& service, const QString& method, const QVariantList& args = {}) {
        const QDBusMessage reply = call(service, QStringLiteral("org.mpris.MediaPlayer2.Player"), method, args);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

private Q_SLOTS:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A skip in initTestCase() skips all the tests of the class.
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed");
        // --nofork keeps the daemon as our own child, so that kill() reaches it; --print-address=1
        // writes its address to stdout, where QProcess can read it.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_daemon.waitForStarted());
        // Waits for a whole line, so that half an address is never used.
        QVERIFY(QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 5000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(server().isConnected());
        QVERIFY(client().isConnected());
    }
    void cleanupTestCase() {
        // Both connections are closed while the daemon still runs.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    void noBusNoPlayer() {
        MediaSession session;
        // No connection was ever opened under this name, so the object is a disconnected one and
        // start() returns null.
        QVERIFY(!Mpris::start(session, QDBusConnection(QStringLiteral("nothing"))));
    }

    void desktopSeesAndDrivesTheActivePlayer() {
        MediaSession session;
        // Declared after the session and therefore destroyed before it.
        std::unique_ptr<Mpris> mpris = Mpris::start(session, server());
        QVERIFY(mpris);
        const QString name = mpris->serviceName();
        // The plain name is granted only if no earlier test still holds it.
        QCOMPARE(name, Mpris::kServiceName);
        QCOMPARE(property(name, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")).toString(),
                 QStringLiteral("Velmoro"));
        QCOMPARE(property(name, QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("DesktopEntry")).toString(),
                 QStringLiteral("io.velmoro.Media"));
        // Nothing to control yet.
        QCOMPARE(playerProperty(name, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(playerProperty(name, QStringLiteral("CanPlay")).toBool(), false);
        player(name, QStringLiteral("PlayPause")); // a key press with no player does nothing

        test::FakePlayer engine;
        int nexts = 0;
        bool last = false;
        // Only the address matters: it identifies who set the source, and the same pointer goes
        // into setNowPlaying() and clearSource().
        const int owner = 0;
        session.setSource(&owner, &engine,
                          {.next = [&] { ++nexts; }, .previous = {}, .canNext = [&] { return !last; },
                           .canPrevious = [] { return false; }, .adShowing = {}});
        test::await(engine.open(QStringLiteral("https://media/1.mp4"), true));
        engine.reportDuration(100000);
        session.setNowPlaying(&owner, {.trackId = QStringLiteral("42/7"), .title = QStringLiteral("片名 第1集"),
                                       .artUrl = QStringLiteral("https://img/p.jpg"), .lengthMs = 100000});
        QCOMPARE(playerProperty(name, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        // The map arrives still marshalled, so it needs qdbus_cast rather than toMap().
        const QVariantMap meta = qdbus_cast<QVariantMap>(playerProperty(name, QStringLiteral("Metadata")));
        QCOMPARE(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("片名 第1集"));
        // Milliseconds in the session, microseconds on the bus: 100000 ms becomes 100000000.
        QCOMPARE(meta.value(QStringLiteral("mpris:length")).toLongLong(), 100000000LL);
        QCOMPARE(meta.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("https://img/p.jpg"));
        // Kept for SetPosition below, which has to name the track by this object path and not by
        // the "42/7" given to the session.
        const QString track = qdbus_cast<QDBusObjectPath>(meta.value(QStringLiteral("mpris:trackid"))).path();
        QVERIFY(track.startsWith(QLatin1String("/io/velmoro/Media/track/")));

        // Media keys.
        player(name, QStringLiteral("PlayPause"));
        QTRY_VERIFY(!engine.playing()); // the engine pauses on a later turn
        QCOMPARE(playerProperty(name, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        player(name, QStringLiteral("Play"));
        QTRY_VERIFY(engine.playing());
        player(name, QStringLiteral("Stop")); // pauses: the place in the episode stays
        QTRY_VERIFY(!engine.playing());
        QCOMPARE(engine.stops, 0);
        player(name, QStringLiteral("Next"));
        QCOMPARE(nexts, 1);
        // The session is not told of this. canNext is asked again when the property is read and
        // when the key comes, so nexts stays at 1.
        last = true;
        QCOMPARE(playerProperty(name, QStringLiteral("CanGoNext")).toBool(), false);
        player(name, QStringLiteral("Next"));
        QCOMPARE(nexts, 1);

        // Seeking: relative in microseconds, absolute only for the track that plays.
        engine.reportPosition(10000);
        player(name, QStringLiteral("Seek"), {qlonglong(5000000)});
        // From 10000 ms, 5000000 microseconds forward is 5000 ms more: 15000.
        QCOMPARE(engine.seeks.last(), 15000);
        QTRY_COMPARE(playerProperty(name, QStringLiteral("Position")).toLongLong(), 15000000LL);
        player(name, QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/other/track"))), qlonglong(1000000)});
        // The call for a foreign track is answered but moves nothing: the Seek above is still the
        // only entry.
        QCOMPARE(engine.seeks.size(), 1);
        player(name, QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(60000000)});
        // 60000000 microseconds are 60000 ms, inside the 100000 ms of the track.
        QCOMPARE(engine.seeks.last(), 60000);

        // The section gives the player back: the desktop sees nothing playing.
        session.clearSource(&owner);
        QCOMPARE(playerProperty(name, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        player(name, QStringLiteral("Play"));
        QVERIFY(!engine.playing());
    }

    // While an ad shows over the section's video, the media keys leave the video alone: no
    // play under the ad, no seek, no other episode; once it ends they work again.
    void keysDoNothingUnderAnAd_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("play") << "Play" << QVariantList{};
        QTest::newRow("play-pause") << "PlayPause" << QVariantList{};
        QTest::newRow("pause") << "Pause" << QVariantList{};
        QTest::newRow("stop") << "Stop" << QVariantList{};
        QTest::newRow("seek") << "Seek" << QVariantList{qlonglong(5000000)};
        // The empty path only holds the place: the real track path is known once the player is on
        // the bus, and the test fills it in.
        QTest::newRow("set position") << "SetPosition" << QVariantList{QVariant::fromValue(QDBusObjectPath()), qlonglong(60000000)};
        QTest::newRow("next") << "Next" << QVariantList{};
        QTest::newRow("previous") << "Previous" << QVariantList{};
    }
    void keysDoNothingUnderAnAd() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        MediaSession session;
        std::unique_ptr<Mpris> mpris = Mpris::start(session, server());
        QVERIFY(mpris);
        const QString name = mpris->serviceName();
        test::FakePlayer engine;
        int episodes = 0;
        bool ad = true;
        const int owner = 0;
        // next counts up and previous counts down, so a step either way leaves 0. Both are allowed
        // throughout, which leaves the ad as the only reason for a key to be ignored.
        session.setSource(&owner, &engine,
                          {.next = [&] { ++episodes; }, .previous = [&] { --episodes; }, .canNext = [] { return true; },
                           .canPrevious = [] { return true; }, .adShowing = [&] { return ad; }});
        session.setNowPlaying(&owner, {.trackId = QStringLiteral("42/7"), .title = QStringLiteral("片名 第1集"),
                                       .artUrl = {}, .lengthMs = 100000});
        test::await(engine.open(QStringLiteral("https://media/1.mp4"), false));
        engine.reportDuration(100000);
        engine.reportPosition(10000);
        // The ad paused the video, or it was playing when the key came: both stay as they are.
        for (const bool playing : {false, true}) {
            engine.reportPlaying(playing);
            // Only the SetPosition row has two arguments. It gets the current track's path, so
            // that the ad stops the seek and not a wrong track.
            if (args.size() == 2) {
                const QVariantMap meta = qdbus_cast<QVariantMap>(playerProperty(name, QStringLiteral("Metadata")));
                args[0] = meta.value(QStringLiteral("mpris:trackid"));
            }
            player(name, method, args);
            // The engine acts on a later turn. Checking sooner could pass before an unwanted play
            // or pause had shown itself.
            test::FakePlayer::settleAll();
            QCOMPARE(engine.playing(), playing);
            QCOMPARE(engine.seeks, QList<qint64>{});
            QCOMPARE(episodes, 0);
        }
        // The ad is over: the same key acts.
        ad = false;
        const bool pausing = method == QLatin1String("Pause") || method == QLatin1String("Stop");
        // Starts from the opposite of what the key brings about: playing for Pause and Stop,
        // paused for the others. Otherwise the last check would hold without the key doing
        // anything.
        engine.reportPlaying(pausing);
        player(name, method, args);
        // Pause and Stop must end playback. For the other keys one effect is enough: Play and
        // PlayPause start the engine, Seek and SetPosition leave an entry in seeks, Next and
        // Previous move episodes to 1 or -1.
        QTRY_VERIFY(pausing ? !engine.playing() : engine.playing() || !engine.seeks.isEmpty() || episodes != 0);
    }

    // Widgets follow changes from the signal, not by asking again.
    void changesAreAnnounced() {
        MediaSession session;
        std::unique_ptr<Mpris> mpris = Mpris::start(session, server());
        QVERIFY(mpris);
        PropertiesSpy spy;
        // A reference, so it sees the names the slot adds later.
        const QStringList& changed = spy.changed;
        // Subscribed before the session gets a source, so the first change is not missed.
        QVERIFY(client().connect(mpris->serviceName(), Mpris::kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), &spy, SLOT(on(QString, QVariantMap, QStringList))));
        test::FakePlayer engine;
        const int owner = 0;
        session.setSource(&owner, &engine, {});
        test::await(engine.open(QStringLiteral("https://media/1.mp4"), true));
        engine.reportDuration(5000);
        // The signal reaches the client through the loop, so this has to wait.
        QTRY_VERIFY(changed.contains(QStringLiteral("PlaybackStatus")));
        session.setNowPlaying(&owner, {.trackId = QStringLiteral("1/1"), .title = QStringLiteral("甲"), .artUrl = {}, .lengthMs = 5000});
        QTRY_VERIFY(changed.contains(QStringLiteral("Metadata")));
    }

    // A second client on the same desktop takes a name of its own.
    void secondInstanceTakesAnInstanceName() {
        MediaSession first, second;
        std::unique_ptr<Mpris> a = Mpris::start(first, server());
        QVERIFY(a);
        // A connection of its own, because a bus name belongs to a connection: a second start on
        // server() would come from the owner of the plain name.
        QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("second"));
        std::unique_ptr<Mpris> b = Mpris::start(second, other);
        QVERIFY(b);
        // Only the start is compared, as what follows ".instance" is not fixed here.
        QVERIFY(b->serviceName().startsWith(Mpris::kServiceName + QStringLiteral(".instance")));
        // Destroyed before its connection is closed, so it can still take its leave on a live bus.
        b.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    }
};

VELMORO_TEST_MAIN(TestMpris)
#include "tst_mpris.moc"
