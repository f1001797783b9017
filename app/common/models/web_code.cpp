/*
 * Turns a channel's address rules into WebCode records, with codecs that drop a bad value instead
 * of throwing, so one unusable domain leaves the rest of the list readable.
 */
#include "common/models/web_code.h"

#include "common/models/channel.h"
#include "common/models/record_table.h"

namespace velmoro {
namespace {
using namespace vodjson;

// Text that parse::httpUrl refuses, or a value that is not text, gives none; write puts none out
// as null.
struct Link {
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isString() ? parse::httpUrl(v.toString()) : std::nullopt;
    }
    static QJsonValue write(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
};

struct NonEmptyText {
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isString() && !v.toString().isEmpty() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    static QJsonValue write(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
};

constexpr auto kWebCode = VELMORO_TABLE_WITH(WebCode, Strict,
    VELMORO_FIELD(domain, "domain", Link{}),
    VELMORO_FIELD(codeRules, "codeRules", NonEmptyText{}));
} // namespace

VELMORO_RECORD_FROM_TABLE(WebCode, kWebCode)

QList<WebCode> WebCode::listFromJson(const QList<QJsonObject>& rules) {
    QList<WebCode> codes;
    // A rule that lost its domain stays in the list, so codes and rules match by index.
    for (const QJsonObject& rule : rules) codes.append(fromJson(rule));
    return codes;
}

} // namespace velmoro
