/*
 * Puts the session's player on D-Bus as one object with two adaptors, one for the application and
 * one for playback. start() creates the adaptors, exports the object, takes a bus name and only
 * then connects the session's signals. After that, session changes go out as PropertiesChanged and
 * Seeked, while calls and property reads from the bus pass through MprisPlayer to MediaSession.
 * The session counts in milliseconds and the bus in microseconds, so times are converted by 1000
 * at this border.
 */
#include "platform/mpris.h"

#include "platform/media_session.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcMpris, "Mpris")

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Object paths allow letters, digits and "_" only.
QDBusObjectPath trackPath(const QString& trackId) {
    // MPRIS reserves this path for having no current track.
    if (trackId.isEmpty()) return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QString safe;
    for (const QChar c : trackId) {
        // Other characters become "_" and their hex code: "12/34" gives "12_2f34". The underscore
        // is escaped as well, so a literal "_2f" becomes "_5f2f" and differs from an escaped
        // slash.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) safe += c;
        else safe += QStringLiteral("_%1").arg(c.unicode(), 0, 16);
    }
    return QDBusObjectPath(QStringLiteral("/io/velmoro/Media/track/t") + safe);
}
} // namespace

Mpris::Mpris(MediaSession& session, const QDBusConnection& bus)
    : m_session(session)
    , m_bus(bus) {}

Mpris::~Mpris() {
    m_bus.unregisterObject(kObjectPath);
    // The name is empty when start() gave up before it owned one, and then there is nothing to
    // release.
    if (!m_service.isEmpty()) m_bus.unregisterService(m_service);
}

std::unique_ptr<Mpris> Mpris::startOnSessionBus(MediaSession& session) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcMpris) << "no session bus: media keys stay with other players";
        return nullptr;
    }
    return start(session, bus);
}

std::unique_ptr<Mpris> Mpris::start(MediaSession& session, const QDBusConnection& bus) {
    if (!bus.isConnected()) return nullptr;
    std::unique_ptr<Mpris> mpris(new Mpris(session, bus));
    // The adaptors are children of the Mpris object, which deletes them. They are created before
    // the object is registered, so no caller finds it without its interfaces.
    new MprisRoot(mpris.get());
    auto* player = new MprisPlayer(mpris.get());
    // By default this exports the adaptors only; the members of Mpris itself stay off the bus.
    if (!mpris->m_bus.registerObject(kObjectPath, mpris.get())) {
        qCWarning(lcMpris) << "could not export the media player object";
        return nullptr;
    }
    QString name = kServiceName;
    if (!mpris->m_bus.registerService(name)) {
        // With process id 4321 the name ends in ".velmoro.instance4321", which differs between
        // clients running side by side.
        name = kServiceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!mpris->m_bus.registerService(name)) {
            qCWarning(lcMpris) << "could not take a media player name on the bus";
            mpris->m_bus.unregisterObject(kObjectPath);
            return nullptr;
        }
    }
    mpris->m_service = name;

    Mpris* self = mpris.get();
    // Passing self as the context ends these connections with the Mpris object, so the lambdas
    // never run on a deleted one.
    connect(&session, &MediaSession::playbackStatusChanged, self, [self] {
        self->propertiesChanged(kPlayerInterface, {{QStringLiteral("PlaybackStatus"), self->m_session.playbackStatus()}});
    });
    connect(&session, &MediaSession::rateChanged, self, [self] {
        self->propertiesChanged(kPlayerInterface, {{QStringLiteral("Rate"), self->m_session.rate()}});
    });
    connect(&session, &MediaSession::nowPlayingChanged, self, [self] {
        self->propertiesChanged(kPlayerInterface, {{QStringLiteral("Metadata"), self->metadata()},
                                                   {QStringLiteral("PlaybackStatus"), self->m_session.playbackStatus()}});
    });
    connect(&session, &MediaSession::controlsChanged, self, [self, player] {
        self->propertiesChanged(kPlayerInterface, {{QStringLiteral("CanGoNext"), player->canGoNext()},
                                                   {QStringLiteral("CanGoPrevious"), player->canGoPrevious()},
                                                   {QStringLiteral("CanPlay"), player->canPlay()},
                                                   {QStringLiteral("CanPause"), player->canPause()},
                                                   {QStringLiteral("CanSeek"), player->canSeek()}});
    });
    // MPRIS clients work out the position from the rate and the time passed, and Position is not
    // among the changes sent above. Only this signal tells them of a jump: 1500 ms goes out as
    // 1500000.
    connect(&session, &MediaSession::seeked, player, [player](qint64 ms) { Q_EMIT player->Seeked(ms * 1000); });
    return mpris;
}

QVariantMap Mpris::metadata() const {
    const NowPlaying& now = m_session.nowPlaying();
    // The track id is present even without a source; it is then the "no track" path and the map's
    // only entry.
    QVariantMap map{{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackPath(m_session.hasSource() ? now.trackId : QString()))}};
    if (!m_session.hasSource()) return map;
    if (!now.title.isEmpty()) map.insert(QStringLiteral("xesam:title"), now.title);
    // A length of 90000 ms is sent as 90000000, in the 64-bit type MPRIS expects. An unknown
    // length is left out.
    if (now.lengthMs > 0) map.insert(QStringLiteral("mpris:length"), qlonglong(now.lengthMs * 1000));
    // An address that only has meaning inside the application, such as a qrc: one, is no use to
    // another process and is left out.
    if (now.artUrl.startsWith(QLatin1String("http://")) || now.artUrl.startsWith(QLatin1String("https://")) ||
        now.artUrl.startsWith(QLatin1String("file://")))
        map.insert(QStringLiteral("mpris:artUrl"), now.artUrl);
    return map;
}

void Mpris::propertiesChanged(const QString& interface, const QVariantMap& changed) {
    // Qt does not send this signal for adaptor properties by itself, so it is built by hand. The
    // empty list at the end names the properties whose value is withheld; here each change carries
    // its value.
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

MprisRoot::MprisRoot(Mpris* parent)
    : QDBusAbstractAdaptor(parent) {}

void MprisRoot::Raise() {
    // A call from the bus may arrive when no platform is installed, and there is no window manager
    // to ask then.
    if (!Platform::isInstalled()) return;
    WindowManager& wm = Platform::windowManager();
    wm.show();
    wm.focus();
}

void MprisRoot::Quit() { QCoreApplication::quit(); }

MprisPlayer::MprisPlayer(Mpris* parent)
    : QDBusAbstractAdaptor(parent)
    , m_mpris(parent) {}

QString MprisPlayer::playbackStatus() const { return m_mpris->session().playbackStatus(); }
double MprisPlayer::rate() const { return m_mpris->session().rate(); }
QVariantMap MprisPlayer::metadata() const { return m_mpris->metadata(); }
qlonglong MprisPlayer::position() const { return m_mpris->session().positionMs() * 1000; }
bool MprisPlayer::canGoNext() const { return m_mpris->session().canGoNext(); }
bool MprisPlayer::canGoPrevious() const { return m_mpris->session().canGoPrevious(); }
bool MprisPlayer::canPlay() const { return m_mpris->session().hasSource(); }
bool MprisPlayer::canPause() const { return m_mpris->session().hasSource(); }
// Without a known length the desktop is told that it cannot seek.
bool MprisPlayer::canSeek() const { return m_mpris->session().hasSource() && m_mpris->session().nowPlaying().lengthMs > 0; }

void MprisPlayer::Next() { m_mpris->session().next(); }
void MprisPlayer::Previous() { m_mpris->session().previous(); }
void MprisPlayer::Pause() { m_mpris->session().pause(); }
void MprisPlayer::PlayPause() { m_mpris->session().playPause(); }
void MprisPlayer::Stop() { m_mpris->session().stop(); }
void MprisPlayer::Play() { m_mpris->session().play(); }
// The division drops fractions of a millisecond: -5000000 becomes -5000, and 900 becomes 0.
void MprisPlayer::Seek(qlonglong offsetUs) { m_mpris->session().seekBy(offsetUs / 1000); }
void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs) {
    // The path is not decoded; the current id is encoded and the two paths are compared. A request
    // made for an earlier episode therefore ends here, and the session gets its own id in plain
    // form.
    if (trackId.path() != trackPath(m_mpris->session().nowPlaying().trackId).path()) return;
    m_mpris->session().setPosition(m_mpris->session().nowPlaying().trackId, positionUs / 1000);
}

} // namespace velmoro
