/*
 * Maps an interface language to its locale name, its text form and its display key; a value other
 * than `tw` takes the Simplified Chinese branch in all three.
 */
#include "language_type.h"

namespace velmoro::Languages {

QString localeOf(LanguageType type) {
    return type == LanguageType::tw ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

QString toString(LanguageType type) {
    return type == LanguageType::tw ? QStringLiteral("LanguageType.tw") : QStringLiteral("LanguageType.zh");
}

QString displayKey(LanguageType type) {
    return type == LanguageType::tw ? QStringLiteral("繁体中文") : QStringLiteral("简体中文");
}

QList<LanguageType> all() { return {LanguageType::zh, LanguageType::tw}; }

} // namespace velmoro::Languages
