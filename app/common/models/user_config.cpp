#include "common/models/user_config.h"

#include "common/models/record_table.h"

#include <QHashFunctions>
#include <QJsonValue>

namespace velmoro {
namespace {
using namespace vodjson;

// A preference flag: a boolean, an integer (1 is on) or a text ("true" and "1" are on); any other
// value, a fraction too, is the default, on. Written as the text "1" or "0".
struct Flag {
    static void read(const QJsonObject& o, const char* k, bool& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isBool()) out = v.toBool();
        else if (v.isDouble()) out = !isInteger(v) || v.toDouble() == 1.0;
        else if (v.isString()) out = v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
        else out = true;
    }
    static QJsonValue write(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
};

constexpr auto kUserConfig = VELMORO_TABLE_WITH(UserConfig, Flag,
    VELMORO_FIELD(autoSkip, "auto_skip_intro_outro"),
    VELMORO_FIELD(autoPlayNext, "auto_play_next"));
} // namespace

VELMORO_RECORD_FROM_TABLE(UserConfig, kUserConfig)

size_t qHash(const UserConfig& c, size_t seed) { return qHashMulti(seed, c.autoSkip, c.autoPlayNext); }

} // namespace velmoro
