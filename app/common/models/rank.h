#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velmoro {

// One entry of a ranking. Read leniently: ints and the score may come as text, empty texts
// are absent, and a release date that does not parse is none.
struct RankItem {
    int vodId = 0;
    int tId = 0;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QDate> vodYear;
    std::optional<QString> vodContinue; // "vod_continue", else the older "vod_continu"
    std::optional<QString> vodDirector;
    std::optional<QString> vodActor;
    double score = 0;
    QString vodPic;
    std::optional<QString> previewPic;
    std::optional<QString> previewUrl; // the preview clip

    static RankItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const RankItem&) const = default;
};

// A page of a ranking ("/Discover/GetList").
struct RankPagination {
    int cateId = 0;
    QString name;
    QString backgroundUrl;
    QList<RankItem> list;
    int total = 0;
    int page = 0;
    int pageSize = 0;
    bool hasMore = false; // sub-rankings exist

    static RankPagination fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const RankPagination&) const = default;
};

// A related ranking; the name is required (DecodeError without it).
struct SubRankItem {
    int cateId = 0;
    QString name;

    static SubRankItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SubRankItem&) const = default;
};

// A page of related rankings ("/Discover/GetSubCateList"); the name is required.
struct SubRankPagination {
    int cateId = 0;
    QString name;
    QList<SubRankItem> list;
    int total = 0;
    int page = 0;
    int pageSize = 0;

    static SubRankPagination fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SubRankPagination&) const = default;
};

// A date in the text forms the catalogue uses ("2023-05-01", "2023-05-01 20:00:00",
// "2023-05-01T20:00:00Z", "20230501"); none for anything else, a bare year included.
std::optional<QDate> parseRankDate(const QString& text);

size_t qHash(const RankItem& v, size_t seed = 0);
size_t qHash(const RankPagination& v, size_t seed = 0);
size_t qHash(const SubRankItem& v, size_t seed = 0);
size_t qHash(const SubRankPagination& v, size_t seed = 0);

} // namespace velmoro
