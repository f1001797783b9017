#include "engine/playback_arbiter.h"

#include "engine/player.h"

#include <QLoggingCategory>
#include <algorithm>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcArbiter, "PlaybackArbiter")

// Rounds between the same two players closer together than this count as one fight; a viewer
// switching back and forth by hand is slower than a player restarting itself.
constexpr qint64 kBounceWindowMs = 500;
constexpr int kMaxBounces = 4;
} // namespace

PlaybackArbiter& PlaybackArbiter::instance() {
    // Lives as long as the process: players of any lifetime leave it when they go.
    static PlaybackArbiter* arbiter = new PlaybackArbiter;
    return *arbiter;
}

PlaybackArbiter::PlaybackArbiter(QObject* parent) : QObject(parent) {}

PlaybackArbiter::Member* PlaybackArbiter::find(Player* player) {
    const auto it = std::find_if(m_members.begin(), m_members.end(), [player](const Member& m) { return m.key == player; });
    return it == m_members.end() ? nullptr : &*it;
}

void PlaybackArbiter::join(Player* player) {
    if (!player || find(player)) return;
    m_members.push_back({player, player, nullptr});
    connect(player, &Player::playingChanged, this, [this, player](bool playing) {
        if (playing) onStarted(player);
    });
    connect(player, &QObject::destroyed, this, [this, player] {
        std::erase_if(m_members, [player](const Member& m) { return m.key == player; });
        if (m_lastWinner == player || m_lastLoser == player) m_lastWinner = m_lastLoser = nullptr;
    });
}

void PlaybackArbiter::setPlaysFor(Player* ad, Player* main) {
    if (Member* m = find(ad)) m->playsFor = main;
}

void PlaybackArbiter::onStarted(Player* starter) {
    // Gathered first: a pause may reach code that starts or makes players.
    std::vector<QPointer<Player>> losers;
    for (const Member& m : m_members) {
        if (m.key == starter || !m.player || !m.player->playing()) continue;
        if (m.playsFor && m.playsFor == starter) continue; // the starter's own ad
        losers.push_back(m.player);
    }
    if (losers.empty()) return;

    const bool quick = m_sinceLastPause.isValid() && m_sinceLastPause.elapsed() < kBounceWindowMs;
    const bool bounce = quick && losers.size() == 1 && starter == m_lastLoser && losers.front() == m_lastWinner;
    m_bounces = bounce ? m_bounces + 1 : 0;
    if (m_bounces > kMaxBounces) {
        qCWarning(lcArbiter) << "two players keep restarting each other; both left playing";
        m_bounces = 0;
        m_lastWinner = m_lastLoser = nullptr;
        m_sinceLastPause.invalidate();
        return;
    }
    m_lastWinner = starter;
    m_lastLoser = losers.size() == 1 ? losers.front().data() : nullptr;
    m_sinceLastPause.start();
    for (const QPointer<Player>& p : losers) {
        if (p && p->playing()) p->pause();
    }
}

} // namespace velmoro
