#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmoro {

// Lenient reading of loosely typed server values: numbers may arrive as texts and the other
// way round. Never throws; what cannot be read gives 0 / the fallback / none.
class ParseUtils {
public:
    // An integer as is; a text as a decimal integer ("12.5" gives 0); anything else through its text form.
    static qint64 parseInt(const QJsonValue& value);
    // Any number as floating point; a text parsed as a floating-point number; anything else 0.
    static double parseDouble(const QJsonValue& value);
    // Text unchanged; a whole number as its decimal text (QJsonValue cannot tell 3.0 from 3,
    // so both give "3"); other numbers in their shortest form; null/undefined give `fallback`.
    static QString parseString(const QJsonValue& value, const QString& fallback = QString());
    // A normalised http(s) link: trimmed, whitespace as %20, "https:" before "//", "https://" when
    // no scheme; none unless it parses with an http(s) scheme and a host.
    static std::optional<QString> parseHttpUrl(const QString& text);
};

// An optional text counts as not empty when it is present and has at least one character.
inline bool isNotEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace velmoro
