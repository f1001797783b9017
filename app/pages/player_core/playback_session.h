#pragma once

#include "common/models/history.h"
#include "common/models/video.h"
#include "engine/player.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace velmoro {

// One engine player and the episode in it: opening, the resume seek, progress saves every few
// seconds, and the end of the medium. Saves always name the episode and video of the medium
// in the engine, never an episode still loading.
class PlaybackSession : public QObject {
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;
    struct Environment {
        std::function<std::optional<VideoHistory>(const QString& vodId, qint64 vurlId)> episodeHistory;
        std::function<QCoro::Task<>(qint64 total, qint64 position, VodInfo, QString url, qint64 vurlId, QString name)>
            saveHistory;
    };

    static constexpr int kCompletionDebounceMs = 100;
    static constexpr int kSaveEverySeconds = 5;
    static constexpr int kResumeBackSeconds = 5;

    explicit PlaybackSession(PlayerFactory factory = {}, QObject* parent = nullptr);
    ~PlaybackSession() override;

    void setEnvironment(Environment env) { m_env = std::move(env); }

    // Made on first use.
    Player* player() const;
    // The player when it was made already; none otherwise.
    Player* existingPlayer() const { return m_player.get(); }

    // Opens `url` for `episode` of `vod` (the video may still be loading: `fallbackVodId` is
    // then the one resume looks under); `load` tags the page load it belongs to.
    // The arguments are copied before the first suspension.
    QCoro::Task<bool> open(const QString& url, const VideoPlayUrls& episode, const std::optional<VodInfo>& vod,
                           const QString& fallbackVodId, quint64 load);
    // The video's information arrived after its episode opened.
    void attachVod(const std::optional<VodInfo>& vod, quint64 load);
    // Seeks to the saved position less a few seconds (or nowhere after a rewind to the start).
    void resume();
    // A seek of the viewer's own: it also ends the wait for the resume seek.
    void seekTo(qint64 ms);
    // While the viewer drags the seek bar, positions are neither progress nor the end.
    void setDragging(bool dragging) { m_dragging = dragging; }
    // The end was handled: progress 0, the engine stopped; reopened paused at the start unless
    // another episode follows at once.
    QCoro::Task<> finish(bool reopen);
    // Nothing open any more.
    void clear();

    const std::optional<VideoPlayUrls>& openedEpisode() const { return m_openedEpisode; }
    quint64 openedLoad() const { return m_openedLoad; }
    QString mediaUrl() const { return m_mediaUrl; }
    qint64 lastSavedSecond() const { return m_lastSavedSecond; }

Q_SIGNALS:
    // The engine player was made (on first use): others subscribe to it here.
    void playerMade(velmoro::Player* player);
    // The medium's length is known: the time to resume (directly or after a pre-roll).
    void mediumReady();
    // The medium ended (once for both of the engine's end notices).
    void ended();

private:
    void subscribe(Player* p);
    void onPosition(qint64 ms);
    void save(qint64 positionSeconds);

    PlayerFactory m_factory;
    mutable std::unique_ptr<Player> m_player;
    Environment m_env;
    std::optional<VideoPlayUrls> m_openedEpisode;
    std::optional<VodInfo> m_openedVod;
    QString m_fallbackVodId;
    QString m_mediaUrl;
    quint64 m_openedLoad = 0;
    qint64 m_lastSavedSecond = 0;
    bool m_dragging = false;
    // Until the resume seek of a new medium has landed, its start positions are not progress.
    bool m_resumeApplied = false;
    std::optional<qint64> m_resumeTargetSecond;
    bool m_reopenAtStart = false;
    QTimer m_completionTimer;
};

} // namespace velmoro
