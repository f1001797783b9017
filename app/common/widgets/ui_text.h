#pragma once

#include "common/services/translation_service.h"

#include <QString>

namespace velmoro {

// The earlier name of trText, still used by the player core; new code calls trText.
inline QString uiText(const char* key) { return trText(QString::fromUtf8(key)); }
inline QString uiText(const QString& key) { return trText(key); }

} // namespace velmoro
