#pragma once

#include <QList>
#include <QPoint>
#include <QSize>

namespace velmoro {

// One display as the window placement sees it: visible origin and full size.
struct DisplayInfo {
    QPoint origin;
    QSize size;
    bool operator==(const DisplayInfo&) const = default;
};

// The display list facility.
class Displays {
public:
    static QList<DisplayInfo> all();
};

} // namespace velmoro
