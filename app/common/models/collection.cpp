/*
 * Maps the collection list and its paging numbers to and from JSON through two tables, and holds
 * the lookups for the kinds of collection. The page's toString is written by hand and prints each
 * video through that record's own toString. The kind lookups share the list that all() gives, so a
 * kind missing there cannot be found from its text.
 */
#include "common/models/collection.h"

#include "common/models/record_table.h"

namespace velmoro {
namespace {
using namespace vodjson;

constexpr auto kCollectionList = VELMORO_TABLE(CollectionList,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(vodId, "vod_id"),
    VELMORO_FIELD(addtime, "addtime"),
    VELMORO_FIELD(vodPic, "vod_pic"),
    VELMORO_FIELD(vodName, "vod_name"),
    VELMORO_FIELD(vodTotal, "vod_total"),
    VELMORO_FIELD(vodScroe, "vod_scroe"),
    VELMORO_FIELD(vodContinu, "vod_continu"),
    VELMORO_FIELD(dType, "d_type"),
    VELMORO_FIELD(newContinue, "new_continue"),
    VELMORO_FIELD(tId, "t_id"),
    VELMORO_FIELD(isEnd, "is_end"));

constexpr auto kCollection = VELMORO_TABLE(Collection,
    VELMORO_FIELD(total, "total"),
    VELMORO_FIELD(totalPage, "total_page"),
    VELMORO_FIELD(list, "list"),
    VELMORO_FIELD(page, "page"),
    VELMORO_FIELD(pageSize, "page_size"));

// Prints an absent number as "null", so it differs from a real 0.
QString shown(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
} // namespace

VELMORO_RECORD_FROM_TABLE(CollectionList, kCollectionList)

Collection Collection::fromJson(const QJsonObject& json) { return kCollection.read(json); }
QJsonObject Collection::toJson() const { return kCollection.write(*this); }

// This record's printed form has no blank after its commas.
QString Collection::toString() const {
    QStringList items;
    for (const CollectionList& item : list) items << item.toString();
    // All five texts go into one arg call. Chained calls could replace a "%1" that happens to
    // stand in a video's name.
    return QStringLiteral("Collection(total: %1,totalPage: %2,list: [%3],page: %4,pageSize: %5)")
        .arg(shown(total), shown(totalPage), items.join(QStringLiteral(", ")), shown(page), shown(pageSize));
}

namespace CollectTypes {
const QList<CollectType>& all() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<CollectType> kinds{CollectType::movie, CollectType::tv, CollectType::variety,
                                          CollectType::animation, CollectType::playlet};
    return kinds;
}

QString labelKey(CollectType type) {
    switch (type) {
    case CollectType::movie: return QStringLiteral("电影");
    case CollectType::tv: return QStringLiteral("电视剧");
    case CollectType::variety: return QStringLiteral("综艺");
    case CollectType::animation: return QStringLiteral("动漫");
    case CollectType::playlet: return QStringLiteral("短剧");
    }
    // Reached only by a value outside the listed kinds, such as one cast from an int. It gives an
    // empty key.
    return {};
}

std::optional<CollectType> fromText(const QString& text) {
    for (CollectType type : all())
        if (text == QString::number(static_cast<int>(type))) return type;
    return std::nullopt;
}
} // namespace CollectTypes

} // namespace velmoro
