#include "common/models/user_config.h"

#include "common/models/vod_json.h"

#include <QHashFunctions>
#include <QJsonValue>

namespace velmoro {
namespace {
bool readFlag(const QJsonValue& v) {
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!vodjson::fitsInt64(d) || d != static_cast<double>(static_cast<qint64>(d))) return true; // not an integer: default
        return d == 1.0;
    }
    if (v.isString()) return v.toString() == QLatin1String("true") || v.toString() == QLatin1String("1");
    return true;
}
QString flagText(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
} // namespace

UserConfig UserConfig::fromJson(const QJsonObject& json) {
    return {readFlag(json.value(QLatin1String("auto_skip_intro_outro"))),
            readFlag(json.value(QLatin1String("auto_play_next")))};
}

QJsonObject UserConfig::toJson() const {
    return {{"auto_skip_intro_outro", flagText(autoSkip)}, {"auto_play_next", flagText(autoPlayNext)}};
}

QString UserConfig::toString() const {
    return QStringLiteral("UserConfig(autoSkip: %1, autoPlayNext: %2)")
        .arg(autoSkip ? "true" : "false", autoPlayNext ? "true" : "false");
}

size_t qHash(const UserConfig& c, size_t seed) { return qHashMulti(seed, c.autoSkip, c.autoPlayNext); }

} // namespace velmoro
