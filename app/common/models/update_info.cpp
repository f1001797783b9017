/*
 * Decodes the version answer into one offer per platform key and picks the one for the running
 * system. UpdateInfoResponse::fromJson decodes each entry separately through the UpdateInfo table,
 * so a failure stays within its entry. Lookups then go through updateInfoTypeKey.
 */
#include "common/models/update_info.h"

#include "common/models/record_table.h"

#include <QHash>

namespace velmoro {
namespace {
using namespace vodjson;

// A required text read as a URI.
struct UriText {
    static void read(const QJsonObject& o, const char* k, QUrl& out) {
        QString text;
        Required::read(o, k, text);
        // Only a missing or non-text member fails; the text's validity as a URL is not checked
        // here.
        out = QUrl(text);
    }
    static QJsonValue write(const QUrl& v) { return v.toString(); }
};

// Required is the default codec, so a new field that may be missing needs a codec of its own, or
// entries without it are dropped.
constexpr auto kUpdateInfo = VELMORO_TABLE_WITH(UpdateInfo, Required,
    VELMORO_FIELD(contents, "update_details"),
    VELMORO_FIELD(versionName, "versions_name"),
    VELMORO_FIELD(version, "versions"),
    VELMORO_FIELD(size, "size"),
    VELMORO_FIELD(downloadUrl, "download", UriText{}),
    VELMORO_FIELD(force, "is_update"));
} // namespace

QString updateInfoTypeKey(UpdateInfoType type) {
    switch (type) {
    case UpdateInfoType::mac: return QStringLiteral("mac");
    case UpdateInfoType::windows: return QStringLiteral("windows");
    case UpdateInfoType::linux_: return QStringLiteral("linux");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

VELMORO_RECORD_FROM_TABLE(UpdateInfo, kUpdateInfo)

size_t qHash(const UpdateInfo& i, size_t seed) {
    return qHashMulti(seed, i.contents, i.versionName, i.version, i.size, i.downloadUrl, i.force);
}

UpdateInfoResponse UpdateInfoResponse::fromJson(const QJsonObject& json) {
    UpdateInfoResponse response;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().isObject()) continue;
        try {
            // When fromJson throws, insert never runs, so no half-filled offer is kept.
            response.entries.insert(it.key(), UpdateInfo::fromJson(it.value().toObject()));
        } catch (const DecodeError&) {
            // One platform's broken entry does not hide the others.
        }
    }
    return response;
}

std::optional<UpdateInfo> UpdateInfoResponse::entry(UpdateInfoType type) const {
    const auto it = entries.constFind(updateInfoTypeKey(type));
    if (it == entries.cend()) return std::nullopt;
    return *it;
}

std::optional<UpdateInfo> UpdateInfoResponse::forThisPlatform() const {
#if defined(Q_OS_LINUX)
    if (std::optional<UpdateInfo> own = entry(UpdateInfoType::linux_)) return own;
#elif defined(Q_OS_WIN)
    if (std::optional<UpdateInfo> own = entry(UpdateInfoType::windows)) return own;
#endif
    // Used on other systems, and on Linux or Windows when their own entry is absent or was dropped
    // while decoding.
    return entry(UpdateInfoType::mac);
}

} // namespace velmoro
