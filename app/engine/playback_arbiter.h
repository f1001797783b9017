#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <vector>

namespace velmoro {

class Player;

// One thing sounds at a time: when a player reports that it plays, every other player that
// plays is paused, apart from the ad that plays for the starting player. Players made by
// `Engine::createPlayer` take part. Engines play and pause asynchronously, so the rule acts on
// the players' own notifications, never on what was asked of them.
class PlaybackArbiter : public QObject {
    Q_OBJECT
public:
    // The one the engine's players join.
    static PlaybackArbiter& instance();

    explicit PlaybackArbiter(QObject* parent = nullptr);

    // Takes part until it is destroyed.
    void join(Player* player);
    // `ad` now shows an ad for `main`, whose page holds `main` paused meanwhile: `main` starting
    // leaves it playing. Ad players serve either page, so this follows each ad shown.
    void setPlaysFor(Player* ad, Player* main);
    int size() const { return static_cast<int>(m_members.size()); }

private:
    struct Member {
        Player* key;
        QPointer<Player> player;
        QPointer<Player> playsFor;
    };
    void onStarted(Player* starter);
    Member* find(Player* player);

    std::vector<Member> m_members;
    // Two players that restart themselves when paused would pause each other for ever: after a
    // few rounds in quick succession between the same two, the arbiter leaves them be.
    Player* m_lastWinner = nullptr;
    Player* m_lastLoser = nullptr;
    int m_bounces = 0;
    QElapsedTimer m_sinceLastPause;
};

} // namespace velmoro
