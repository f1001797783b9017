#pragma once

#include "common/models/ad_wire.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

namespace velmoro {

// Where a play-page ad shows. Declaration order matters: code compares on it.
enum class PlayAdType { none, popup, preRoll, resume, times };
QString playAdTypeName(PlayAdType type);
// The placement's analytics label (`adsvr_type`).
QString playAdTypeLabel(PlayAdType type);
// The label of the activity ads shown when the application is entered.
QString activityAdLabel();

enum class AdMediaType { video, image, none };
// The wire value of `play_ad_type`.
int playAdTypeOf(AdMediaType type);
QString adMediaTypeName(AdMediaType type);

// What a click on an ad opens.
enum class JumpType { web, vod, history, invite, about, none };
// The wire value of `play_ad_show` / `jump_type`.
int playAdShowOf(JumpType type);
// The first member carrying `value`; none when no member does.
JumpType jumpTypeFromValue(qint64 value);
QString jumpTypeMemberName(JumpType type);
QString jumpTypeName(JumpType type); // "JumpType.web"

// One play-page ad, read leniently.
struct PlayAd {
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(bool isVideo READ isVideo)
    Q_PROPERTY(bool isImage READ isImage)
    Q_PROPERTY(QString adUrl READ adUrlText)
    Q_PROPERTY(QString vodUrl READ vodUrlText)
    Q_PROPERTY(int countDownTime MEMBER countDownTime)
public:
    int id = 0;
    AdMediaType adMediaType = AdMediaType::none;
    std::optional<QString> vodUrl;
    std::optional<QString> adUrl;
    int countDownTime = 0;
    JumpType jumpType = JumpType::none;
    qint64 ztId = 0;
    std::optional<QString> webUrl;
    std::optional<int> showOneBegin;
    std::optional<int> showNum;

    static PlayAd fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const PlayAd&) const = default;

    bool isVideo() const { return adMediaType == AdMediaType::video; }
    bool isImage() const { return adMediaType == AdMediaType::image; }
    QString adUrlText() const { return adUrl.value_or(QString()); }
    QString vodUrlText() const { return vodUrl.value_or(QString()); }
};

// The play-page configuration (`data` of "/Ad/playAdInfo").
struct PlayAdConfig {
    QList<PlayAd> popupAd;   // vodDetailPopData
    QList<PlayAd> preRollAd; // play
    QList<PlayAd> resumeAd;  // stop
    QList<PlayAd> timesAd;   // card

    // Throws DecodeError when `vodDetailPopData` is present and no list of objects.
    static PlayAdConfig fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const PlayAdConfig&) const = default;
};

// One pop-up ad shown when the application is entered.
struct ActivityAd {
    int id = 0;
    std::optional<QString> activityName;
    std::optional<QString> activityPic;
    int countDownTime = 0; // ad_duration
    JumpType jumpType = JumpType::none;
    std::optional<QString> webUrl;
    qint64 vodId = 0;
    std::optional<int> showNum;

    static ActivityAd fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ActivityAd&) const = default;
};

// `data` of "/Ad/activityInfo".
struct ActivityAdConfig {
    int status = 0;
    QList<ActivityAd> list;

    // Throws DecodeError when an element of `list` is no object.
    static ActivityAdConfig fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ActivityAdConfig&) const = default;
};

// The bar ad of the player page; values taken as they come (strict).
struct ADInfo {
    Q_GADGET
    Q_PROPERTY(QString adPic READ adPicText)
    Q_PROPERTY(QString webUrl READ webUrlText)
public:
    std::optional<QString> pid;
    std::optional<qint64> type;
    std::optional<QString> adPic;
    std::optional<QString> iosUrl;
    std::optional<QString> androidUrl;
    std::optional<QString> orderNum;
    std::optional<QString> id;
    std::optional<QString> phoneType;
    std::optional<QString> targetUsers;
    std::optional<QString> countDownTime;
    std::optional<QString> extra;
    std::optional<QString> versionMin;
    std::optional<QString> versionMax;
    std::optional<QString> adLocation;
    std::optional<QString> webUrl;

    // Throws DecodeError on a member of another type.
    static ADInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const ADInfo&) const = default;

    QString adPicText() const { return adPic.value_or(QString()); }
    QString webUrlText() const { return webUrl.value_or(QString()); }
};

// One side ad of the player page; values taken as they come (strict).
struct VideoSideData {
    Q_GADGET
    Q_PROPERTY(QString playAdUrl READ playAdUrlText)
public:
    std::optional<qint64> id;
    std::optional<qint64> playAdType;
    std::optional<qint64> playAdLocation;
    std::optional<qint64> playAdShow;
    std::optional<QString> playAdTitle;
    std::optional<QString> playAdUrl;
    std::optional<QString> playShowTitle;
    std::optional<QString> playAdWeb;
    std::optional<QString> iosUrl;
    std::optional<QString> androidUrl;
    std::optional<qint64> playAdStatus;
    std::optional<qint64> showOneBegin;
    std::optional<qint64> showOneEnd;
    std::optional<qint64> delFlag;
    std::optional<qint64> phoneType;
    std::optional<qint64> targetUsers;
    std::optional<qint64> countDownTime;
    std::optional<qint64> closeContinueTime;
    std::optional<qint64> isVipCloseContinue;
    std::optional<QString> extra;
    std::optional<qint64> type;

    static VideoSideData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const VideoSideData&) const = default;

    QString playAdUrlText() const { return playAdUrl.value_or(QString()); }
};

// An ad player finished its medium or failed.
struct AdPlaybackEvent {
    PlayAdType type = PlayAdType::none;
    bool operator==(const AdPlaybackEvent&) const = default;
};

} // namespace velmoro

Q_DECLARE_METATYPE(velmoro::PlayAd)
Q_DECLARE_METATYPE(velmoro::ADInfo)
Q_DECLARE_METATYPE(velmoro::VideoSideData)
