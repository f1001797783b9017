#pragma once

#include <QString>

namespace velmoro {

// The system clipboard's text.
class Clipboard {
public:
    static QString text();
    static void setText(const QString& text);
};

} // namespace velmoro
