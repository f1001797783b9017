/*
 * Builds readable names for sections, picture-in-picture sources and history entries from the
 * enums' Qt meta-object data.
 */
#include "pages/root/root_page_index.h"

#include <QMetaEnum>

namespace velmoro {
namespace {
// Qt's valueToKey returns null for a value outside the enum; the name is then empty, which the
// check lets through, and the caller returns its bare prefix.
QString lowerFirst(const char* key) {
    QString name = QString::fromLatin1(key);
    if (!name.isEmpty()) name[0] = name[0].toLower();
    return name;
}
} // namespace

QString rootPageIndexName(RootPageIndex index) {
    return QStringLiteral("RootPageIndex.") +
           lowerFirst(QMetaEnum::fromType<RootPageIndex>().valueToKey(static_cast<int>(index)));
}

QString pipSourceName(PipSource source) {
    return QStringLiteral("PipSource.") +
           lowerFirst(QMetaEnum::fromType<PipSource>().valueToKey(static_cast<int>(source)));
}

QString HistoryItem::toString() const {
    return QStringLiteral("HistoryItem(pageIndex: %1, args: %2)")
        .arg(rootPageIndexName(pageIndex), args.isValid() ? args.toString() : QStringLiteral("null"));
}

} // namespace velmoro
