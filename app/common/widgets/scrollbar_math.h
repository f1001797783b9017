#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace velmoro {

// Geometry of CustomSideScrollbar's thumb. Stateless; the view binds to it.
class ScrollbarMath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr double kMinThumb = 32;
    static constexpr double kInitialThumb = 40;

    using QObject::QObject;

    // viewport² / (extent + viewport), at least 32 and at most the viewport.
    Q_INVOKABLE static double thumbHeight(double viewport, double maxExtent);
    // Offset mapped onto the free track, clamped to it.
    Q_INVOKABLE static double thumbTop(double offset, double maxExtent, double viewport, double thumbHeight);
    // The content offset a drag asks for, or undefined when the thumb would leave the track.
    Q_INVOKABLE static QVariant dragOffset(double startTop, double startY, double pointerY, double viewport,
                                           double thumbHeight, double maxExtent);
};

} // namespace velmoro
