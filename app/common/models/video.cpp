#include "common/models/video.h"

#include <QJsonDocument>

namespace velmoro {
using namespace vodjson;

size_t recordHash(const QJsonObject& json, size_t seed) {
    return qHash(QJsonDocument(json).toJson(QJsonDocument::Compact), seed);
}

// --- VodUploader
VodUploader VodUploader::fromJson(const QJsonObject& j) {
    return {text(j, "username"), text(j, "pic"), integer(j, "vip")};
}
QJsonObject VodUploader::toJson() const {
    return {{"username", put(username)}, {"pic", put(pic)}, {"vip", put(vip)}};
}
QString VodUploader::toString() const {
    return Describe("VodUploader").f("username", username).f("pic", pic).f("vip", vip).str();
}

// --- VodInfo
namespace {
// A string as is; an object's own "default_play_url" member; anything else nothing.
std::optional<QString> defaultPlayUrlOf(const QJsonObject& j) {
    const QJsonValue v = j.value(QLatin1String("default_play_url"));
    if (v.isString()) return v.toString();
    if (v.isObject()) return text(v.toObject(), "default_play_url");
    return std::nullopt;
}
} // namespace

VodInfo VodInfo::fromJson(const QJsonObject& j) {
    VodInfo v;
    v.vodTitle = text(j, "vod_title");
    v.vodId = text(j, "vod_id");
    v.vodYear = text(j, "vod_year");
    v.vodName = text(j, "vod_name");
    v.vodScroe = text(j, "vod_scroe");
    v.vodAddtime = text(j, "vod_addtime");
    v.vodArea = text(j, "vod_area");
    v.vodActor = text(j, "vod_actor");
    v.vodDirector = text(j, "vod_director");
    v.vodDuration = integer(j, "vod_duration");
    v.vodDoubanName = text(j, "vod_douban_name");
    v.pic = text(j, "pic");
    v.cid = text(j, "cid");
    v.tId = text(j, "t_id");
    v.videoTag = textList(j, "videoTag");
    v.vodContinu = text(j, "vod_continu");
    v.vodTotal = text(j, "vod_total");
    v.vodUseContent = text(j, "vod_use_content");
    v.defaultPlayName = text(j, "default_play_name");
    v.defaultPlayUrl = defaultPlayUrlOf(j);
    v.previewPlayUrl = text(j, "pre_video");
    if (v.previewPlayUrl && v.previewPlayUrl->isEmpty()) v.previewPlayUrl.reset();
    const QJsonValue up = j.value(QLatin1String("uploader"));
    if (up.isObject()) v.uploader = VodUploader::fromJson(up.toObject());
    return v;
}

QJsonObject VodInfo::toJson() const {
    return {{"vod_title", put(vodTitle)},
            {"vod_id", put(vodId)},
            {"vod_year", put(vodYear)},
            {"vod_name", put(vodName)},
            {"vod_scroe", put(vodScroe)},
            {"vod_addtime", put(vodAddtime)},
            {"vod_area", put(vodArea)},
            {"vod_actor", put(vodActor)},
            {"vod_director", put(vodDirector)},
            {"vod_duration", put(vodDuration)},
            {"vod_douban_name", put(vodDoubanName)},
            {"pic", put(pic)},
            {"cid", put(cid)},
            {"t_id", put(tId)},
            {"videoTag", QJsonArray::fromStringList(videoTag)},
            {"vod_continu", put(vodContinu)},
            {"vod_total", put(vodTotal)},
            {"vod_use_content", put(vodUseContent)},
            {"default_play_name", put(defaultPlayName)},
            {"default_play_url", put(defaultPlayUrl)},
            {"pre_video", put(previewPlayUrl)},
            {"uploader", putObject(uploader)}};
}

QString VodInfo::toString() const {
    return Describe("VodInfo")
        .f("vodTitle", vodTitle).f("vodId", vodId).f("vodYear", vodYear).f("vodName", vodName)
        .f("vodScroe", vodScroe).f("vodAddtime", vodAddtime).f("vodArea", vodArea).f("vodActor", vodActor)
        .f("vodDirector", vodDirector).f("vodDuration", vodDuration).f("vodDoubanName", vodDoubanName)
        .f("pic", pic).f("cid", cid).f("tId", tId).f("videoTag", videoTag).f("vodContinu", vodContinu)
        .f("vodTotal", vodTotal).f("vodUseContent", vodUseContent).f("defaultPlayName", defaultPlayName)
        .f("defaultPlayUrl", defaultPlayUrl).f("previewPlayUrl", previewPlayUrl).f("uploader", uploader)
        .str();
}

// --- RecommendVod
RecommendVod RecommendVod::fromJson(const QJsonObject& j) {
    RecommendVod r;
    r.vodType = text(j, "vod_type");
    r.vodId = text(j, "vod_id");
    r.vodName = text(j, "vod_name");
    r.vodPic = text(j, "vod_pic");
    r.vodScroe = text(j, "vod_scroe");
    r.vodContinu = text(j, "vod_continu");
    r.dTotal = text(j, "d_total");
    r.isEnd = boolean(j, "is_end");
    // Integers as they are; anything else read as decimal text.
    const QJsonValue t = j.value(QLatin1String("t_id"));
    if (isInteger(t)) {
        r.tId = static_cast<qint64>(t.toDouble());
    } else if (!absent(t)) {
        bool ok = false;
        const QString s = t.isString() ? t.toString() : t.toVariant().toString();
        const qint64 n = s.trimmed().toLongLong(&ok);
        if (ok) r.tId = n;
    }
    return r;
}
QJsonObject RecommendVod::toJson() const {
    return {{"vod_type", put(vodType)}, {"vod_id", put(vodId)},   {"vod_name", put(vodName)},
            {"vod_pic", put(vodPic)},   {"vod_scroe", put(vodScroe)}, {"vod_continu", put(vodContinu)},
            {"d_total", put(dTotal)},   {"is_end", put(isEnd)},   {"t_id", put(tId)}};
}
QString RecommendVod::toString() const {
    return Describe("RecommendVod").f("vodType", vodType).f("vodId", vodId).f("vodName", vodName)
        .f("vodPic", vodPic).f("vodScroe", vodScroe).f("vodContinu", vodContinu).f("dTotal", dTotal)
        .f("isEnd", isEnd).f("tId", tId).str();
}

// --- VideoInfo
VideoInfo VideoInfo::fromJson(const QJsonObject& j) {
    return {object<VodInfo>(j, "vodInfo"), list<RecommendVod>(j, "recommendVod")};
}
QJsonObject VideoInfo::toJson() const {
    return {{"vodInfo", putObject(vodInfo)}, {"recommendVod", putList(recommendVod)}};
}
QString VideoInfo::toString() const {
    return Describe("VideoInfo").f("vodInfo", vodInfo).f("recommendVod", recommendVod).str();
}

// --- VideoPlayUrlResource
VideoPlayUrlResource VideoPlayUrlResource::fromJson(const QJsonObject& j) {
    return {integer(j, "id"), text(j, "resolution"), text(j, "url"), text(j, "name")};
}
QJsonObject VideoPlayUrlResource::toJson() const {
    return {{"id", put(id)}, {"resolution", put(resolution)}, {"url", put(url)}, {"name", put(name)}};
}
QString VideoPlayUrlResource::toString() const {
    return Describe("VideoPlayUrlResource").f("id", id).f("resolution", resolution).f("url", url).f("name", name).str();
}

// --- VideoPlayUrlDetail
VideoPlayUrlDetail VideoPlayUrlDetail::fromJson(const QJsonObject& j) {
    VideoPlayUrlDetail d;
    d.id = text(j, "id");
    d.vurlId = text(j, "vurl_id");
    d.state = text(j, "state");
    d.vip = text(j, "vip");
    d.url = text(j, "url");
    d.type = text(j, "type");
    d.isNeedVip = text(j, "isNeedVip");
    d.enableCustomOpeningEnding = requiredBoolean(j, "show_start_end_button");
    d.timeSource = integer(j, "time_source");
    d.startAt = seconds(j, "start_at");
    d.endAt = seconds(j, "end_at");
    return d;
}
QJsonObject VideoPlayUrlDetail::toJson() const {
    return {{"id", put(id)},
            {"vurlId", put(vurlId)},
            {"state", put(state)},
            {"vip", put(vip)},
            {"url", put(url)},
            {"type", put(type)},
            {"isNeedVip", put(isNeedVip)},
            {"enableCustomOpeningEnding", enableCustomOpeningEnding},
            {"timeSource", put(timeSource)},
            {"startAt", static_cast<double>(startAt)},
            {"endAt", static_cast<double>(endAt)}};
}
QString VideoPlayUrlDetail::toString() const {
    return Describe("VideoPlayUrlDetail").f("id", id).f("vurlId", vurlId).f("state", state).f("vip", vip)
        .f("url", url).f("type", type).f("isNeedVip", isNeedVip)
        .f("enableCustomOpeningEnding", enableCustomOpeningEnding).f("timeSource", timeSource)
        .f("startAt", startAt).f("endAt", endAt).str();
}

// --- VideoPlayUrls
VideoPlayUrls VideoPlayUrls::fromJson(const QJsonObject& j) {
    VideoPlayUrls u;
    u.name = text(j, "name");
    u.vurlId = integer(j, "vurl_id");
    u.sort = integer(j, "sort");
    u.resolution = text(j, "resolution");
    u.isApp = boolean(j, "isApp");
    u.url = text(j, "url");
    u.resources = list<VideoPlayUrlResource>(j, "resources");
    u.detail = object<VideoPlayUrlDetail>(j, "detail");
    return u;
}
QJsonObject VideoPlayUrls::toJson() const {
    return {{"name", put(name)},         {"vurl_id", put(vurlId)}, {"sort", put(sort)},
            {"resolution", put(resolution)}, {"isApp", put(isApp)}, {"url", put(url)},
            {"resources", putList(resources)}, {"detail", putObject(detail)}};
}
QString VideoPlayUrls::toString() const {
    return Describe("VideoPlayUrls").f("name", name).f("vurlId", vurlId).f("sort", sort)
        .f("resolution", resolution).f("isApp", isApp).f("url", url).f("resources", resources)
        .f("detail", detail).str();
}

// --- VideoPlayList
VideoPlayList VideoPlayList::fromJson(const QJsonObject& j) {
    VideoPlayList p;
    p.page = text(j, "page");
    p.pageSize = text(j, "page_size");
    p.totalVodVurl = text(j, "total_vod_vurl").value_or(QStringLiteral("0"));
    p.urls = list<VideoPlayUrls>(j, "urls");
    return p;
}
QJsonObject VideoPlayList::toJson() const {
    return {{"page", put(page)}, {"page_size", put(pageSize)}, {"total_vod_vurl", totalVodVurl},
            {"urls", putList(urls)}};
}
QString VideoPlayList::toString() const {
    return Describe("VideoPlayList").f("page", page).f("pageSize", pageSize).f("totalVodVurl", totalVodVurl)
        .f("urls", urls).str();
}

// --- SkipTag
SkipTag SkipTag::fromJson(const QJsonObject& j) { return {seconds(j, "opening"), seconds(j, "ending")}; }
SkipTag SkipTag::fromSeconds(double opening, double ending) {
    return {static_cast<qint64>(opening), static_cast<qint64>(ending)};
}
QJsonObject SkipTag::toJson() const {
    return {{"opening", static_cast<double>(opening)}, {"ending", static_cast<double>(ending)}};
}
QString SkipTag::toString() const { return Describe("SkipTag").f("opening", opening).f("ending", ending).str(); }

// --- VideoCommentUser
QString VideoCommentUser::formatUserName() const {
    if (!username || username->isEmpty()) return {};
    const QString& n = *username;
    const qsizetype len = n.size(); // UTF-16 units
    if (len == 1) return n + QLatin1Char('*');
    if (len <= 4) return n.left(2) + QString(len - 2, QLatin1Char('*'));
    return n.left(3) + QString(len - 5, QLatin1Char('*')) + n.right(2);
}
VideoCommentUser VideoCommentUser::fromJson(const QJsonObject& j) {
    return {text(j, "id"), text(j, "username"), text(j, "vip"), text(j, "vip_time"), text(j, "pic")};
}
QJsonObject VideoCommentUser::toJson() const {
    return {{"id", put(id)}, {"username", put(username)}, {"vip", put(vip)}, {"vip_time", put(vipTime)},
            {"pic", put(pic)}};
}
QString VideoCommentUser::toString() const {
    return Describe("VideoCommentUser").f("id", id).f("username", username).f("vip", vip).f("vipTime", vipTime)
        .f("pic", pic).str();
}

// --- VideoCommentList
VideoCommentList VideoCommentList::fromJson(const QJsonObject& j) {
    VideoCommentList c;
    c.id = text(j, "id");
    c.vodId = text(j, "vod_id");
    c.content = text(j, "content");
    c.appUser = object<VideoCommentUser>(j, "app_user");
    c.like = text(j, "like");
    c.dislike = text(j, "dislike");
    c.number = text(j, "number");
    c.addTime = text(j, "add_time");
    c.addDate = text(j, "add_date");
    c.addDatetime = text(j, "add_datetime");
    return c;
}
QJsonObject VideoCommentList::toJson() const {
    return {{"id", put(id)},         {"vod_id", put(vodId)},       {"content", put(content)},
            {"app_user", putObject(appUser)}, {"like", put(like)}, {"dislike", put(dislike)},
            {"number", put(number)}, {"add_time", put(addTime)},   {"add_date", put(addDate)},
            {"add_datetime", put(addDatetime)}};
}
QString VideoCommentList::toString() const {
    return Describe("VideoCommentList").f("id", id).f("vodId", vodId).f("content", content).f("appUser", appUser)
        .f("like", like).f("dislike", dislike).f("number", number).f("addTime", addTime).f("addDate", addDate)
        .f("addDatetime", addDatetime).str();
}

// --- VideoComment
VideoComment VideoComment::fromJson(const QJsonObject& j) {
    return {vodjson::list<VideoCommentList>(j, "list"), integer(j, "total").value_or(0)};
}
QJsonObject VideoComment::toJson() const {
    return {{"list", putList(list)}, {"total", static_cast<double>(total)}};
}
QString VideoComment::toString() const { return Describe("VideoComment").f("list", list).f("total", total).str(); }

} // namespace velmoro
