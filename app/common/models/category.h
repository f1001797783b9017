/*
 * Declares the records of a channel page as plain values: a page holds banners and sessions, and a
 * session holds videos. A missing value stays an empty optional, which leaves the choice of a
 * fallback to the caller or to helpers such as title() and poster(). Records come from JSON by
 * fromJson, go back by toJson and compare by value.
 */
#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velmoro {

// Channel-page records. The catalogue sends loosely typed values, so every field is read
// leniently: texts take any value's text form (empty means absent), ints go through ParseUtils.
struct CategoryBanner {
    std::optional<int> pid;
    std::optional<QString> title;
    std::optional<QString> content;
    std::optional<QString> slidePic;
    std::optional<int> vodId;
    std::optional<int> type;
    std::optional<QString> webUrl;

    static CategoryBanner fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    // Compares every member, so one added later counts at once. A member used in qHash must stay
    // part of this comparison, or equal records could hash differently.
    bool operator==(const CategoryBanner&) const = default;
};

struct CategoryVideo {
    std::optional<QString> vodId, cName, cfName, cPic, parentId, vodPic, vodName, vodScroe, vodYear, id, vodContinu,
        vodDoubanScore, tId, vodFilmtime, vodActor, vodUseContent, dClass;
    std::optional<int> dType;
    std::optional<QString> vodArea;
    std::optional<bool> isEnd;
    // An entry can itself be none, so code that walks the list must test each one, as tagsStr
    // does.
    QList<std::optional<QString>> tags;
    std::optional<qint64> updatedAt; // seconds since the epoch

    static CategoryVideo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CategoryVideo&) const = default;

    // The update note, else the score, else "".
    QString brief() const;
    QString tagsStr() const;
    // Falls back only when vodName is none. A name that is present but empty is returned as it is,
    // unlike the empty note in brief().
    QString title() const { return vodName.value_or(cName.value_or(QString())); }
    QString poster() const { return vodPic.value_or(cPic.value_or(QString())); }
    std::optional<QDate> updatedDate() const;
};

struct CategorySession {
    std::optional<QString> pid, tag, type, typePic, parentId, pType, showPid;
    QList<CategoryVideo> list;
    std::optional<QString> showId;

    static CategorySession fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CategorySession&) const = default;
};

// Either end can be none without the other, so code that uses the span must test both.
struct CategoryTime {
    std::optional<qint64> start;
    std::optional<qint64> end;

    static CategoryTime fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CategoryTime&) const = default;
};

struct Category {
    QList<CategoryBanner> banner;
    QList<CategorySession> list;
    std::optional<CategoryTime> time;

    static Category fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Category&) const = default;
};

// These stay in the namespace of the records so that Qt's containers and qHashRange find them by
// argument-dependent lookup.
size_t qHash(const CategoryBanner& v, size_t seed = 0);
size_t qHash(const CategoryVideo& v, size_t seed = 0);
size_t qHash(const CategorySession& v, size_t seed = 0);
size_t qHash(const Category& v, size_t seed = 0);

} // namespace velmoro
