#include "common/models/discover.h"

#include "common/models/vod_json.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace velmoro {
namespace {
using namespace vodjson;

int requiredInt(const QJsonObject& o, const char* key) {
    const auto v = integer(o, key);
    if (!v) fail(key, "present");
    return static_cast<int>(*v);
}
} // namespace

DiscoverRank DiscoverRank::fromJson(const QJsonObject& json) {
    return {requiredInt(json, "vod_id"), requiredInt(json, "t_id"), text(json, "name").value_or(QString()),
            text(json, "vod_pic").value_or(QString())};
}

QJsonObject DiscoverRank::toJson() const {
    return {{QStringLiteral("vodId"), vodId}, {QStringLiteral("tId"), tId},
            {QStringLiteral("vodName"), vodName}, {QStringLiteral("vodPic"), vodPic}};
}

QString DiscoverRank::toString() const {
    return Describe("DiscoverRank").f("vodId", vodId).f("tId", tId).f("vodName", vodName).f("vodPic", vodPic).str();
}

DiscoverItem DiscoverItem::fromJson(const QJsonObject& json) {
    return {requiredInt(json, "cate_id"), text(json, "name").value_or(QString()),
            text(json, "pic").value_or(QString()), list<DiscoverRank>(json, "list_vod")};
}

QJsonObject DiscoverItem::toJson() const {
    return {{QStringLiteral("cateId"), cateId}, {QStringLiteral("name"), name},
            {QStringLiteral("backgroundUrl"), backgroundUrl}, {QStringLiteral("ranks"), putList(ranks)}};
}

QString DiscoverItem::toString() const {
    return Describe("DiscoverItem").f("cateId", cateId).f("name", name).f("backgroundUrl", backgroundUrl).f("ranks", ranks).str();
}

DiscoverSection DiscoverSection::fromJson(const QJsonObject& json) {
    const auto name = text(json, "name");
    if (!name) fail("name", "present");
    return {*name, vodjson::list<DiscoverItem>(json, "list")};
}

QJsonObject DiscoverSection::toJson() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("list"), putList(list)}};
}

QString DiscoverSection::toString() const { return Describe("DiscoverSection").f("name", name).f("list", list).str(); }

Discover Discover::fromJson(const QJsonObject& json) {
    return {list<DiscoverSection>(json, "section"), list<DiscoverSection>(json, "rank")};
}

QJsonObject Discover::toJson() const {
    return {{QStringLiteral("section"), putList(section)}, {QStringLiteral("rank"), putList(rank)}};
}

QString Discover::toString() const { return Describe("Discover").f("section", section).f("rank", rank).str(); }

size_t qHash(const DiscoverRank& v, size_t seed) { return qHashMulti(seed, v.vodId, v.tId, v.vodName, v.vodPic); }
size_t qHash(const DiscoverItem& v, size_t seed) {
    return qHashMulti(seed, v.cateId, v.name, v.backgroundUrl, qHashRange(v.ranks.begin(), v.ranks.end()));
}
size_t qHash(const DiscoverSection& v, size_t seed) {
    return qHashMulti(seed, v.name, qHashRange(v.list.begin(), v.list.end()));
}
size_t qHash(const Discover& v, size_t seed) {
    return qHashMulti(seed, qHashRange(v.section.begin(), v.section.end()), qHashRange(v.rank.begin(), v.rank.end()));
}

} // namespace velmoro
