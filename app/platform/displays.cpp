/*
 * Pairs the top-left of each screen's available area, clear of panels, with the size of its full
 * geometry.
 */
#include "platform/displays.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmoro {

QList<DisplayInfo> Displays::all() {
    QList<DisplayInfo> list;
    for (QScreen* screen : QGuiApplication::screens()) {
        list << DisplayInfo{screen->availableGeometry().topLeft(), screen->geometry().size()};
    }
    return list;
}

} // namespace velmoro
