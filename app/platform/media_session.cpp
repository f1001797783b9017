/*
 * Keeps one current player, passes the desktop's commands to it and reports its state back as
 * signals. A section hands over its player and callbacks with setSource(), then describes the
 * episode with setNowPlaying(), which is accepted only from the current owner. follow() moves the
 * signal connections to the new player and picks the jumps out of its position updates. Playback
 * commands do nothing without a player or while the source's ad shows.
 */
#include "platform/media_session.h"

#include "engine/player.h"

#include <cstdlib>

namespace velmoro {

MediaSession::MediaSession(QObject* parent)
    : QObject(parent) {}

MediaSession& MediaSession::instance() {
    // Never deleted, so code that runs while the process exits can still reach it.
    static MediaSession* session = new MediaSession();
    return *session;
}

void MediaSession::setSource(const void* owner, Player* player, Controls controls) {
    m_owner = player ? owner : nullptr;
    m_controls = std::move(controls);
    // Comes before the two signals below, so their listeners already read the new player.
    follow(player);
    if (!player) m_now = {};
    Q_EMIT nowPlayingChanged();
    Q_EMIT controlsChanged();
}

void MediaSession::clearSource(const void* owner) {
    if (owner != m_owner) return;
    setSource(nullptr, nullptr, {});
}

void MediaSession::setNowPlaying(const void* owner, const NowPlaying& now) {
    if (owner != m_owner || now == m_now) return;
    m_now = now;
    Q_EMIT nowPlayingChanged();
    // The length in the new details decides whether the desktop may seek, so the controls are
    // announced again too.
    Q_EMIT controlsChanged();
}

void MediaSession::follow(Player* player) {
    // Were the old connections kept, the old player's destruction would clear the source that
    // replaced it.
    for (const QMetaObject::Connection& c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    m_player = player;
    auto status = [this] {
        const QString now = playbackStatus();
        if (now == m_status) return;
        m_status = now;
        Q_EMIT playbackStatusChanged();
    };
    if (player) {
        // Starting from the player's present place keeps its first update from looking like a
        // jump.
        m_lastPosition = player->position();
        m_connections << connect(player, &Player::playingChanged, this, status)
                      << connect(player, &Player::durationChanged, this, status)
                      << connect(player, &Player::rateChanged, this, &MediaSession::rateChanged)
                      << connect(player, &Player::positionChanged, this, [this](qint64 position) {
                             // Playback moves the position a little at a time; anything else jumped.
                             const qint64 step = position - m_lastPosition;
                             m_lastPosition = position;
                             // From 10000 to 10250 is playback running on; from 10000 to 40000 or
                             // back to 8000 is a jump. Steps of exactly -1000 and 3000 still count
                             // as running on.
                             if (step < -1000 || step > 3000) Q_EMIT seeked(position);
                         })
                      << connect(player, &QObject::destroyed, this, [this] { setSource(nullptr, nullptr, {}); });
    }
    status();
}

QString MediaSession::playbackStatus() const {
    // A player that already plays counts as playing even while its duration is unknown.
    if (!m_player || (m_player->duration() <= 0 && !m_player->playing())) return QStringLiteral("Stopped");
    return m_player->playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

Player* MediaSession::player() const { return m_player.data(); }
bool MediaSession::hasSource() const { return !m_player.isNull(); }

qint64 MediaSession::positionMs() const { return m_player ? m_player->position() : 0; }
double MediaSession::rate() const { return m_player && m_player->rate() > 0 ? m_player->rate() : 1.0; }
bool MediaSession::canGoNext() const { return m_player && m_controls.canNext && m_controls.canNext(); }
bool MediaSession::canGoPrevious() const { return m_player && m_controls.canPrevious && m_controls.canPrevious(); }

// The ad owns the moment: a key that played, paused or moved the video under it would break
// the ad's hold on the video (and the ad's own player is not the desktop's to drive).
bool MediaSession::adShowing() const { return m_controls.adShowing && m_controls.adShowing(); }

void MediaSession::play() {
    if (m_player && !adShowing()) m_player->play();
}
void MediaSession::pause() {
    if (m_player && !adShowing()) m_player->pause();
}
void MediaSession::playPause() {
    if (m_player && !adShowing()) m_player->playOrPause();
}
// Stopping would unload the episode and lose the place; the desktop's stop pauses it.
void MediaSession::stop() { pause(); }
void MediaSession::next() {
    if (canGoNext() && !adShowing() && m_controls.next) m_controls.next();
}
void MediaSession::previous() {
    if (canGoPrevious() && !adShowing() && m_controls.previous) m_controls.previous();
}
void MediaSession::seekBy(qint64 offsetMs) {
    if (!m_player || adShowing()) return;
    // At 3000 an offset of -5000 gives -2000, which becomes 0.
    m_player->seek(std::max<qint64>(0, m_player->position() + offsetMs));
}
void MediaSession::setPosition(const QString& trackId, qint64 positionMs) {
    // A position for another track than the one playing is ignored, as desktops expect.
    if (!m_player || adShowing() || trackId != m_now.trackId || positionMs < 0) return;
    // A length of 0 means it is unknown, so the upper bound is skipped.
    if (m_now.lengthMs > 0 && positionMs > m_now.lengthMs) return;
    m_player->seek(positionMs);
}

} // namespace velmoro
