/*
 * Turns loosely typed JSON values into integers, doubles and texts, and cleans up typed links.
 * Most conversions share one route: textForm renders the value as text, and the numeric readers
 * parse that text when the value is not already a suitable number. Failure is reported through the
 * return value, never by an exception.
 */
#include "common/utils/parse_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace velmoro {
namespace {
// QJsonValue keeps whole numbers as integers, even when written "3.0": those print as "3".
bool isIntegerNumber(const QJsonValue& value) {
    // Asks the variant type because QJsonValue reports the same Double type for whole and
    // fractional numbers; the integer path keeps all 64 bits, which a double could not.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (isIntegerNumber(value)) return QString::number(value.toInteger());
        const double d = value.toDouble();
        // Must come before number(), whose "nan" and "inf" have neither a point nor an exponent
        // and would get ".0" appended below.
        if (!std::isfinite(d)) return QString::fromLatin1(std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity");
        QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // An exponent form such as "1e+22" is complete as it is; adding ".0" behind it would make
        // it unreadable as a number.
        if (text.contains(QLatin1Char('e'))) return text;
        if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
        return text;
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

qint64 intFromText(const QString& text) {
    bool ok = false;
    // Text that is not wholly a decimal integer, or that overflows 64 bits, leaves ok false and
    // gives 0; " 42 " gives 42.
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? n : 0;
}
} // namespace

qint64 ParseUtils::parseInt(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) return 0;
    if (isIntegerNumber(value)) return value.toInteger();
    // Fractions come this way too: 12.5 becomes "12.5", which is no integer, so the result is 0
    // and not 12. A bool becomes "true" or "false" and also gives 0.
    return intFromText(textForm(value));
}

double ParseUtils::parseDouble(const QJsonValue& value) {
    if (value.isDouble()) return value.toDouble();
    if (value.isNull() || value.isUndefined()) return 0;
    bool ok = false;
    // Bools, arrays and objects have text forms that do not parse as numbers, so they end up as 0
    // without a case of their own.
    const double d = textForm(value).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QString ParseUtils::parseString(const QJsonValue& value, const QString& fallback) {
    if (value.isNull() || value.isUndefined()) return fallback;
    return textForm(value);
}

std::optional<QString> ParseUtils::parseHttpUrl(const QString& input) {
    QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QString escaped;
    escaped.reserve(text.size());
    // Inner whitespace is escaped before validation, because the strict parse below rejects raw
    // spaces: "host/a b" goes on as "host/a%20b".
    for (const QChar c : text) {
        if (c.isSpace())
            escaped += QStringLiteral("%20");
        else
            escaped += c;
    }
    // Another scheme ("ftp://...") is refused rather than buried under "https://".
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (otherScheme.match(escaped).hasMatch() && !escaped.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !escaped.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return std::nullopt;
    // A text starting with "//" already has its host marker and needs only the scheme; the full
    // prefix would double the slashes.
    if (escaped.startsWith(QLatin1String("//")))
        escaped.prepend(QStringLiteral("https:"));
    else if (!escaped.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
             !escaped.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        escaped.prepend(QStringLiteral("https://"));
    const QUrl url(escaped, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    // QUrl lower-cases the scheme, so "HTTP" passes here, while the returned text keeps the case
    // it was typed in.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return std::nullopt;
    // A link can parse well and still have no host, for instance when only a path follows the
    // scheme.
    if (url.host().isEmpty()) return std::nullopt;
    return escaped;
}

} // namespace velmoro
