#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace velmoro {

// A side-bar entry. One record for the three kinds the server sends, told apart by `kind`;
// the game fields are empty on a plain channel.
struct Channel {
    enum class Kind { Plain, Game, OneGame };
    static constexpr int kShortDramaPid = 16;

    Kind kind = Kind::Plain;
    std::optional<int> pid;
    std::optional<int> tId;
    std::optional<int> isShowKenny;
    std::optional<QString> name;
    std::optional<QString> type;
    // Game channel: the link and the guide picture, both http(s) or absent.
    std::optional<QString> extra;
    std::optional<QString> oneGuidePic;
    // One-game channel: the objects of extra.webCodeRules.
    QList<QJsonObject> webCodes;

    static Channel fromJson(const QJsonObject& json);
    static QList<Channel> listFromJson(const QJsonArray& list);
    QJsonObject toJson() const;
    Channel copyWith(std::optional<QString> newName) const;
    QString toString() const;
    bool operator==(const Channel&) const = default;

    bool isGame() const { return kind == Kind::Game; }
    bool isOneGame() const { return kind == Kind::OneGame; }
    bool isShortDrama() const { return kind == Kind::Plain && pid == kShortDramaPid; }
};

size_t qHash(const Channel& channel, size_t seed = 0);

// A short-drama sub-channel.
struct MicroChannel {
    int type = 0;
    QString name;
    std::optional<QString> displayButtonText;

    // Strict on `channel_name`: nullopt when it is missing or not a string.
    static std::optional<MicroChannel> fromJson(const QJsonObject& json);
    static QList<MicroChannel> listFromJson(const QJsonArray& list);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const MicroChannel&) const = default;
};

size_t qHash(const MicroChannel& channel, size_t seed = 0);

// Hot-search entry of the tool bar.
struct SearchHot {
    std::optional<QString> id;
    std::optional<QString> vodKeyword;
    std::optional<QString> orderNum;
    std::optional<QString> vodShow;

    static SearchHot fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SearchHot&) const = default;
};

namespace parse {
// Lenient readers shared by these records.
int toInt(const QJsonValue& value);
std::optional<QString> httpUrl(const QString& text);
} // namespace parse

} // namespace velmoro

Q_DECLARE_METATYPE(velmoro::Channel)
Q_DECLARE_METATYPE(velmoro::MicroChannel)
