#pragma once

#include "common/models/video.h"

#include <QList>

namespace velmoro {

// The kinds of collections, in tab order; the value is the service's `t_id`.
enum class CollectType { movie = 1, tv = 2, variety = 3, animation = 4, playlet = 64 };

namespace CollectTypes {
const QList<CollectType>& all();
// Tab label (a translation key).
QString labelKey(CollectType type);
// The kind whose number reads as this decimal text; none for anything else.
std::optional<CollectType> fromText(const QString& text);
} // namespace CollectTypes

// One collected video ("/UserCollect/newIndex" list element).
struct CollectionList {
    std::optional<qint64> id; // the collection record, used to delete it
    std::optional<qint64> vodId;
    std::optional<qint64> addtime;
    std::optional<QString> vodPic, vodName;
    std::optional<qint64> vodTotal;
    std::optional<QString> vodScroe;
    std::optional<qint64> vodContinu, dType;
    std::optional<QString> newContinue;
    std::optional<qint64> tId;
    std::optional<bool> isEnd;

    static CollectionList fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CollectionList&) const = default;
};

// The answer of "/UserCollect/newIndex".
struct Collection {
    std::optional<qint64> total, totalPage;
    QList<CollectionList> list;
    std::optional<qint64> page, pageSize;

    static Collection fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Collection&) const = default;
};

VELMORO_RECORD_HASH(CollectionList)
VELMORO_RECORD_HASH(Collection)

} // namespace velmoro
