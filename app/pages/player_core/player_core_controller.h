#pragma once

#include "common/apis/api_result.h"
#include "common/models/history.h"
#include "common/models/video.h"
#include "engine/player.h"
#include "engine/video_output.h"
#include "pages/player_core/episode_list_model.h"
#include "pages/player_core/playback_session.h"
#include "pages/player_core/player_ad_hooks.h"
#include "pages/player_core/player_skip.h"
#include "pages/player_core/player_view_state.h"
#include "pages/player_core/player_view_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QJsonObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace velmoro {

// The controller of a player page: the video and episode on screen, their loads in order, the
// episode list, resolutions and rates, and the viewing events. The engine and progress are the
// playback session's; ads attach through `PlayerAdHooks`; what only the views share is in
// `view`. Page controllers supply the loading of their own kind of video (the fetch* operations).
class PlayerCoreController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("page controllers are singletons")
    Q_PROPERTY(velmoro::Player* player READ player CONSTANT)
    Q_PROPERTY(velmoro::VideoOutput* videoOutput READ videoOutput CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString vodId READ vodId NOTIFY videoInfoChanged)
    Q_PROPERTY(bool hasVideoInfo READ hasVideoInfo NOTIFY videoInfoChanged)
    Q_PROPERTY(velmoro::VideoInfoView videoInfo READ videoInfoForView NOTIFY videoInfoChanged)
    // Roles: name, poster, score, update (how far the series is).
    Q_PROPERTY(velmoro::RecordListModel* recommends READ recommends CONSTANT)
    // Roles: author, avatar, content, date, likes.
    Q_PROPERTY(velmoro::RecordListModel* comments READ comments CONSTANT)
    Q_PROPERTY(int commentTotal READ commentTotal NOTIFY videoCommentChanged)
    // In play order, the preview first.
    Q_PROPERTY(velmoro::EpisodeListModel* episodes READ episodes CONSTANT)
    Q_PROPERTY(int currentPlayUrlId READ currentPlayUrlIdValue NOTIFY currentPlayUrlIdChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentPlayUrlIdChanged)
    // The current episode's resolutions by name, in the service's order; -1: none chosen.
    Q_PROPERTY(QStringList resolutionNames READ resolutionNames NOTIFY resolutionsChanged)
    Q_PROPERTY(int currentResolutionIndex READ currentResolutionIndex NOTIFY currentResolutionIndexChanged)
    Q_PROPERTY(QString currentResolutionName READ currentResolutionName NOTIFY currentResolutionChanged)
    Q_PROPERTY(QString currentPlayRate READ currentPlayRate NOTIFY currentPlayRateChanged)
    Q_PROPERTY(QString rateIcon READ rateIcon NOTIFY currentPlayRateChanged)
    Q_PROPERTY(QStringList playRates READ playRates CONSTANT)
    Q_PROPERTY(qint64 currentPlayOpening READ currentPlayOpening NOTIFY currentEpisodeChanged)
    Q_PROPERTY(qint64 currentPlayEnding READ currentPlayEnding NOTIFY currentEpisodeChanged)
    Q_PROPERTY(bool isLastEpisode READ isLastEpisode NOTIFY currentPlayUrlIdChanged)
    Q_PROPERTY(velmoro::PlayerViewState* view READ view CONSTANT)
    // Openings, endings and their prompts.
    Q_PROPERTY(velmoro::PlayerSkip* skip READ skip CONSTANT)
    Q_PROPERTY(bool isSettingCustomSkipTag READ isSettingCustomSkipTag NOTIFY isSettingCustomSkipTagChanged)
    Q_PROPERTY(bool isAdPlaying READ isAdPlaying NOTIFY adStateChanged)
    Q_PROPERTY(velmoro::PlayerAdHooks* ads READ ads NOTIFY adStateChanged)
    // The PipSource that stands for this page.
    Q_PROPERTY(int pipSource READ pipSource CONSTANT)
public:
    using PlayerFactory = PlaybackSession::PlayerFactory;
    // What the controller reaches outside itself; every member has a working default.
    struct Environment {
        // Receives the untranslated key.
        std::function<void(const QString&)> toast;
        std::function<bool()> autoPlayNext;
        std::function<std::optional<VideoHistory>(const QString& vodId, qint64 vurlId)> episodeHistory;
        std::function<QCoro::Task<>(qint64 total, qint64 position, VodInfo, QString url, qint64 vurlId, QString name)>
            saveHistory;
        std::function<QCoro::Task<QList<History>>()> remoteHistory;
        std::function<void(const QString& event, const QJsonObject& properties)> pushEvent;
        std::function<bool()> pipMode;
        // The side bar's selected channel name for the viewing event, "" without one.
        std::function<QString()> channelName;
    };

    explicit PlayerCoreController(PlayerFactory factory = {}, QObject* parent = nullptr);
    ~PlayerCoreController() override;

    void setEnvironment(Environment env);
    Environment& environment() { return m_env; }
    // The ad layer; none (the base hooks) by default.
    void setAdHooks(std::unique_ptr<PlayerAdHooks> hooks);

    // Lifecycle.
    QCoro::Task<> init(QVariant args);
    QCoro::Task<> reset();
    QCoro::Task<> onLeave();
    QCoro::Task<> switchEpisode(VideoPlayUrls episode);
    QCoro::Task<> play();
    QCoro::Task<> changeResolution(std::optional<qint64> id);
    QCoro::Task<> changeRate(QString rate);
    QCoro::Task<> fetchPlayUrlConfig();

    // From the views.
    Q_INVOKABLE void playOrPause();
    // The application went into the background: the video pauses and stays paused on return.
    void onAppBackground();
    // A seek of the viewer's: it also ends the wait for the resume seek.
    Q_INVOKABLE void seekTo(qint64 ms);
    Q_INVOKABLE void forward(qint64 ms);
    Q_INVOKABLE void backward(qint64 ms);
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void playPrevious();
    Q_INVOKABLE void switchEpisodeAt(int index);
    Q_INVOKABLE void selectResolution(int id);
    Q_INVOKABLE void selectResolutionAt(int index);
    Q_INVOKABLE void selectRate(const QString& rate);
    Q_INVOKABLE void startPictureInPicture();
    // The page answers: the view on screen (the fullscreen one when there is one) takes or
    // lets go of the keyboard.
    Q_INVOKABLE void requestVideoControlsFocus() { emit controlsFocusRequested(); }
    Q_INVOKABLE void releaseFocus() { emit focusReleaseRequested(); }
    // A recommendation: report leaving this video, then open that one.
    Q_INVOKABLE void openRecommend(int index);

    // State. `player` makes the engine on first use; `existingPlayer` never does.
    Player* player() const;
    Player* existingPlayer() const { return m_session.existingPlayer(); }
    VideoOutput* videoOutput() const;
    bool loading() const { return m_loading; }
    QString vodId() const { return m_vodId; }
    const std::optional<History>& history() const { return m_history; }
    QString entrance() const { return m_entrance; }
    const std::optional<VideoInfo>& videoInfo() const { return m_videoInfo; }
    bool hasVideoInfo() const { return m_videoInfo.has_value(); }
    const VideoComment& videoComment() const { return m_videoComment; }
    const VideoPlayList& videoPlayList() const { return m_videoPlayList; }
    qint64 currentPlayUrlId() const { return m_currentPlayUrlId; }
    int currentPlayUrlIdValue() const { return static_cast<int>(m_currentPlayUrlId); }
    const std::optional<VideoPlayUrlResource>& currentResolution() const { return m_currentResolution; }
    QString currentResolutionName() const { return m_currentResolution ? m_currentResolution->name.value_or(QString()) : QString(); }
    QString currentPlayRate() const { return m_currentPlayRate; }
    QString currentMediaUrl() const { return m_session.mediaUrl(); }
    qint64 lastSavedSecond() const { return m_session.lastSavedSecond(); }
    PlayerViewState* view() { return &m_view; }
    PlayerSkip* skip() { return &m_skip; }
    PlaybackSession& session() { return m_session; }
    const PlaybackSession& session() const { return m_session; }
    bool isSettingCustomSkipTag() const { return m_isSettingCustomSkipTag; }

    // Derived.
    std::optional<VideoPlayUrls> previewPlayUrl() const;
    QList<VideoPlayUrls> playList() const;
    EpisodeListModel* episodes() { return &m_episodes; }
    std::optional<VideoPlayUrls> currentPlayUrl() const;
    int currentIndex() const;
    QList<VideoPlayUrlResource> resolutions() const;
    QStringList resolutionNames() const;
    int currentResolutionIndex() const;
    static QStringList playRates();
    static QString rateIcon(const QString& rate);
    QString rateIcon() const { return rateIcon(m_currentPlayRate); }
    // Shortest decimal with at least one fractional digit.
    static QString rateText(double rate);
    qint64 currentPlayOpening() const;
    qint64 currentPlayEnding() const;
    bool isLastEpisode() const;

    bool isAdPlaying() const { return m_ads->isAdPlaying(); }
    PlayerAdHooks* ads() const { return m_ads.get(); }

Q_SIGNALS:
    // The engine was made (once, on first use).
    void playerMade(velmoro::Player* player);
    void loadingChanged();
    void videoInfoChanged();
    void videoCommentChanged();
    // The list itself (entries, names, the preview); not a change of the current episode.
    void playListChanged();
    // The current episode or what is known of it (marks, resources).
    void currentEpisodeChanged();
    void currentPlayUrlIdChanged();
    void resolutionsChanged();
    void currentResolutionChanged();
    void currentResolutionIndexChanged();
    void currentPlayRateChanged();
    void isSettingCustomSkipTagChanged();
    void adStateChanged();
    void controlsFocusRequested();
    void focusReleaseRequested();
    // A new video, or the comment was sent: the comment box empties.
    void commentBoxCleared();
    // The page scrolls to its top (300 ms, ease in-out).
    void scrollToTopRequested();

protected:
    // Supplied by the page controller.
    virtual QCoro::Task<> fetchVideoInfo() = 0;
    virtual QCoro::Task<> fetchComment() = 0;
    virtual QCoro::Task<> fetchPlayList() = 0;
    virtual QCoro::Task<> fetchPlayUrlDetail() = 0;
    virtual QCoro::Task<> fetchPlayUrlResource() = 0;
    virtual QCoro::Task<std::optional<VideoPlayUrls>> fetchRemoteHistoryUrl();
    virtual int pipSource() const = 0;
    virtual void openVideo(const QVariantMap& args) = 0;

    // Setters for the page controller's loads.
    void setLoading(bool v);
    void setVideoInfo(std::optional<VideoInfo> info);
    void setVideoComment(VideoComment comment);
    void setVideoPlayList(VideoPlayList list);
    void setCurrentPlayUrlId(qint64 id);
    // Replaces every entry with the id `vurlId` by `change` of it: an answer goes to the
    // episode it was asked for, current or not.
    void updateEntries(qint64 vurlId, const std::function<VideoPlayUrls(const VideoPlayUrls&)>& change);
    void toast(const char* key);
    // Each `init` starts a new load; an answer that arrives for an older one is dropped.
    quint64 loadGeneration() const { return m_loadGeneration; }
    bool isCurrentLoad(quint64 generation) const { return generation == m_loadGeneration; }

private:
    friend class PlayerSkip;
    void subscribe(Player* p);
    void onRate(double rate);
    void onMediumReady();
    void onBuffering(bool buffering);
    void onPlaying(bool playing);
    void onError(const QString& text);
    QCoro::Task<> finishEpisode();
    void setCurrentResolution(std::optional<VideoPlayUrlResource> r);
    void resetPlayerData();
    void reportViewEvent();
    QJsonObject baseEventProperties() const;
    VideoInfoView videoInfoForView() const;
    RecordListModel* recommends() { return &m_recommends; }
    RecordListModel* comments() { return &m_comments; }
    int commentTotal() const { return static_cast<int>(m_videoComment.total); }
    void syncEpisodes();
    bool hasPreview() const;
    void setSettingCustomSkipTag(bool v);

    PlaybackSession m_session;
    PlayerViewState m_view;
    PlayerSkip m_skip{*this};
    std::unique_ptr<PlayerAdHooks> m_ads;
    EpisodeListModel m_episodes;
    RecordListModel m_recommends{{"name", "poster", "score", "update"}};
    RecordListModel m_comments{{"author", "avatar", "content", "date", "likes"}};
    Environment m_env;

    QString m_vodId;
    std::optional<History> m_history;
    QString m_entrance;
    std::optional<VideoInfo> m_videoInfo;
    VideoComment m_videoComment;
    VideoPlayList m_videoPlayList;
    qint64 m_currentPlayUrlId = 0;
    std::optional<VideoPlayUrlResource> m_currentResolution;
    QString m_currentPlayRate = QStringLiteral("1.0");
    bool m_loading = false;
    bool m_isSettingCustomSkipTag = false;
    quint64 m_loadGeneration = 0;
    quint64 m_playGeneration = 0;
    bool m_bufferTimerRunning = false;
};

} // namespace velmoro
