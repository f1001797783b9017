#pragma once

#include <QString>

namespace velmoro {

// Puts `text` on the system clipboard as plain text.
void copyToPasteboard(const QString& text);

} // namespace velmoro
