#pragma once

#include <QList>
#include <QString>

namespace velmoro {

// The interface languages a user can choose, in the order the language page lists them.
enum class LanguageType { zh = 0, tw = 1 };

namespace Languages {
// Locale names ("zh_CN", "zh_TW").
QString localeOf(LanguageType type);
// "LanguageType.zh"
QString toString(LanguageType type);
// The name shown on the language page (a translation key).
QString displayKey(LanguageType type);
QList<LanguageType> all();
} // namespace Languages

} // namespace velmoro
