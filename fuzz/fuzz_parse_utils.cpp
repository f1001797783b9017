// Lenient parsing (ParseUtils). First byte 0-127: the rest is a JSON value (wrapped in a list,
// so that scalars count) read every lenient way; 128-255: the rest is a link for parseHttpUrl.
#include "fuzz_support.h"

#include "common/utils/parse_utils.h"

#include <QJsonArray>

#include <cmath>

using namespace velmoro;

namespace {

void values(const QByteArray& text) {
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text + ']');
    if (!doc.isArray()) return;
    for (const QJsonValue& v : doc.array()) {
        const qint64 n = ParseUtils::parseInt(v);
        const double d = ParseUtils::parseDouble(v);
        const QString s = ParseUtils::parseString(v, QStringLiteral("fallback"));
        if (v.isString() && s != v.toString()) fuzz::fail("parseString keeps text", v.toString(), s);
        if (v.isNull() && s != QLatin1String("fallback")) fuzz::fail("parseString null gives the fallback", s, {});
        // A value and its text form read the same: numbers may arrive either way.
        const QJsonValue asText(s);
        if (v.isDouble() || v.isBool()) {
            if (ParseUtils::parseInt(asText) != n)
                fuzz::fail("parseInt of the text form", fuzz::show(v),
                           QStringLiteral("%1 vs %2 from \"%3\"").arg(n).arg(ParseUtils::parseInt(asText)).arg(s));
        }
        if (v.isDouble() && std::isfinite(d)) {
            const double again = ParseUtils::parseDouble(asText);
            if (again != d)
                fuzz::fail("parseDouble of the text form", fuzz::show(v),
                           QStringLiteral("%1 from \"%2\"").arg(again, 0, 'g', 17).arg(s));
        }
        // A number that is a whole integer reads as that integer.
        if (v.isDouble() && d == std::trunc(d) && std::fabs(d) < 9.0e15 && n != static_cast<qint64>(d))
            fuzz::fail("parseInt of a whole number", fuzz::show(v), QString::number(n));
    }
}

void link(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    const std::optional<QString> url = ParseUtils::parseHttpUrl(text);
    if (!url) return;
    // A normalised link is normalised already.
    const std::optional<QString> again = ParseUtils::parseHttpUrl(*url);
    if (!again) fuzz::fail("parseHttpUrl of its own result", *url, QStringLiteral("none"));
    if (*again != *url) fuzz::fail("parseHttpUrl of its own result", *url, *again);
    if (!url->startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !url->startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        fuzz::fail("parseHttpUrl gives an http(s) link", text, *url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietQt();
    if (size < 1) return 0;
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    if (data[0] < 128)
        values(rest);
    else
        link(rest);
    return 0;
}
