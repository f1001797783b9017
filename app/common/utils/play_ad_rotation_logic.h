#pragma once

#include "common/models/ad.h"

#include <functional>
#include <optional>

namespace velmoro {

struct PlayAdPickResult {
    int index = 0;
    PlayAd ad;
    bool operator==(const PlayAdPickResult&) const = default;
};

struct InitialPreloadTargets {
    std::optional<QString> imageUrl;
    std::optional<QString> videoUrl;
    bool operator==(const InitialPreloadTargets&) const = default;
};

// Round-robin over one placement's ads in the service's order: which ad is next and which
// picture or video to warm up. Pure; `eligible` is the per-user show cap.
namespace PlayAdRotationLogic {
using Eligible = std::function<bool(const PlayAd&)>;

// The first ad with media that is eligible, starting just after `lastIndex` and wrapping
// round; the last one itself is considered last.
std::optional<PlayAdPickResult> pickNextAd(const Eligible& eligible, std::optional<int> lastIndex,
                                           const QList<PlayAd>& ads);
// The address most likely to play next after `lastIndex` (-1: none yet), checked last itself.
std::optional<QString> nextVideoPreloadUrlAfterLastIndex(const Eligible& eligible, int lastIndex,
                                                         const QList<PlayAd>& ads);
std::optional<QString> nextImagePreloadUrlAfterLastIndex(const Eligible& eligible, int lastIndex,
                                                         const QList<PlayAd>& ads);
// Before the first ad: the first eligible ad's video, or its picture and the first eligible
// video after it.
InitialPreloadTargets resolveInitialPreloadTargets(const QList<PlayAd>& ads, const Eligible& eligible);
} // namespace PlayAdRotationLogic

} // namespace velmoro
