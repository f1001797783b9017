#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmoro {

// One entry of a ranking.
struct DiscoverRank {
    int vodId = 0;
    int tId = 0;
    QString vodName;
    QString vodPic;

    static DiscoverRank fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const DiscoverRank&) const = default;
};

// One card of the board: a ranking category with its first entries.
struct DiscoverItem {
    int cateId = 0;
    QString name;
    QString backgroundUrl;
    QList<DiscoverRank> ranks;

    static DiscoverItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const DiscoverItem&) const = default;
};

// A titled module of cards.
struct DiscoverSection {
    QString name;
    QList<DiscoverItem> list;

    static DiscoverSection fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const DiscoverSection&) const = default;
};

// The discover board: themed modules, then ranking modules. Decoding is strict on the required
// keys (a DecodeError); missing lists are empty.
struct Discover {
    QList<DiscoverSection> section;
    QList<DiscoverSection> rank;

    static Discover fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Discover&) const = default;
};

size_t qHash(const DiscoverRank& v, size_t seed = 0);
size_t qHash(const DiscoverItem& v, size_t seed = 0);
size_t qHash(const DiscoverSection& v, size_t seed = 0);
size_t qHash(const Discover& v, size_t seed = 0);

} // namespace velmoro
