#include "common/models/category.h"

#include "common/models/vod_json.h"
#include "common/utils/parse_utils.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonArray>

namespace velmoro {
namespace {
using vodjson::Describe;

bool missing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

std::optional<QString> text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (missing(v)) return std::nullopt;
    const QString s = ParseUtils::parseString(v);
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

std::optional<int> integer(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return std::nullopt;
    return static_cast<int>(ParseUtils::parseInt(v));
}

std::optional<qint64> epochSeconds(const QJsonValue& v) {
    if (missing(v)) return std::nullopt;
    const double d = ParseUtils::parseDouble(v);
    if (!vodjson::fitsInt64(d)) return std::nullopt;
    return static_cast<qint64>(d);
}

template <class T> QList<T> objects(const QJsonObject& o, const char* key) {
    QList<T> out;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray()) return out;
    for (const QJsonValue& e : v.toArray())
        if (e.isObject()) out.append(T::fromJson(e.toObject()));
    return out;
}

template <class T> QJsonValue put(const std::optional<T>& v) {
    if (!v) return QJsonValue(QJsonValue::Null);
    if constexpr (std::is_same_v<T, qint64>) return QJsonValue(static_cast<double>(*v));
    else return QJsonValue(*v);
}

// An absent int is written as no member: a null one reads as 0.
void putInt(QJsonObject& o, const char* key, const std::optional<int>& v) {
    if (v) o.insert(QLatin1String(key), *v);
    else o.remove(QLatin1String(key));
}

template <class T> QJsonArray putList(const QList<T>& items) {
    QJsonArray out;
    for (const T& item : items) out.append(item.toJson());
    return out;
}
} // namespace

CategoryBanner CategoryBanner::fromJson(const QJsonObject& j) {
    return {integer(j, "pid"),   text(j, "title"), text(j, "content"), text(j, "slide_pic"),
            integer(j, "vod_id"), integer(j, "type"), text(j, "web_url")};
}

QJsonObject CategoryBanner::toJson() const {
    QJsonObject o{{QStringLiteral("title"), put(title)},
                  {QStringLiteral("content"), put(content)},
                  {QStringLiteral("slide_pic"), put(slidePic)},
                  {QStringLiteral("web_url"), put(webUrl)}};
    putInt(o, "pid", pid);
    putInt(o, "vod_id", vodId);
    putInt(o, "type", type);
    return o;
}

QString CategoryBanner::toString() const {
    return Describe("CategoryBanner").f("pid", pid).f("title", title).f("content", content).f("slidePic", slidePic)
        .f("vodId", vodId).f("type", type).f("webUrl", webUrl).str();
}

CategoryVideo CategoryVideo::fromJson(const QJsonObject& j) {
    CategoryVideo v;
    v.vodId = text(j, "vod_id");
    v.cName = text(j, "c_name");
    v.cfName = text(j, "cf_name");
    v.cPic = text(j, "c_pic");
    v.parentId = text(j, "parent_id");
    v.vodPic = text(j, "vod_pic");
    v.vodName = text(j, "vod_name");
    v.vodScroe = text(j, "vod_scroe");
    v.vodYear = text(j, "vod_year");
    v.id = text(j, "id");
    v.vodContinu = text(j, "vod_continu");
    v.vodDoubanScore = text(j, "vod_douban_score");
    v.tId = text(j, "t_id");
    v.vodFilmtime = text(j, "vod_filmtime");
    v.vodActor = text(j, "vod_actor");
    v.vodUseContent = text(j, "vod_use_content");
    v.dClass = text(j, "d_class");
    v.dType = integer(j, "d_type");
    v.vodArea = text(j, "vod_area");
    const QJsonValue isEnd = j.value(QLatin1String("is_end"));
    if (isEnd.isBool()) v.isEnd = isEnd.toBool();
    else if (!missing(isEnd)) v.isEnd = ParseUtils::parseInt(isEnd) != 0;
    const QJsonValue tags = j.value(QLatin1String("tags"));
    if (tags.isArray()) {
        for (const QJsonValue& t : tags.toArray()) {
            if (missing(t)) v.tags.append(std::nullopt);
            else v.tags.append(ParseUtils::parseString(t));
        }
    }
    const qint64 updated = ParseUtils::parseInt(j.value(QLatin1String("update_time")));
    if (updated != 0) v.updatedAt = updated;
    return v;
}

QJsonObject CategoryVideo::toJson() const {
    QJsonArray tagArray;
    for (const auto& t : tags) tagArray.append(put(t));
    QJsonObject o{{QStringLiteral("vod_id"), put(vodId)},           {QStringLiteral("c_name"), put(cName)},
            {QStringLiteral("cf_name"), put(cfName)},         {QStringLiteral("c_pic"), put(cPic)},
            {QStringLiteral("parent_id"), put(parentId)},     {QStringLiteral("vod_pic"), put(vodPic)},
            {QStringLiteral("vod_name"), put(vodName)},       {QStringLiteral("vod_scroe"), put(vodScroe)},
            {QStringLiteral("vod_year"), put(vodYear)},       {QStringLiteral("id"), put(id)},
            {QStringLiteral("vod_continu"), put(vodContinu)}, {QStringLiteral("vod_douban_score"), put(vodDoubanScore)},
            {QStringLiteral("t_id"), put(tId)},               {QStringLiteral("vod_filmtime"), put(vodFilmtime)},
            {QStringLiteral("vod_actor"), put(vodActor)},     {QStringLiteral("vod_use_content"), put(vodUseContent)},
            {QStringLiteral("d_class"), put(dClass)},
            {QStringLiteral("vod_area"), put(vodArea)},       {QStringLiteral("is_end"), put(isEnd)},
            {QStringLiteral("tags"), tagArray},               {QStringLiteral("update_time"), put(updatedAt)}};
    putInt(o, "d_type", dType);
    return o;
}

QString CategoryVideo::toString() const {
    QStringList tagTexts;
    for (const auto& t : tags) tagTexts << t.value_or(QStringLiteral("null"));
    return Describe("CategoryVideo").f("vodId", vodId).f("cName", cName).f("cfName", cfName).f("cPic", cPic)
        .f("parentId", parentId).f("vodPic", vodPic).f("vodName", vodName).f("vodScroe", vodScroe)
        .f("vodYear", vodYear).f("id", id).f("vodContinu", vodContinu).f("vodDoubanScore", vodDoubanScore)
        .f("tId", tId).f("vodFilmtime", vodFilmtime).f("vodActor", vodActor).f("vodUseContent", vodUseContent)
        .f("dClass", dClass).f("dType", dType).f("vodArea", vodArea).f("isEnd", isEnd).f("tags", tagTexts)
        .f("updatedAt", updatedAt).str();
}

QString CategoryVideo::brief() const {
    if (vodContinu && !vodContinu->isEmpty()) return *vodContinu;
    return vodScroe.value_or(QString());
}

QString CategoryVideo::tagsStr() const {
    QStringList present;
    for (const auto& t : tags)
        if (t) present << *t;
    return present.join(QLatin1Char(','));
}

std::optional<QDate> CategoryVideo::updatedDate() const {
    if (!updatedAt) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*updatedAt).date();
}

CategorySession CategorySession::fromJson(const QJsonObject& j) {
    return {text(j, "pid"),      text(j, "tag"),    text(j, "type"),
            text(j, "type_pic"), text(j, "parent_id"), text(j, "p_type"),
            text(j, "show_pid"), objects<CategoryVideo>(j, "list"), text(j, "show_id")};
}

QJsonObject CategorySession::toJson() const {
    return {{QStringLiteral("pid"), put(pid)},           {QStringLiteral("tag"), put(tag)},
            {QStringLiteral("type"), put(type)},         {QStringLiteral("type_pic"), put(typePic)},
            {QStringLiteral("parent_id"), put(parentId)}, {QStringLiteral("p_type"), put(pType)},
            {QStringLiteral("show_pid"), put(showPid)},  {QStringLiteral("list"), putList(list)},
            {QStringLiteral("show_id"), put(showId)}};
}

QString CategorySession::toString() const {
    return Describe("CategorySession").f("pid", pid).f("tag", tag).f("type", type).f("typePic", typePic)
        .f("parentId", parentId).f("pType", pType).f("showPid", showPid).f("list", list).f("showId", showId).str();
}

CategoryTime CategoryTime::fromJson(const QJsonObject& j) {
    return {epochSeconds(j.value(QLatin1String("start"))), epochSeconds(j.value(QLatin1String("end")))};
}

QJsonObject CategoryTime::toJson() const {
    QJsonObject o;
    if (start) o.insert(QStringLiteral("start"), QString::number(*start));
    if (end) o.insert(QStringLiteral("end"), QString::number(*end));
    return o;
}

QString CategoryTime::toString() const { return Describe("CategoryTime").f("start", start).f("end", end).str(); }

Category Category::fromJson(const QJsonObject& j) {
    Category c;
    c.banner = objects<CategoryBanner>(j, "banner");
    c.list = objects<CategorySession>(j, "list");
    const QJsonValue time = j.value(QLatin1String("time"));
    if (time.isObject()) c.time = CategoryTime::fromJson(time.toObject());
    return c;
}

QJsonObject Category::toJson() const {
    return {{QStringLiteral("banner"), putList(banner)},
            {QStringLiteral("list"), putList(list)},
            {QStringLiteral("time"), time ? QJsonValue(time->toJson()) : QJsonValue(QJsonValue::Null)}};
}

QString Category::toString() const {
    return Describe("Category").f("banner", banner).f("list", list).f("time", time).str();
}

size_t qHash(const CategoryBanner& v, size_t seed) {
    return qHashMulti(seed, v.pid.value_or(-1), v.title.value_or(QString()), v.slidePic.value_or(QString()),
                      v.vodId.value_or(-1), v.type.value_or(-1), v.webUrl.value_or(QString()));
}
size_t qHash(const CategoryVideo& v, size_t seed) {
    return qHashMulti(seed, v.vodId.value_or(QString()), v.vodName.value_or(QString()), v.vodPic.value_or(QString()),
                      v.updatedAt.value_or(0));
}
size_t qHash(const CategorySession& v, size_t seed) {
    return qHashMulti(seed, v.pid.value_or(QString()), v.type.value_or(QString()), qHashRange(v.list.begin(), v.list.end()));
}
size_t qHash(const Category& v, size_t seed) {
    return qHashMulti(seed, qHashRange(v.banner.begin(), v.banner.end()), qHashRange(v.list.begin(), v.list.end()));
}

} // namespace velmoro
