/*
 * Parses dotted version texts into four numbers and compares them from the left. An invalid text
 * yields no value at each stage, which the final newer-than check treats as not newer.
 */
#include "common/utils/version_utils.h"

#include <QStringList>

namespace velmoro {

std::optional<VersionUtils::Parts> VersionUtils::parse(const QString& version) {
    // "1.2.3-beta+5" loses "+5" first, then "-beta", leaving "1.2.3".
    QString core = version.section(QLatin1Char('+'), 0, 0).section(QLatin1Char('-'), 0, 0).trimmed();
    const QStringList pieces = core.split(QLatin1Char('.'));
    if (pieces.size() != 3 && pieces.size() != 4) return std::nullopt;
    Parts parts{0, 0, 0, 0};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString piece = pieces[i].trimmed();
        // Digits only: toLongLong would also take a sign.
        if (piece.isEmpty() || piece.size() > 18) return std::nullopt;
        for (const QChar c : piece)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // At most 18 digits reach this point, which always fit in 64 bits, so the conversion
        // cannot overflow.
        parts[static_cast<size_t>(i)] = piece.toLongLong();
    }
    return parts;
}

std::optional<int> VersionUtils::compareVersions(const QString& a, const QString& b) {
    const std::optional<Parts> left = parse(a);
    const std::optional<Parts> right = parse(b);
    if (!left || !right) return std::nullopt;
    for (size_t i = 0; i < 4; ++i) {
        // The first difference decides, and it is numeric: 1.10.0 beats 1.9.9.
        if ((*left)[i] != (*right)[i]) return (*left)[i] > (*right)[i] ? 1 : -1;
    }
    return 0;
}

bool VersionUtils::isNewerVersion(const QString& current, const QString& offered) {
    // An empty optional never equals -1, so an invalid version on either side gives false.
    return compareVersions(current, offered) == -1;
}

} // namespace velmoro
