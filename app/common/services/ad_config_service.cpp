/*
 * Loads the advert settings, picks which advert comes next, keeps its media ready and handles
 * clicks on it. A load fetches four kinds of advert data at once, then restores the show counts,
 * resets the rotation, makes the players and starts preloading. Picking and preloading share their
 * inputs: the list for a type, the last picked index and the eligibility test built on the counts.
 * m_adPlayers keeps one player per playable type, whose signals track which URL it holds.
 * Requests, players, links and tracking go through m_env, which gets defaults for whatever the
 * caller leaves out.
 */
#include "common/services/ad_config_service.h"

#include "common/apis/api.h"
#include "common/models/vod_json.h"
#include "common/utils/parse_utils.h"
#include "common/services/sensor_event_service.h"
#include "common/services/storage_service.h"
#include "common/stores/user_store.h"
#include "crash_guard.h"
#include "engine/engine.h"
#include "engine/player.h"
#include "engine/video_output.h"
#include "platform/image_cache.h"
#include "platform/url_launcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAds, "AdConfigService")

constexpr PlayAdType kPlayerTypes[] = {PlayAdType::preRoll, PlayAdType::resume, PlayAdType::times};

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

AdConfigService::AdConfigService(QObject* parent) : QObject(parent), m_sideAdsModel(this) {
    // The model is a member, so QML must not take ownership of it: deleting it would free part of
    // this object.
    QQmlEngine::setObjectOwnership(&m_sideAdsModel, QQmlEngine::CppOwnership);
    setEnvironment({});
}

AdConfigService::~AdConfigService() { onClose(); }

// Only empty slots get a default, so a caller may replace one function and keep the rest. The
// whole environment is swapped at the end: setting it again with one slot filled returns the
// others to their defaults.
void AdConfigService::setEnvironment(Environment env) {
    if (!env.fetchActivityAds) env.fetchActivityAds = [] { return Api::activityInfo(); };
    if (!env.fetchPlayAds) env.fetchPlayAds = [] { return Api::playAdInfo(); };
    if (!env.fetchBarsAd) env.fetchBarsAd = [] { return Api::barsPlayAdInfo(); };
    if (!env.fetchSideAds) env.fetchSideAds = [] { return Api::videoSideInfo(); };
    if (!env.makePlayer) env.makePlayer = [] { return Engine::createPlayer(PlayerUse::advert); };
    if (!env.preloadImage) {
        env.preloadImage = [this](const QString& url) {
            if (!m_imageClient) m_imageClient = ImageCacheFactory().create(this);
            QNetworkRequest request{QUrl(url)};
            // A cached picture is used if there is one, so preloading again on each load does not
            // fetch it anew.
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
            QNetworkReply* reply = m_imageClient->get(request);
            // Read to the end so the cache keeps the whole picture; failures are of no interest.
            connect(reply, &QNetworkReply::finished, reply, [reply] {
                reply->readAll();
                reply->deleteLater();
            });
        };
    }
    if (!env.openWeb) env.openWeb = [](const QString& url) { return UrlLauncher::openHttp(url); };
    if (!env.currentUserId) env.currentUserId = [] {
        // Looked up on each call, so a user store registered later, or not at all, is handled;
        // without one the user counts as signed out.
        const UserStore* users = Registry::find<UserStore>();
        return users ? users->userInfo().idText() : QString();
    };
    if (!env.currentToken) env.currentToken = [] {
        const UserStore* users = Registry::find<UserStore>();
        return users ? users->token() : QString();
    };
    if (!env.trackClick) env.trackClick = [](const QString& id, const QString& openType, const QString& label) {
        CrashGuard::spawn([id, openType, label]() -> QCoro::Task<> {
            if (SensorEventService* s = Registry::find<SensorEventService>()) co_await s->trackAdClick(id, openType, label);
        });
    };
    m_env = std::move(env);
}

// ---- loading ----

QCoro::Task<AdConfigService*> AdConfigService::init() {
    // The service can be destroyed while a coroutine is suspended; the QPointer then reads as
    // null, and init returns null.
    const QPointer<AdConfigService> self(this);
    co_await fetchAndLoadConfig();
    co_return self.data();
}

QCoro::Task<> AdConfigService::reloadConfig() { co_await fetchAndLoadConfig(); }

QCoro::Task<> AdConfigService::fetchAndLoadConfig() {
    const QPointer<AdConfigService> self(this);
    // Taken before the first wait, so configLoaded names the token the load began with even if the
    // user changes meanwhile.
    const QString token = m_env.currentToken();
    // Numbers the loads: when a second one starts before the first ends, only the second's number
    // still matches and only it emits configLoaded.
    const int load = ++m_loadSerial;
    // The four at once; each keeps its own failure to itself.
    QCoro::Task<> activity = fetchActivityAds();
    QCoro::Task<> play = fetchPlayAds();
    QCoro::Task<> bars = fetchAdBarsPlayAdInfo();
    QCoro::Task<> side = fetchAdVideoSideInfo();
    // QCoro tasks start when they are called, so the requests are already under way and these
    // waits just collect them, in whatever order they finish.
    co_await activity;
    co_await play;
    co_await bars;
    co_await side;
    if (!self) co_return;
    // The counts have to be back before preloading, since shouldShowAd reads them to choose what
    // to preload.
    loadAdShowCounts();
    // The indexes belong to the lists before this load; kept, they would start the new rotation at
    // an arbitrary place.
    m_lastPickedIndex.clear();
    initAdPlayersIfNeeded();
    preloadPopupAdImages();
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->preloadPlayAdVideos();
    });
    if (load == m_loadSerial) emit configLoaded(token);
}

QCoro::Task<> AdConfigService::fetchActivityAds() {
    const QPointer<AdConfigService> self(this);
    const ApiResult result = co_await m_env.fetchActivityAds();
    if (!self || !result.ok()) co_return;
    try {
        // A failed request leaves the earlier adverts in place, and so does an answer that cannot
        // be read, because fromJson throws before the assignment.
        m_activityAds = ActivityAdConfig::fromJson(result.dataJson()).list;
        emit activityAdsChanged();
    } catch (const std::exception& e) {
        qCDebug(lcAds).noquote() << QStringLiteral("首页活动广告解析失败: ") + describe(e);
    }
}

QCoro::Task<> AdConfigService::fetchPlayAds() {
    const QPointer<AdConfigService> self(this);
    const ApiResult result = co_await m_env.fetchPlayAds();
    if (!self || !result.ok()) co_return;
    try {
        m_playAds = PlayAdConfig::fromJson(result.dataJson());
        emit playAdsChanged();
    } catch (const std::exception& e) {
        qCDebug(lcAds).noquote() << QStringLiteral("播放页广告解析失败: ") + describe(e);
    }
}

QCoro::Task<> AdConfigService::fetchAdBarsPlayAdInfo() {
    const QPointer<AdConfigService> self(this);
    const ApiResult result = co_await m_env.fetchBarsAd();
    if (!self || !result.ok()) co_return;
    const QJsonValue info = result.dataJson().value(QLatin1String("ad_info"));
    if (!info.isObject()) co_return;
    try {
        ADInfo read = ADInfo::fromJson(info.toObject());
        // An unchanged advert sends no signal, so listeners are not woken for nothing.
        if (read == m_barsAdInfo) co_return;
        m_barsAdInfo = std::move(read);
        emit barsAdInfoChanged();
    } catch (const std::exception& e) {
        qCDebug(lcAds) << "bar ad unreadable:" << e.what();
    }
}

QCoro::Task<> AdConfigService::fetchAdVideoSideInfo() {
    const QPointer<AdConfigService> self(this);
    const ApiResult result = co_await m_env.fetchSideAds();
    if (!self || !result.ok()) co_return;
    const QJsonValue list = result.dataJson().value(QLatin1String("videoSideData"));
    if (!list.isArray()) co_return;
    try {
        m_videoSideAds = vodjson::listOf<VideoSideData>(list.toArray(), "videoSideData");
        // The model gets at most the first two, while m_videoSideAds keeps them all, so a row
        // number is also an index for onClickVideoSideAdAt. mid copes with a shorter list.
        m_sideAdsModel.setRows(m_videoSideAds.mid(0, 2));
        emit videoSideAdsChanged();
    } catch (const std::exception& e) {
        qCDebug(lcAds) << "side ads unreadable:" << e.what();
    }
}

// ---- show counts ----

void AdConfigService::loadAdShowCounts() {
    if (!StorageService::isRegistered()) return;
    const QString text = StorageService::to().getString(QString::fromLatin1(StorageKeys::adShowCounts));
    if (text.isEmpty()) return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        qCDebug(lcAds).noquote() << QStringLiteral("廣告展示次數載入失敗: ") + why;
        return;
    }
    // Built on the side and swapped in at the end. The form is user id, then advert id, then
    // count: {"7": {"42": 3}} means user 7 was shown advert 42 three times. Entries that cannot be
    // read are skipped one by one.
    ShowCounts counts;
    const QJsonObject outer = doc.object();
    for (auto user = outer.begin(); user != outer.end(); ++user) {
        if (!user.value().isObject()) continue;
        QHash<qint64, int> inner;
        const QJsonObject entries = user.value().toObject();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            bool idOk = false;
            const qint64 adId = entry.key().toLongLong(&idOk);
            bool countOk = false;
            int count = 0;
            const QJsonValue v = entry.value();
            if (vodjson::isInteger(v)) {
                const double d = v.toDouble();
                countOk = d >= 0 && d <= std::numeric_limits<int>::max();
                count = static_cast<int>(d);
            } else {
                count = (v.isString() ? v.toString() : QString::number(v.toDouble())).toInt(&countOk);
            }
            if (!idOk || !countOk || count < 0) continue;
            inner.insert(adId, count);
        }
        counts.insert(user.key(), inner);
    }
    m_adShowCounts = std::move(counts);
    emit adShowCountsChanged();
}

void AdConfigService::persistAdShowCounts() {
    QJsonObject outer;
    for (auto user = m_adShowCounts.cbegin(); user != m_adShowCounts.cend(); ++user) {
        // Advert ids become text because JSON keys are text; loadAdShowCounts turns them back with
        // toLongLong.
        QJsonObject inner;
        for (auto entry = user.value().cbegin(); entry != user.value().cend(); ++entry)
            inner.insert(QString::number(entry.key()), entry.value());
        outer.insert(user.key(), inner);
    }
    // Made before the task starts, so a later change to the counts cannot alter what this write
    // stores.
    const QString text = QString::fromUtf8(QJsonDocument(outer).toJson(QJsonDocument::Compact));
    CrashGuard::spawn([text]() -> QCoro::Task<> {
        StorageService* storage = Registry::find<StorageService>();
        bool written = false;
        if (storage) written = co_await storage->setString(QString::fromLatin1(StorageKeys::adShowCounts), text);
        if (!written) qCDebug(lcAds).noquote() << QStringLiteral("廣告展示次數寫入失敗: ") + QStringLiteral("storage refused");
    });
}

int AdConfigService::getAdShowCount(const QString& userId, qint64 adId) const {
    return m_adShowCounts.value(userId).value(adId, 0);
}

bool AdConfigService::shouldShowAd(qint64 adId, std::optional<int> showNum) const {
    if (adId == 0 || !showNum) return true;
    // Signed-out use is neither counted nor capped: the count of "" stays 0.
    const QString user = m_env.currentUserId();
    const int count = user.isEmpty() ? 0 : getAdShowCount(user, adId);
    // With a limit of 3, counts 0, 1 and 2 pass and 3 is refused; a limit of 0 refuses even a
    // signed-out user.
    return count < *showNum;
}

// Raises the count for the current user, tells listeners and writes the whole table out, so each
// counted showing costs one write.
void AdConfigService::recordAdShown(qint64 adId) {
    const QString user = m_env.currentUserId();
    if (adId == 0 || user.isEmpty()) return;
    ShowCounts next = m_adShowCounts;
    QHash<qint64, int>& inner = next[user];
    inner[adId] = inner.value(adId, 0) + 1;
    m_adShowCounts = std::move(next);
    emit adShowCountsChanged();
    persistAdShowCounts();
}

// ---- rotation ----

PlayAdRotationLogic::Eligible AdConfigService::eligible() const {
    // Captures this and reads the counts when called, so the test follows later changes but must
    // not outlive the service.
    return [this](const PlayAd& ad) { return shouldShowAd(ad.id, ad.showNum); };
}

QList<PlayAd> AdConfigService::playAdsListForType(PlayAdType type) const {
    switch (type) {
    case PlayAdType::preRoll: return m_playAds.preRollAd;
    case PlayAdType::resume: return m_playAds.resumeAd;
    case PlayAdType::times: return m_playAds.timesAd;
    // Popup adverts have a list of their own, m_playAds.popupAd, but it is not served to the
    // rotation here.
    case PlayAdType::none:
    case PlayAdType::popup: return {};
    }
    return {};
}

std::optional<int> AdConfigService::lastPickedIndex(PlayAdType type) const {
    const auto it = m_lastPickedIndex.constFind(static_cast<int>(type));
    // None means nothing was picked since the last load; the preloadNext methods turn that into
    // -1, the place before index 0.
    return it == m_lastPickedIndex.cend() ? std::nullopt : std::optional<int>(*it);
}

std::optional<PlayAd> AdConfigService::pickNextAd(PlayAdType type) {
    const auto result = PlayAdRotationLogic::pickNextAd(eligible(), lastPickedIndex(type), playAdsListForType(type));
    if (!result) return std::nullopt;
    // Remembered so the next pick and the two preloadNext methods go on from here.
    m_lastPickedIndex.insert(static_cast<int>(type), result->index);
    return result->ad;
}

// ---- players ----

PlayAdType AdConfigService::keyOf(PlayAdType type) {
    // Popup and none have no player of their own, so a lookup by either one finds the preRoll
    // player.
    return type == PlayAdType::none || type == PlayAdType::popup ? PlayAdType::preRoll : type;
}

void AdConfigService::initAdPlayersIfNeeded() {
    // Players outlive a reload and keep what they have preloaded; the check also lets getAdPlayer
    // call this freely.
    if (!m_adPlayers.empty()) return;
    for (PlayAdType type : kPlayerTypes) initAdPlayer(type);
}

void AdConfigService::initAdPlayer(PlayAdType type) {
    std::unique_ptr<Player> player = m_env.makePlayer();
    if (!player) return;
    connect(player.get(), &Player::completedChanged, this, [this, type](bool completed) {
        if (completed) setAdPlaybackEvent(type);
    });
    // A failed video raises the same event as a finished one, so whoever waits for the event is
    // not held up.
    connect(player.get(), &Player::error, this, [this, type](const QString&) { setAdPlaybackEvent(type); });
    // An ad played from a URL that was not preloaded is opened by the ad's page, not here: the
    // player's own playlist says what it holds, or a later ad of that URL would be taken for
    // preloaded while the player shows another ad's video (and the next preload skipped).
    connect(player.get(), &Player::playlistChanged, this, [this, type](const QStringList& playlist) {
        if (playlist.isEmpty()) m_preloadedVodUrls.remove(static_cast<int>(type));
        else m_preloadedVodUrls.insert(static_cast<int>(type), playlist.constFirst());
    });
    connect(player.get(), &Player::playingChanged, this, [this, type](bool playing) {
        // Runs a preload held by openVideoInPlayerForPreload once the player stops; take removes
        // it first, so it is handed over once.
        if (playing || !m_heldPreloads.contains(static_cast<int>(type))) return;
        openVideoInPlayerForPreload(type, m_heldPreloads.take(static_cast<int>(type)));
    });
    m_adPlayers[type] = std::move(player);
}

void AdConfigService::setAdPlaybackEvent(PlayAdType type) {
    m_adPlaybackEvent = AdPlaybackEvent{type};
    emit adPlaybackEventChanged(*m_adPlaybackEvent);
}

// The service keeps ownership and onClose destroys the players, so the pointer must not be used
// beyond that. Players are made here if no load has done so yet.
Player* AdConfigService::getAdPlayer(PlayAdType type) {
    initAdPlayersIfNeeded();
    const auto it = m_adPlayers.find(keyOf(type));
    return it == m_adPlayers.end() ? nullptr : it->second.get();
}

VideoOutput* AdConfigService::getAdVideoController(PlayAdType type) {
    Player* player = getAdPlayer(type);
    return player ? player->videoOutput() : nullptr;
}

// ---- preloading ----

QCoro::Task<> AdConfigService::preloadPlayAdVideos() {
    const QPointer<AdConfigService> self(this);
    initAdPlayersIfNeeded();
    QCoro::Task<> a = preloadInitialVideoForType(PlayAdType::preRoll);
    QCoro::Task<> b = preloadInitialVideoForType(PlayAdType::resume);
    QCoro::Task<> c = preloadInitialVideoForType(PlayAdType::times);
    co_await a;
    co_await b;
    co_await c;
    Q_UNUSED(self);
}

QCoro::Task<> AdConfigService::preloadInitialVideoForType(PlayAdType type) {
    const InitialPreloadTargets targets =
        PlayAdRotationLogic::resolveInitialPreloadTargets(playAdsListForType(type), eligible());
    if (targets.imageUrl) m_env.preloadImage(*targets.imageUrl);
    if (targets.videoUrl) openVideoInPlayerForPreload(type, *targets.videoUrl);
    co_return;
}

void AdConfigService::openVideoInPlayerForPreload(PlayAdType type, const QString& url) {
    const int key = static_cast<int>(keyOf(type));
    m_heldPreloads.remove(key); // the newest wish wins
    // Nothing to do when the player already holds this URL; an older held wish has been dropped
    // just above all the same.
    if (m_preloadedVodUrls.value(key) == url) return;
    Player* player = getAdPlayer(type);
    if (!player) return;
    // It plays only while its ad shows: a load meanwhile must not swap that ad's video. The
    // engine reports the ad's pause a little after it was asked, so the URL waits for it.
    if (player->playing()) {
        m_heldPreloads.insert(key, url);
        return;
    }
    // Set before the open, so a second call for the same URL meanwhile stops at the check above;
    // playlistChanged later corrects it to what the player holds.
    m_preloadedVodUrls.insert(key, url);
    // The task can outlive the player, which onClose may destroy first.
    const QPointer<Player> target(player);
    // Opened paused: a preloaded ad draws its first picture and nothing after it.
    CrashGuard::spawn([target, url]() -> QCoro::Task<> {
        if (target) co_await target->open(url, false);
    });
}

bool AdConfigService::isPlayAdVodUrlPreloaded(PlayAdType type, const QString& url) const {
    const auto it = m_preloadedVodUrls.constFind(static_cast<int>(keyOf(type)));
    return it != m_preloadedVodUrls.cend() && *it == url;
}

void AdConfigService::preloadNextVideoAd(PlayAdType type) {
    const auto url = PlayAdRotationLogic::nextVideoPreloadUrlAfterLastIndex(eligible(), lastPickedIndex(type).value_or(-1),
                                                                            playAdsListForType(type));
    if (url) openVideoInPlayerForPreload(type, *url);
}

void AdConfigService::preloadNextPlayAdImage(PlayAdType type) {
    const auto url = PlayAdRotationLogic::nextImagePreloadUrlAfterLastIndex(eligible(), lastPickedIndex(type).value_or(-1),
                                                                            playAdsListForType(type));
    if (url) m_env.preloadImage(*url);
}

void AdConfigService::preloadPopupAdImages() {
    // A list with a contains check, so the same picture is asked for once and the order of the
    // adverts is kept.
    QStringList urls;
    for (const ActivityAd& ad : m_activityAds)
        if (isNotEmpty(ad.activityPic) && !urls.contains(*ad.activityPic)) urls << *ad.activityPic;
    for (const PlayAd& ad : m_playAds.popupAd)
        if (ad.adMediaType == AdMediaType::image && isNotEmpty(ad.adUrl) && !urls.contains(*ad.adUrl)) urls << *ad.adUrl;
    for (const QString& url : urls) m_env.preloadImage(url);
}

// ---- clicks ----

void AdConfigService::openWebLink(const std::optional<QString>& url, bool logFailure) {
    if (!isNotEmpty(url)) return;
    // Only web links leave the client: anything else the system could open is refused.
    if (!m_env.openWeb(*url) && logFailure)
        qCDebug(lcAds).noquote() << QStringLiteral("点击广告跳转网页失败: ") + QStringLiteral("cannot open ") + *url;
}

void AdConfigService::onClickPlayAd(const PlayAd& ad, PlayAdType type) {
    // Tracked before anything else, so a click counts even when its target is missing or refused.
    m_env.trackClick(QString::number(ad.id), QString::number(playAdShowOf(ad.jumpType)), playAdTypeLabel(type));
    switch (ad.jumpType) {
    case JumpType::web: openWebLink(ad.webUrl, true); break;
    case JumpType::vod:
        // An id of 0 means there is no video to open; the callback is tested too, because
        // m_navigation may not be filled.
        if (ad.ztId != 0 && m_navigation.openVideo)
            m_navigation.openVideo({{QStringLiteral("id"), QString::number(ad.ztId)},
                                    {QStringLiteral("name"), QString()},
                                    {QStringLiteral("entrance"), QStringLiteral("播放页弹窗广告")}});
        break;
    case JumpType::history: if (m_navigation.openHistory) m_navigation.openHistory(); break;
    case JumpType::invite: if (m_navigation.openInvite) m_navigation.openInvite(); break;
    case JumpType::about: if (m_navigation.openAbout) m_navigation.openAbout(); break;
    case JumpType::none: break;
    }
}

void AdConfigService::onClickActivityAd(const ActivityAd& ad) {
    m_env.trackClick(QString::number(ad.id), QString::number(playAdShowOf(ad.jumpType)), activityAdLabel());
    switch (ad.jumpType) {
    case JumpType::web: openWebLink(ad.webUrl, true); break;
    case JumpType::vod:
        // Unlike a play advert, which goes by ztId, this one opens vodId and passes the advert's
        // name along.
        if (ad.vodId != 0 && m_navigation.openVideo)
            m_navigation.openVideo({{QStringLiteral("id"), QString::number(ad.vodId)},
                                    {QStringLiteral("name"), ad.activityName.value_or(QString())},
                                    {QStringLiteral("entrance"), QStringLiteral("首页活动广告")}});
        break;
    case JumpType::history: if (m_navigation.openHistory) m_navigation.openHistory(); break;
    case JumpType::invite: if (m_navigation.openInvite) m_navigation.openInvite(); break;
    case JumpType::about: if (m_navigation.openAbout) m_navigation.openAbout(); break;
    case JumpType::none: break;
    }
}

void AdConfigService::onClickAdBarsPlayAdInfo() { openWebLink(m_barsAdInfo.webUrl, true); }

void AdConfigService::onClickVideoSideAdAt(int index) {
    // A reload can replace the list, so the index is checked against the current one before use.
    if (index >= 0 && index < m_videoSideAds.size()) onClickVideoSideAd(m_videoSideAds.at(index));
}

void AdConfigService::onClickVideoSideAd(const VideoSideData& ad) { openWebLink(ad.playAdWeb, true); }

void AdConfigService::onClose() {
    // Leaves the map empty, so a later getAdPlayer would make new players. The destructor calls
    // this too, and clearing twice does no harm.
    m_adPlayers.clear();
}

} // namespace velmoro
