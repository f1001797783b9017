#include "common/models/channel.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <limits>

namespace velmoro {
namespace parse {

int toInt(const QJsonValue& value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())) return 0;
        return d == static_cast<double>(static_cast<int>(d)) ? static_cast<int>(d) : 0;
    }
    QString text;
    if (value.isString()) text = value.toString();
    else if (value.isBool()) text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else return 0;
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    return ok ? parsed : 0;
}

std::optional<QString> httpUrl(const QString& raw) {
    QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression space(QStringLiteral("\\s"));
    text.replace(space, QStringLiteral("%20"));
    // Another scheme stays another scheme: never turned into a web link.
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (otherScheme.match(text).hasMatch() && !text.startsWith(QLatin1String("http://")) &&
        !text.startsWith(QLatin1String("https://")))
        return std::nullopt;
    if (text.startsWith(QLatin1String("//"))) text.prepend(QStringLiteral("https:"));
    else if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace parse

namespace {
std::optional<int> nonZero(const QJsonValue& value) {
    const int v = parse::toInt(value);
    return v == 0 ? std::nullopt : std::optional<int>(v);
}

std::optional<QString> nonEmptyString(const QJsonValue& value) {
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

std::optional<QString> urlField(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return parse::httpUrl(value.toString());
}

QString show(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString show(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
} // namespace

Channel Channel::fromJson(const QJsonObject& json) {
    Channel c;
    c.pid = nonZero(json.value(QLatin1String("pid")));
    c.tId = nonZero(json.value(QLatin1String("t_id")));
    c.isShowKenny = nonZero(json.value(QLatin1String("is_show_kenny")));
    c.name = nonEmptyString(json.value(QLatin1String("name")));
    c.type = nonEmptyString(json.value(QLatin1String("type")));
    if (c.type == QLatin1String("game")) {
        c.kind = Kind::Game;
        c.extra = urlField(json.value(QLatin1String("extra")));
        c.oneGuidePic = urlField(json.value(QLatin1String("one_guide_pic")));
    } else if (c.type == QLatin1String("oneGame")) {
        c.kind = Kind::OneGame;
        const QJsonValue rules = json.value(QLatin1String("extra")).toObject().value(QLatin1String("webCodeRules"));
        for (const QJsonValue& rule : rules.toArray())
            if (rule.isObject()) c.webCodes.append(rule.toObject());
    }
    return c;
}

QList<Channel> Channel::listFromJson(const QJsonArray& list) {
    QList<Channel> out;
    for (const QJsonValue& v : list)
        if (v.isObject()) out.append(fromJson(v.toObject()));
    return out;
}

QJsonObject Channel::toJson() const {
    QJsonObject json;
    if (pid) json.insert(QLatin1String("pid"), *pid);
    if (tId) json.insert(QLatin1String("t_id"), *tId);
    if (isShowKenny) json.insert(QLatin1String("is_show_kenny"), *isShowKenny);
    if (name) json.insert(QLatin1String("name"), *name);
    if (type) json.insert(QLatin1String("type"), *type);
    if (kind == Kind::Game) {
        if (extra) json.insert(QLatin1String("extra"), *extra);
        if (oneGuidePic) json.insert(QLatin1String("one_guide_pic"), *oneGuidePic);
    } else if (kind == Kind::OneGame) {
        QJsonArray rules;
        for (const QJsonObject& rule : webCodes) rules.append(rule);
        json.insert(QLatin1String("extra"), QJsonObject{{QLatin1String("webCodeRules"), rules}});
    }
    return json;
}

Channel Channel::copyWith(std::optional<QString> newName) const {
    Channel c = *this;
    if (newName) c.name = newName;
    return c;
}

QString Channel::toString() const {
    const char* cls = kind == Kind::Game ? "GameChannel" : kind == Kind::OneGame ? "OneGameChannel" : "Channel";
    QString text = QStringLiteral("%1(pid: %2, tId: %3, isShowKenny: %4, name: %5, type: %6")
                       .arg(QLatin1String(cls), show(pid), show(tId), show(isShowKenny), show(name), show(type));
    if (kind == Kind::Game) text += QStringLiteral(", extra: %1, oneGuidePic: %2").arg(show(extra), show(oneGuidePic));
    if (kind == Kind::OneGame) text += QStringLiteral(", webCodes: %1").arg(webCodes.size());
    return text + QLatin1Char(')');
}

size_t qHash(const Channel& c, size_t seed) {
    return qHashMulti(seed, static_cast<int>(c.kind), c.pid.value_or(0), c.name.value_or(QString()),
                      c.type.value_or(QString()), c.extra.value_or(QString()));
}

std::optional<MicroChannel> MicroChannel::fromJson(const QJsonObject& json) {
    const QJsonValue name = json.value(QLatin1String("channel_name"));
    if (!name.isString()) return std::nullopt;
    MicroChannel m;
    m.type = parse::toInt(json.value(QLatin1String("related_types")).toObject().value(QLatin1String("micro_type")));
    m.name = name.toString();
    m.displayButtonText = nonEmptyString(json.value(QLatin1String("jump_button_text")));
    return m;
}

QList<MicroChannel> MicroChannel::listFromJson(const QJsonArray& list) {
    QList<MicroChannel> out;
    for (const QJsonValue& v : list)
        if (auto m = fromJson(v.toObject())) out.append(*m);
    return out;
}

QJsonObject MicroChannel::toJson() const {
    QJsonObject json{{QLatin1String("related_types"), QJsonObject{{QLatin1String("micro_type"), type}}},
                     {QLatin1String("channel_name"), name}};
    if (displayButtonText) json.insert(QLatin1String("jump_button_text"), *displayButtonText);
    return json;
}

QString MicroChannel::toString() const {
    return QStringLiteral("MicroChannel(type: %1, name: %2, displayButtonText: %3)")
        .arg(QString::number(type), name, show(displayButtonText));
}

size_t qHash(const MicroChannel& c, size_t seed) { return qHashMulti(seed, c.type, c.name); }

SearchHot SearchHot::fromJson(const QJsonObject& json) {
    auto text = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = json.value(QLatin1String(key));
        if (v.isString()) return v.toString();
        if (v.isDouble()) return QString::number(v.toDouble());
        return std::nullopt;
    };
    return {text("id"), text("vod_keyword"), text("order_num"), text("vod_show")};
}

QJsonObject SearchHot::toJson() const {
    QJsonObject json;
    if (id) json.insert(QLatin1String("id"), *id);
    if (vodKeyword) json.insert(QLatin1String("vod_keyword"), *vodKeyword);
    if (orderNum) json.insert(QLatin1String("order_num"), *orderNum);
    if (vodShow) json.insert(QLatin1String("vod_show"), *vodShow);
    return json;
}

QString SearchHot::toString() const {
    return QStringLiteral("SearchHot(id: %1, vodKeyword: %2, orderNum: %3, vodShow: %4)")
        .arg(show(id), show(vodKeyword), show(orderNum), show(vodShow));
}

} // namespace velmoro
