/*
 * Writes to the main clipboard, not the mouse selection; without a clipboard nothing happens.
 */
#include "common/utils/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmoro {

void copyToPasteboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace velmoro
