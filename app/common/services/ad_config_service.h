#pragma once

#include "common/apis/api_result.h"
#include "common/models/ad.h"
#include "common/utils/play_ad_rotation_logic.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmoro {

class Player;
class VideoOutput;

// Everything the client knows about advertising: the four configurations of the service,
// how often each user saw each ad (a lifetime cap per user on this machine), the three ad
// players with their outputs, preloading, and what a click on an ad opens.
class AdConfigService : public QObject, public Registered<AdConfigService> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(AdConfigService)
    Q_PROPERTY(velmoro::ADInfo barsAdInfo READ barsAdInfo NOTIFY barsAdInfoChanged)
    // The side ads the player page shows: the first two. Role: playAdUrl.
    Q_PROPERTY(velmoro::GadgetListModelBase* sideAds READ sideAdsModel CONSTANT)
public:
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;
    using Fetch = std::function<QCoro::Task<ApiResult>()>;
    // What the service reaches outside itself; every member has a working default.
    struct Environment {
        Fetch fetchActivityAds, fetchPlayAds, fetchBarsAd, fetchSideAds;
        PlayerFactory makePlayer;
        // Warms the image cache for `url`; errors are dropped.
        std::function<void(const QString& url)> preloadImage;
        // Opens an http(s) link in the browser; false when it did not.
        std::function<bool(const QString& url)> openWeb;
        // "" when nobody is signed in.
        std::function<QString()> currentUserId;
        // The session token the requests go out with.
        std::function<QString()> currentToken;
        // "adsvr_open": the ad's id, its jump number and the placement label, all as text.
        std::function<void(const QString& id, const QString& openType, const QString& label)> trackClick;
    };
    // Where clicks lead; set by the root page (none before it exists).
    struct Navigation {
        std::function<void(const QVariantMap& args)> openVideo;
        std::function<void()> openHistory;
        std::function<void()> openInvite;
        std::function<void()> openAbout;
    };

    explicit AdConfigService(QObject* parent);
    ~AdConfigService() override;

    void setEnvironment(Environment env);
    void setNavigation(Navigation navigation) { m_navigation = std::move(navigation); }

    QCoro::Task<AdConfigService*> init();
    QCoro::Task<> reloadConfig();

    const PlayAdConfig& playAds() const { return m_playAds; }
    const QList<ActivityAd>& activityAds() const { return m_activityAds; }
    ADInfo barsAdInfo() const { return m_barsAdInfo; }
    const QList<VideoSideData>& videoSideAds() const { return m_videoSideAds; }
    using ShowCounts = QHash<QString, QHash<qint64, int>>;
    const ShowCounts& adShowCounts() const { return m_adShowCounts; }
    const std::optional<AdPlaybackEvent>& adPlaybackEvent() const { return m_adPlaybackEvent; }

    int getAdShowCount(const QString& userId, qint64 adId) const;
    bool shouldShowAd(qint64 adId, std::optional<int> showNum) const;
    void recordAdShown(qint64 adId);

    std::optional<PlayAd> pickNextAd(PlayAdType type);
    std::optional<int> lastPickedIndex(PlayAdType type) const;

    Player* getAdPlayer(PlayAdType type);
    VideoOutput* getAdVideoController(PlayAdType type);

    QCoro::Task<> preloadPlayAdVideos();
    void preloadNextVideoAd(PlayAdType type);
    void preloadNextPlayAdImage(PlayAdType type);
    void preloadPopupAdImages();
    bool isPlayAdVodUrlPreloaded(PlayAdType type, const QString& url) const;

    void onClickPlayAd(const PlayAd& ad, PlayAdType type);
    void onClickActivityAd(const ActivityAd& ad);
    Q_INVOKABLE void onClickAdBarsPlayAdInfo();
    // The side ad at `index` of `sideAds`.
    Q_INVOKABLE void onClickVideoSideAdAt(int index);
    void onClickVideoSideAd(const VideoSideData& ad);

    void onClose();

Q_SIGNALS:
    void playAdsChanged();
    void activityAdsChanged();
    void barsAdInfoChanged();
    void videoSideAdsChanged();
    void adShowCountsChanged();
    // A new event each time an ad player completes its medium or fails.
    void adPlaybackEventChanged(velmoro::AdPlaybackEvent event);
    // A load is complete: what the service holds is the configuration for `token` (the newest
    // load only; one overtaken by a later load says nothing).
    void configLoaded(const QString& token);

private:
    QCoro::Task<> fetchAndLoadConfig();
    QCoro::Task<> fetchActivityAds();
    QCoro::Task<> fetchPlayAds();
    QCoro::Task<> fetchAdBarsPlayAdInfo();
    QCoro::Task<> fetchAdVideoSideInfo();
    void loadAdShowCounts();
    void persistAdShowCounts();
    void initAdPlayersIfNeeded();
    void initAdPlayer(PlayAdType type);
    QCoro::Task<> preloadInitialVideoForType(PlayAdType type);
    void openVideoInPlayerForPreload(PlayAdType type, const QString& url);
    QList<PlayAd> playAdsListForType(PlayAdType type) const;
    PlayAdRotationLogic::Eligible eligible() const;
    void setAdPlaybackEvent(PlayAdType type);
    void openWebLink(const std::optional<QString>& url, bool logFailure);
    GadgetListModelBase* sideAdsModel() { return &m_sideAdsModel; }
    static PlayAdType keyOf(PlayAdType type);

    Environment m_env;
    Navigation m_navigation;
    PlayAdConfig m_playAds;
    QList<ActivityAd> m_activityAds;
    ADInfo m_barsAdInfo;
    QList<VideoSideData> m_videoSideAds;
    GadgetListModel<VideoSideData> m_sideAdsModel;
    ShowCounts m_adShowCounts;
    std::map<PlayAdType, std::unique_ptr<Player>> m_adPlayers;
    std::optional<AdPlaybackEvent> m_adPlaybackEvent;
    // What each ad player holds: the URL it last opened, whoever opened it.
    QHash<int, QString> m_preloadedVodUrls;
    // A preload that came while the player showed its ad: opened once it stops playing.
    QHash<int, QString> m_heldPreloads;
    int m_loadSerial = 0;
    QHash<int, int> m_lastPickedIndex;
    QNetworkAccessManager* m_imageClient = nullptr;
};

} // namespace velmoro
