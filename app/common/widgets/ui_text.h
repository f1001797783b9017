#pragma once

#include <QString>

namespace velmoro {

// Every visible text is a simplified-Chinese key; this is the one place where keys become the
// shown text, so switching it to the translation table switches every caller at once.
inline QString uiText(const char* key) { return QString::fromUtf8(key); }
inline QString uiText(const QString& key) { return key; }

} // namespace velmoro
