/*
 * Sizes a scrollbar thumb and converts between content offset and thumb position over the track
 * the thumb leaves free.
 */
#include "common/widgets/scrollbar_math.h"

#include <algorithm>

namespace velmoro {

double ScrollbarMath::thumbHeight(double viewport, double maxExtent) {
    if (viewport <= 0) return kInitialThumb;
    if (maxExtent <= 0) return viewport;
    // A viewport shorter than the minimum thumb still keeps the thumb inside it.
    return std::min(viewport, std::max(kMinThumb, viewport * viewport / (maxExtent + viewport)));
}

double ScrollbarMath::thumbTop(double offset, double maxExtent, double viewport, double thumbHeight) {
    if (maxExtent <= 0) return 0;
    const double track = std::max(0.0, viewport - thumbHeight);
    // With viewport 400, extent 600 and thumb 160 the track is 240, so offset 300 puts the thumb
    // at 120.
    return std::clamp(offset / maxExtent * track, 0.0, track);
}

QVariant ScrollbarMath::dragOffset(double startTop, double startY, double pointerY, double viewport,
                                   double thumbHeight, double maxExtent) {
    const double track = viewport - thumbHeight;
    const double top = pointerY - startY + startTop;
    // A thumb that fills the viewport leaves no track, and returning here also avoids dividing by
    // zero.
    if (track <= 0 || top < 0 || top > track) return {};
    return top / track * maxExtent;
}

} // namespace velmoro
