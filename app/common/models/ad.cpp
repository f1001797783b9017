/*
 * Turns the service's ad records into C++ values and those values back into JSON and readable
 * text. PlayAd and ActivityAd are read field by field through the loose helpers, which then derive
 * the medium or the click target from the other fields where the record leaves it open. The play
 * page's `play`, `stop` and `card` lists pass through countedAds, which filters them, while
 * pop-ups and activity ads go through vodjson::list. ADInfo and VideoSideData are strict instead,
 * and each uses one constant table for both reading and writing.
 */
#include "common/models/ad.h"

#include "common/models/record_table.h"
#include "common/utils/parse_utils.h"

#include <QJsonArray>
#include <algorithm>

namespace velmoro {

// ---- enums ----

QString playAdTypeName(PlayAdType type) {
    // There is no default branch, so a compiler can warn when a new enumerator has no case. The
    // return after the switch serves only values outside the enum and gives a null string.
    switch (type) {
    case PlayAdType::none: return QStringLiteral("PlayAdType.none");
    case PlayAdType::popup: return QStringLiteral("PlayAdType.popup");
    case PlayAdType::preRoll: return QStringLiteral("PlayAdType.preRoll");
    case PlayAdType::resume: return QStringLiteral("PlayAdType.resume");
    case PlayAdType::times: return QStringLiteral("PlayAdType.times");
    }
    return {};
}

QString playAdTypeLabel(PlayAdType type) {
    switch (type) {
    case PlayAdType::none: return QStringLiteral("无广告");
    case PlayAdType::popup: return QStringLiteral("播放详情页/弹窗广告");
    case PlayAdType::preRoll: return QStringLiteral("播放详情页/片头广告");
    case PlayAdType::resume: return QStringLiteral("播放详情页/恢复播放广告");
    case PlayAdType::times: return QStringLiteral("播放详情页/定时视频广告");
    }
    return {};
}

QString activityAdLabel() { return QStringLiteral("APP启动/插屏广告"); }

// Takes the medium, not the placement: a PlayAdType has no wire number here. AdMediaType::image
// gives 2, and a value outside the enum gives the same 0 as none.
int playAdTypeOf(AdMediaType type) {
    switch (type) {
    case AdMediaType::video: return adwire::kMediaVideo;
    case AdMediaType::image: return adwire::kMediaImage;
    case AdMediaType::none: return adwire::kMediaNone;
    }
    return adwire::kMediaNone;
}

QString adMediaTypeName(AdMediaType type) {
    switch (type) {
    case AdMediaType::video: return QStringLiteral("AdMediaType.video");
    case AdMediaType::image: return QStringLiteral("AdMediaType.image");
    case AdMediaType::none: return QStringLiteral("AdMediaType.none");
    }
    return {};
}

int playAdShowOf(JumpType type) {
    switch (type) {
    case JumpType::web: return adwire::kJumpWeb;
    case JumpType::vod: return adwire::kJumpVod;
    case JumpType::history: return adwire::kJumpHistory;
    case JumpType::invite: return adwire::kJumpInvite;
    case JumpType::about: return adwire::kJumpAbout;
    case JumpType::none: return adwire::kJumpNone;
    }
    return adwire::kJumpNone;
}

// Searches backwards through playAdShowOf, so the pairing of member and number is kept in one
// switch. 4 matches invite; 9 matches nothing and becomes none. A new JumpType must be added to
// this list as well, or its number is read as none.
JumpType jumpTypeFromValue(qint64 value) {
    for (JumpType t : {JumpType::web, JumpType::vod, JumpType::history, JumpType::invite, JumpType::about, JumpType::none})
        if (playAdShowOf(t) == value) return t;
    return JumpType::none;
}

QString jumpTypeMemberName(JumpType type) {
    switch (type) {
    case JumpType::web: return QStringLiteral("web");
    case JumpType::vod: return QStringLiteral("vod");
    case JumpType::history: return QStringLiteral("history");
    case JumpType::invite: return QStringLiteral("invite");
    case JumpType::about: return QStringLiteral("about");
    case JumpType::none: return QStringLiteral("none");
    }
    return {};
}

QString jumpTypeName(JumpType type) { return QStringLiteral("JumpType.") + jumpTypeMemberName(type); }

namespace {
using vodjson::Describe;

// Narrows to int. Ids kept as qint64, such as `zt_id` and `vod_id`, call ParseUtils::parseInt
// directly instead.
int looseInt(const QJsonObject& o, const char* key) {
    return static_cast<int>(ParseUtils::parseInt(o.value(QLatin1String(key))));
}

// Drops only 0, so -1 stays -1 here, whereas positive() turns both 0 and -1 into none.
std::optional<int> nonZero(int v) { return v == 0 ? std::nullopt : std::optional<int>(v); }
// A countdown or an interval below zero is as meaningless as 0 and is read as 0.
std::optional<int> positive(int v) { return v > 0 ? std::optional<int>(v) : std::nullopt; }

std::optional<QString> looseUrl(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // Absence is settled before the text conversion; whatever is present is left to parseHttpUrl
    // to accept or refuse.
    if (vodjson::absent(v)) return std::nullopt;
    return ParseUtils::parseHttpUrl(ParseUtils::parseString(v));
}

// text(x): the value as text, none when absent or empty.
std::optional<QString> looseText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (vodjson::absent(v)) return std::nullopt;
    const QString s = ParseUtils::parseString(v);
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// An explicit Null keeps the key in the written object. Inserting an undefined QJsonValue into a
// QJsonObject would remove the key instead.
QJsonValue putInt(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// For display only: a missing value and the text "null" look the same in the result.
QString showText(const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); }
QString showInt(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString showInt(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

// `play`, `stop` and `card`: a list or one object; elements that are no object and ads
// without a countdown are dropped.
QList<PlayAd> countedAds(const QJsonValue& value) {
    QJsonArray items;
    // A single object is wrapped so that one loop serves both shapes. Any other kind, a missing
    // key included, leaves `items` empty and gives an empty list.
    if (value.isArray()) items = value.toArray();
    else if (value.isObject()) items.append(value);
    QList<PlayAd> out;
    for (const QJsonValue& e : items) {
        if (!e.isObject()) continue;
        PlayAd ad = PlayAd::fromJson(e.toObject());
        // PlayAd::fromJson has already raised negative countdowns to 0, so this test drops them
        // too. Of countdowns 5, 0 and -3, only the ad with 5 is kept, and the order of the rest is
        // unchanged.
        if (ad.countDownTime > 0) out.append(std::move(ad));
    }
    return out;
}

QString showAds(const QList<PlayAd>& ads) {
    QStringList parts;
    for (const PlayAd& a : ads) parts << a.toString();
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace

// ---- PlayAd ----

PlayAd PlayAd::fromJson(const QJsonObject& json) {
    PlayAd ad;
    ad.id = looseInt(json, "id");
    ad.vodUrl = looseUrl(json, "vod_url");
    ad.adUrl = looseUrl(json, "play_ad_url");
    // The addresses decide the medium, and `play_ad_type` counts only when both are there. With
    // only `play_ad_url` the ad is an image even if the record says 1 (video). With both, 1 gives
    // video and every other number gives image.
    if (!ad.vodUrl && !ad.adUrl) ad.adMediaType = AdMediaType::none;
    else if (!ad.vodUrl) ad.adMediaType = AdMediaType::image;
    else if (!ad.adUrl) ad.adMediaType = AdMediaType::video;
    else ad.adMediaType = looseInt(json, "play_ad_type") == adwire::kMediaVideo ? AdMediaType::video : AdMediaType::image;
    // Never negative after this, which callers can rely on when they test for a countdown above 0.
    ad.countDownTime = std::max(0, looseInt(json, "count_down_time"));
    ad.ztId = ParseUtils::parseInt(json.value(QLatin1String("zt_id")));
    const QJsonValue web = json.value(QLatin1String("play_ad_web"));
    // Only a non-empty JSON string is taken, and it is not passed through parseHttpUrl as the two
    // media addresses are. An empty one stays none, so that the jump fallback below does not
    // choose web for it.
    if (web.isString() && !web.toString().isEmpty()) ad.webUrl = web.toString();
    ad.jumpType = jumpTypeFromValue(ParseUtils::parseInt(json.value(QLatin1String("play_ad_show"))));
    // Reached for 0 and for unknown numbers alike. The target is then inferred, with `zt_id`
    // before the web address: `play_ad_show` 0 with `zt_id` 12 and a web address gives vod. An
    // explicit target is kept even if its id or address is missing. Both fields must be read
    // before this point.
    if (ad.jumpType == JumpType::none) {
        if (ad.ztId != 0) ad.jumpType = JumpType::vod;
        else if (ad.webUrl) ad.jumpType = JumpType::web;
    }
    ad.showOneBegin = positive(looseInt(json, "show_one_begin"));
    ad.showNum = nonZero(looseInt(json, "show_num"));
    return ad;
}

QJsonObject PlayAd::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    // Writes the medium derived while reading, which can differ from the number received: a record
    // of type 1 with only an image address goes out as 2.
    o.insert(QStringLiteral("play_ad_type"), playAdTypeOf(adMediaType));
    o.insert(QStringLiteral("vod_url"), vodjson::put(vodUrl));
    o.insert(QStringLiteral("play_ad_url"), vodjson::put(adUrl));
    o.insert(QStringLiteral("count_down_time"), countDownTime);
    o.insert(QStringLiteral("play_ad_show"), playAdShowOf(jumpType));
    // As a JSON double, which holds whole numbers exactly up to 2^53.
    o.insert(QStringLiteral("zt_id"), static_cast<double>(ztId));
    o.insert(QStringLiteral("play_ad_web"), vodjson::put(webUrl));
    o.insert(QStringLiteral("show_one_begin"), putInt(showOneBegin));
    o.insert(QStringLiteral("show_num"), putInt(showNum));
    return o;
}

QString PlayAd::toString() const {
    // Labels are the C++ member names, not the wire keys, and missing values show as null.
    Describe d("PlayAd");
    d.f("id", id)
        .f("adMediaType", adMediaTypeName(adMediaType))
        .f("vodUrl", showText(vodUrl))
        .f("adUrl", showText(adUrl))
        .f("countDownTime", countDownTime)
        .f("jumpType", jumpTypeName(jumpType))
        .f("ztId", ztId)
        .f("webUrl", showText(webUrl))
        .f("showOneBegin", showInt(showOneBegin))
        .f("showNum", showInt(showNum));
    return d.str();
}

// ---- PlayAdConfig ----

PlayAdConfig PlayAdConfig::fromJson(const QJsonObject& json) {
    PlayAdConfig c;
    // Pop-ups skip countedAds: an ad without a countdown is kept here, and a value of the wrong
    // shape throws instead of being ignored.
    c.popupAd = vodjson::list<PlayAd>(json, "vodDetailPopData");
    c.preRollAd = countedAds(json.value(QLatin1String("play")));
    c.resumeAd = countedAds(json.value(QLatin1String("stop")));
    c.timesAd = countedAds(json.value(QLatin1String("card")));
    return c;
}

QJsonObject PlayAdConfig::toJson() const {
    // Uses the same keys as fromJson. Ads that countedAds dropped while reading are no longer in
    // the lists, so they do not appear here either.
    QJsonObject o;
    o.insert(QStringLiteral("vodDetailPopData"), vodjson::putList(popupAd));
    o.insert(QStringLiteral("play"), vodjson::putList(preRollAd));
    o.insert(QStringLiteral("stop"), vodjson::putList(resumeAd));
    o.insert(QStringLiteral("card"), vodjson::putList(timesAd));
    return o;
}

QString PlayAdConfig::toString() const {
    Describe d("PlayAdConfig");
    d.f("popupAd", showAds(popupAd))
        .f("preRollAd", showAds(preRollAd))
        .f("resumeAd", showAds(resumeAd))
        .f("timesAd", showAds(timesAd));
    return d.str();
}

// ---- ActivityAd ----

ActivityAd ActivityAd::fromJson(const QJsonObject& json) {
    ActivityAd ad;
    ad.id = looseInt(json, "id");
    // Name, picture and web address are taken as plain text without the http check that PlayAd
    // applies to its media addresses, so users of `activityPic` get whatever text was sent.
    ad.activityName = looseText(json, "activity_name");
    ad.activityPic = looseText(json, "activity_pic");
    // Not raised to 0 as in PlayAd: an `ad_duration` of -3 stays -3, and an ad without a countdown
    // is kept.
    ad.countDownTime = looseInt(json, "ad_duration");
    ad.webUrl = looseText(json, "web_url");
    ad.vodId = ParseUtils::parseInt(json.value(QLatin1String("vod_id")));
    ad.jumpType = jumpTypeFromValue(ParseUtils::parseInt(json.value(QLatin1String("jump_type"))));
    // The same fallback as in PlayAd with `vod_id` in the place of `zt_id`: `jump_type` 0 with
    // `vod_id` 0 and a web address gives web, and with neither it stays none.
    if (ad.jumpType == JumpType::none) {
        if (ad.vodId != 0) ad.jumpType = JumpType::vod;
        else if (ad.webUrl) ad.jumpType = JumpType::web;
    }
    ad.showNum = nonZero(looseInt(json, "show_num"));
    return ad;
}

QJsonObject ActivityAd::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("activity_name"), vodjson::put(activityName));
    o.insert(QStringLiteral("activity_pic"), vodjson::put(activityPic));
    o.insert(QStringLiteral("ad_duration"), countDownTime);
    o.insert(QStringLiteral("jump_type"), jumpTypeMemberName(jumpType));
    o.insert(QStringLiteral("web_url"), vodjson::put(webUrl));
    o.insert(QStringLiteral("vod_id"), static_cast<double>(vodId));
    o.insert(QStringLiteral("show_num"), putInt(showNum));
    return o;
}

QString ActivityAd::toString() const {
    Describe d("ActivityAd");
    d.f("id", id)
        .f("activityName", showText(activityName))
        .f("activityPic", showText(activityPic))
        .f("countDownTime", countDownTime)
        .f("jumpType", jumpTypeName(jumpType))
        .f("webUrl", showText(webUrl))
        .f("vodId", vodId)
        .f("showNum", showInt(showNum));
    return d.str();
}

ActivityAdConfig ActivityAdConfig::fromJson(const QJsonObject& json) {
    ActivityAdConfig c;
    // Kept as the number received; a status does not filter the list here.
    c.status = looseInt(json, "ad_status");
    c.list = vodjson::list<ActivityAd>(json, "list");
    return c;
}

QJsonObject ActivityAdConfig::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("ad_status"), status);
    o.insert(QStringLiteral("list"), vodjson::putList(list));
    return o;
}

QString ActivityAdConfig::toString() const {
    QStringList parts;
    for (const ActivityAd& a : list) parts << a.toString();
    Describe d("ActivityAdConfig");
    d.f("status", status).f("list", QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']'));
    return d.str();
}

// ---- ADInfo ----

namespace {
// Each entry pairs a member with its JSON key. read and write both use this table, so a member
// left out is neither read nor written although operator== still compares it. All members but
// `type` are text, so `order_num` must arrive as "3"; the number 3 throws.
constexpr auto kADInfo = VELMORO_TABLE(ADInfo,
    VELMORO_FIELD(pid, "pid"), VELMORO_FIELD(type, "type"), VELMORO_FIELD(adPic, "ad_pic"),
    VELMORO_FIELD(iosUrl, "ios_url"), VELMORO_FIELD(androidUrl, "android_url"), VELMORO_FIELD(orderNum, "order_num"),
    VELMORO_FIELD(id, "id"), VELMORO_FIELD(phoneType, "phone_type"), VELMORO_FIELD(targetUsers, "target_users"),
    VELMORO_FIELD(countDownTime, "count_down_time"), VELMORO_FIELD(extra, "extra"),
    VELMORO_FIELD(versionMin, "version_min"), VELMORO_FIELD(versionMax, "version_max"),
    VELMORO_FIELD(adLocation, "ad_location"), VELMORO_FIELD(webUrl, "web_url"));

// Several keys shared with ADInfo have another type here: `id`, `phone_type`, `target_users` and
// `count_down_time` are numbers in this record and text in that one, so the two tables are not
// interchangeable.
constexpr auto kVideoSideData = VELMORO_TABLE(VideoSideData,
    VELMORO_FIELD(id, "id"), VELMORO_FIELD(playAdType, "play_ad_type"),
    VELMORO_FIELD(playAdLocation, "play_ad_location"), VELMORO_FIELD(playAdShow, "play_ad_show"),
    VELMORO_FIELD(playAdTitle, "play_ad_title"), VELMORO_FIELD(playAdUrl, "play_ad_url"),
    VELMORO_FIELD(playShowTitle, "play_show_title"), VELMORO_FIELD(playAdWeb, "play_ad_web"),
    VELMORO_FIELD(iosUrl, "ios_url"), VELMORO_FIELD(androidUrl, "android_url"),
    VELMORO_FIELD(playAdStatus, "play_ad_status"), VELMORO_FIELD(showOneBegin, "show_one_begin"),
    VELMORO_FIELD(showOneEnd, "show_one_end"), VELMORO_FIELD(delFlag, "del_flag"),
    VELMORO_FIELD(phoneType, "phone_type"), VELMORO_FIELD(targetUsers, "target_users"),
    VELMORO_FIELD(countDownTime, "count_down_time"), VELMORO_FIELD(closeContinueTime, "close_continue_time"),
    VELMORO_FIELD(isVipCloseContinue, "is_vip_close_continue"), VELMORO_FIELD(extra, "extra"),
    VELMORO_FIELD(type, "type"));
} // namespace

ADInfo ADInfo::fromJson(const QJsonObject& json) { return kADInfo.read(json); }
QJsonObject ADInfo::toJson() const { return kADInfo.write(*this); }

VideoSideData VideoSideData::fromJson(const QJsonObject& json) { return kVideoSideData.read(json); }
QJsonObject VideoSideData::toJson() const { return kVideoSideData.write(*this); }

// Its fields are separated by a comma alone.
QString VideoSideData::toString() const {
    QStringList parts;
    // Builds one "name: value" part, such as "id: 7" or, without a value, "id: null".
    const auto add = [&parts](const char* name, const QString& value) { parts << QLatin1String(name) + QStringLiteral(": ") + value; };
    add("id", showInt(id));
    add("playAdType", showInt(playAdType));
    add("playAdLocation", showInt(playAdLocation));
    add("playAdShow", showInt(playAdShow));
    add("playAdTitle", showText(playAdTitle));
    add("playAdUrl", showText(playAdUrl));
    add("playShowTitle", showText(playShowTitle));
    add("playAdWeb", showText(playAdWeb));
    add("iosUrl", showText(iosUrl));
    add("androidUrl", showText(androidUrl));
    add("playAdStatus", showInt(playAdStatus));
    add("showOneBegin", showInt(showOneBegin));
    add("showOneEnd", showInt(showOneEnd));
    add("delFlag", showInt(delFlag));
    add("phoneType", showInt(phoneType));
    add("targetUsers", showInt(targetUsers));
    add("countDownTime", showInt(countDownTime));
    add("closeContinueTime", showInt(closeContinueTime));
    add("isVipCloseContinue", showInt(isVipCloseContinue));
    add("extra", showText(extra));
    add("type", showInt(type));
    // The parts are listed by hand above, apart from the table, so a new member has to be added in
    // both places. The result begins like "VideoSideData(id: 7,playAdType: 1,", with no space
    // after the commas, unlike the lists joined in showAds.
    return QStringLiteral("VideoSideData(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace velmoro
