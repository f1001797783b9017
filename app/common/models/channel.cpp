/*
 * Reads and writes side-bar channels, short-drama sub-channels and hot-search entries through
 * constant tables of members and keys. A channel is read in two passes: the common members first,
 * then, once its type text has settled the kind, the members that only this kind has. Writing and
 * printing repeat the two passes from the stored kind. The parse helpers at the top do the lenient
 * conversion for the readers and report failure as 0 or none, so one bad value does not spoil a
 * record.
 */
#include "common/models/channel.h"

#include "common/models/record_table.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <limits>

namespace velmoro {
namespace parse {

// Reads a whole number from a JSON number or text and gives 0 for anything else, so callers cannot
// tell a real 0 from a failure.
int toInt(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Tested before the cast, which is undefined for a double outside int. Written as a
        // negation so that NaN, which fails every comparison, also gives 0.
        if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())) return 0;
        // Only whole values pass: 3.0 gives 3, while 3.5 gives 0 and is not rounded.
        return d == static_cast<double>(static_cast<int>(d)) ? static_cast<int>(d) : 0;
    }
    QString text;
    if (value.isString()) text = value.toString();
    else if (value.isBool()) text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else return 0;
    bool ok = false;
    // Blanks around the digits are allowed, so " 12 " gives 12. Text with anything else in it,
    // such as "12.5", gives 0.
    const int parsed = text.trimmed().toInt(&ok);
    return ok ? parsed : 0;
}

std::optional<QString> httpUrl(const QString& raw) {
    QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression space(QStringLiteral("\\s"));
    // Blanks inside the address are encoded before the strict parse below, which would otherwise
    // refuse them.
    text.replace(space, QStringLiteral("%20"));
    // Another scheme stays another scheme: never turned into a web link.
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (otherScheme.match(text).hasMatch() && !text.startsWith(QLatin1String("http://")) &&
        !text.startsWith(QLatin1String("https://")))
        return std::nullopt;
    // An address that starts with two slashes lacks only the scheme name, so it gets "https:". A
    // bare "host/a" gets the slashes as well.
    if (text.startsWith(QLatin1String("//"))) text.prepend(QStringLiteral("https:"));
    else if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    // The host test catches a bare path: "/a" has become an https address with nothing between its
    // slashes, and gives none.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    // The edited text is returned, not the parsed URL written out again, so Qt's own normalising
    // does not alter it.
    return text;
}

} // namespace parse

namespace {
using namespace vodjson;

// Side-bar values: ints other than zero and texts that are not empty, else none; none is left
// out when written.
struct Lenient {
    // Zero stands for none because toInt also gives 0 on failure. A pid sent as 0 therefore reads
    // as absent.
    static void read(const QJsonObject& o, const char* k, std::optional<int>& out) {
        const int v = parse::toInt(o.value(QLatin1String(k)));
        out = v == 0 ? std::nullopt : std::optional<int>(v);
    }
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isString() && !v.toString().isEmpty() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    template <class T> static QJsonValue write(const std::optional<T>& v) {
        return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Undefined);
    }
};

// An http(s) address, else none.
struct WebLink : Lenient {
    // This read hides both inherited ones, so the reader serves text members only. Writing is
    // still inherited from Lenient.
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isString() ? parse::httpUrl(v.toString()) : std::nullopt;
    }
};

// The objects of the member's "webCodeRules"; shown by their count.
struct WebCodeRules {
    static void read(const QJsonObject& o, const char* k, QList<QJsonObject>& out) {
        out.clear();
        // A member of the wrong type needs no test: toObject and toArray give empty results for
        // it, and the list stays empty.
        const QJsonValue rules = o.value(QLatin1String(k)).toObject().value(QLatin1String("webCodeRules"));
        for (const QJsonValue& rule : rules.toArray())
            if (rule.isObject()) out.append(rule.toObject());
    }
    static QJsonValue write(const QList<QJsonObject>& v) {
        QJsonArray rules;
        for (const QJsonObject& rule : v) rules.append(rule);
        // The wrapping object is written even for an empty list, so the shape stays the one that
        // read expects.
        return QJsonObject{{QLatin1String("webCodeRules"), rules}};
    }
    static QString show(const QList<QJsonObject>& v) { return QString::number(v.size()); }
};

// The member's "micro_type", as an int.
struct MicroType {
    static void read(const QJsonObject& o, const char* k, int& out) {
        // A missing object or number gives 0, since the member is a plain int with no state for
        // none.
        out = parse::toInt(o.value(QLatin1String(k)).toObject().value(QLatin1String("micro_type")));
    }
    static QJsonValue write(int v) { return QJsonObject{{QLatin1String("micro_type"), v}}; }
};

// Text as it is, a number in its shortest form; anything else none.
struct TextOrNumber : Lenient {
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        // Empty text is kept here, whereas Lenient turns it into none.
        if (v.isString()) out = v.toString();
        else if (v.isDouble()) out = QString::number(v.toDouble());
        else out.reset();
    }
};

constexpr auto kChannel = VELMORO_TABLE_WITH(Channel, Lenient,
    VELMORO_FIELD(pid, "pid"),
    VELMORO_FIELD(tId, "t_id"),
    VELMORO_FIELD(isShowKenny, "is_show_kenny"),
    VELMORO_FIELD(name, "name"),
    VELMORO_FIELD(type, "type"));
// What a game channel has besides.
constexpr auto kGameChannel = VELMORO_TABLE_WITH(Channel, WebLink,
    VELMORO_FIELD(extra, "extra"),
    VELMORO_FIELD(oneGuidePic, "one_guide_pic"));
// Uses the same "extra" key as a game channel, but expects an object where that one expects a
// link. The kind must therefore be known before either table is applied.
constexpr auto kOneGameChannel = VELMORO_TABLE_WITH(Channel, WebCodeRules, VELMORO_FIELD(webCodes, "extra"));

// Calls f with the table of what the kind has besides, if anything.
template <class F> void withKindFields(Channel::Kind kind, F&& f) {
    if (kind == Channel::Kind::Game) f(kGameChannel);
    else if (kind == Channel::Kind::OneGame) f(kOneGameChannel);
}

constexpr auto kMicroChannel = VELMORO_TABLE_WITH(MicroChannel, Lenient,
    VELMORO_FIELD(type, "related_types", MicroType{}),
    VELMORO_FIELD(name, "channel_name", required),
    VELMORO_FIELD(displayButtonText, "jump_button_text"));

constexpr auto kSearchHot = VELMORO_TABLE_WITH(SearchHot, TextOrNumber,
    VELMORO_FIELD(id, "id"),
    VELMORO_FIELD(vodKeyword, "vod_keyword"),
    VELMORO_FIELD(orderNum, "order_num"),
    VELMORO_FIELD(vodShow, "vod_show"));
} // namespace

Channel Channel::fromJson(const QJsonObject& json) {
    Channel c = kChannel.read(json);
    // The match is exact, and a type that is none equals neither text. Every other type leaves the
    // channel plain.
    if (c.type == QLatin1String("game")) c.kind = Kind::Game;
    else if (c.type == QLatin1String("oneGame")) c.kind = Kind::OneGame;
    withKindFields(c.kind, [&](const auto& fields) { fields.readInto(json, c); });
    return c;
}

QList<Channel> Channel::listFromJson(const QJsonArray& list) {
    QList<Channel> out;
    // Entries that are not objects are skipped, because toObject would turn them into empty
    // channels.
    for (const QJsonValue& v : list)
        if (v.isObject()) out.append(fromJson(v.toObject()));
    return out;
}

QJsonObject Channel::toJson() const {
    QJsonObject json = kChannel.write(*this);
    withKindFields(kind, [&](const auto& fields) { fields.writeInto(json, *this); });
    return json;
}

// None keeps the current name, so this cannot clear one.
Channel Channel::copyWith(std::optional<QString> newName) const {
    Channel c = *this;
    if (newName) c.name = newName;
    return c;
}

QString Channel::toString() const {
    Describe d(kind == Kind::Game ? "GameChannel" : kind == Kind::OneGame ? "OneGameChannel" : "Channel");
    kChannel.describeInto(d, *this);
    withKindFields(kind, [&](const auto& fields) { fields.describeInto(d, *this); });
    return d.str();
}

// Leaves out some members, webCodes among them. Channels that differ only there collide but still
// compare unequal.
size_t qHash(const Channel& c, size_t seed) {
    return qHashMulti(seed, static_cast<int>(c.kind), c.pid.value_or(0), c.name.value_or(QString()),
                      c.type.value_or(QString()), c.extra.value_or(QString()));
}

std::optional<MicroChannel> MicroChannel::fromJson(const QJsonObject& json) { return kMicroChannel.readOrNone(json); }

QList<MicroChannel> MicroChannel::listFromJson(const QJsonArray& list) {
    QList<MicroChannel> out;
    // No type test is needed: an entry that is not an object becomes an empty one, lacks the
    // required channel_name and is dropped.
    for (const QJsonValue& v : list)
        if (auto m = fromJson(v.toObject())) out.append(*m);
    return out;
}

VELMORO_RECORD_PRINTED_FROM_TABLE(MicroChannel, kMicroChannel)

size_t qHash(const MicroChannel& c, size_t seed) { return qHashMulti(seed, c.type, c.name); }

VELMORO_RECORD_FROM_TABLE(SearchHot, kSearchHot)

} // namespace velmoro
