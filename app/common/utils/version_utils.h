#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmoro {

// Dotted versions as the update check compares them: "1.2.3" counts as "1.2.3.0"; a suffix
// after "-" or "+" is ignored; anything else than three or four non-negative numbers is invalid.
class VersionUtils {
public:
    using Parts = std::array<qint64, 4>;
    static std::optional<Parts> parse(const QString& version);
    // 1 when a is greater, -1 when smaller, 0 when equal; none when either is invalid.
    static std::optional<int> compareVersions(const QString& a, const QString& b);
    // Only a valid offer greater than a valid current version is newer.
    static bool isNewerVersion(const QString& current, const QString& offered);
};

} // namespace velmoro
