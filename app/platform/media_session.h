#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace velmoro {

class Player;

// What the desktop shows for the player that is active now.
struct NowPlaying {
    QString trackId;  // unique per episode: "<vod id>/<play url id>"
    QString title;    // the title and the episode, "片名 第1集"
    QString artUrl;   // the poster
    qint64 lengthMs = 0;
    bool operator==(const NowPlaying&) const = default;
};

// The one player the desktop's media keys and widgets talk to: the long video, the short drama
// or the picture-in-picture window, whichever section holds it. Without a source nothing plays.
class MediaSession : public QObject {
    Q_OBJECT
public:
    struct Controls {
        std::function<void()> next;
        std::function<void()> previous;
        std::function<bool()> canNext;
        std::function<bool()> canPrevious;
        // An ad shows over the source's video: the keys leave it alone.
        std::function<bool()> adShowing;
    };

    explicit MediaSession(QObject* parent = nullptr);

    // The process's one session, made on first use.
    static MediaSession& instance();

    // A player becomes the one the desktop controls; `owner` identifies the section so that it
    // can give it back without taking away another's.
    void setSource(const void* owner, Player* player, Controls controls);
    void clearSource(const void* owner);
    void setNowPlaying(const void* owner, const NowPlaying& now);

    Player* player() const;
    bool hasSource() const;
    const NowPlaying& nowPlaying() const { return m_now; }
    // "Playing", "Paused" or "Stopped" (no medium).
    QString playbackStatus() const;
    qint64 positionMs() const;
    double rate() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    // While the source's ad shows, the keys do nothing.
    bool adShowing() const;

    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seekBy(qint64 offsetMs);
    void setPosition(const QString& trackId, qint64 positionMs);

Q_SIGNALS:
    void nowPlayingChanged();
    void playbackStatusChanged();
    void rateChanged();
    void controlsChanged();
    // A jump in the position (a seek), not its running on.
    void seeked(qint64 positionMs);

private:
    void follow(Player* player);

    const void* m_owner = nullptr;
    QPointer<Player> m_player;
    Controls m_controls;
    NowPlaying m_now;
    QString m_status = QStringLiteral("Stopped");
    qint64 m_lastPosition = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace velmoro
