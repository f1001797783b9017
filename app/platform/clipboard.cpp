/*
 * Reads and writes the system clipboard's text through Qt; without a clipboard object, reading
 * gives an empty string and writing does nothing.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmoro {

QString Clipboard::text() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void Clipboard::setText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

} // namespace velmoro
