/*
 * Chooses the next ad and the media to preload by scanning the list in a circle from the position
 * after the last one shown. No state is kept here: the caller passes the last index each time and
 * gets the new one back with the picked ad. Picking and preloading apply the same eligibility
 * test, but preloading also skips ads without a usable address.
 */
#include "common/utils/play_ad_rotation_logic.h"

#include "common/utils/parse_utils.h"

namespace velmoro::PlayAdRotationLogic {
namespace {
// The % operator keeps the sign of its left side, so negative results are shifted: position -1 of
// 4 gives 3. The count must not be 0; both callers rule that out.
int wrap(qint64 position, qsizetype n) {
    const qint64 r = position % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

std::optional<QString> nextUrlAfter(const Eligible& eligible, int lastIndex, const QList<PlayAd>& ads,
                                    AdMediaType media) {
    const qsizetype n = ads.size();
    // With 4 ads and lastIndex 2 the order is 3, 0, 1, 2; with -1 it is 0 to 3. An empty list
    // never enters the loop.
    for (qsizetype i = 1; i <= n; ++i) {
        const PlayAd& ad = ads.at(wrap(static_cast<qint64>(lastIndex) + i, n));
        if (ad.adMediaType != media || !eligible(ad)) continue;
        const std::optional<QString>& url = media == AdMediaType::video ? ad.vodUrl : ad.adUrl;
        if (isNotEmpty(url)) return url;
    }
    return std::nullopt;
}
} // namespace

std::optional<PlayAdPickResult> pickNextAd(const Eligible& eligible, std::optional<int> lastIndex,
                                           const QList<PlayAd>& ads) {
    const qsizetype n = ads.size();
    if (n == 0) return std::nullopt;
    // No last index counts as -1 and starts at 0. An index beyond a list that has shrunk still
    // lands inside it: 9 with 4 ads starts at 2.
    const int start = wrap(static_cast<qint64>(lastIndex.value_or(-1)) + 1, n);
    for (qsizetype i = 0; i < n; ++i) {
        const int at = wrap(start + i, n);
        const PlayAd& ad = ads.at(at);
        if (ad.adMediaType == AdMediaType::none || !eligible(ad)) continue;
        return PlayAdPickResult{at, ad};
    }
    return std::nullopt;
}

std::optional<QString> nextVideoPreloadUrlAfterLastIndex(const Eligible& eligible, int lastIndex,
                                                         const QList<PlayAd>& ads) {
    return nextUrlAfter(eligible, lastIndex, ads, AdMediaType::video);
}

std::optional<QString> nextImagePreloadUrlAfterLastIndex(const Eligible& eligible, int lastIndex,
                                                         const QList<PlayAd>& ads) {
    return nextUrlAfter(eligible, lastIndex, ads, AdMediaType::image);
}

InitialPreloadTargets resolveInitialPreloadTargets(const QList<PlayAd>& ads, const Eligible& eligible) {
    qsizetype i = 0;
    while (i < ads.size() && (ads.at(i).adMediaType == AdMediaType::none || !eligible(ads.at(i)))) ++i;
    if (i == ads.size()) return {};
    const PlayAd& first = ads.at(i);
    // If the first ad is a video, it alone decides: without an address nothing is preloaded, and
    // later ads are not tried.
    if (first.adMediaType == AdMediaType::video)
        return isNotEmpty(first.vodUrl) ? InitialPreloadTargets{std::nullopt, first.vodUrl} : InitialPreloadTargets{};
    InitialPreloadTargets targets{first.adUrl, std::nullopt};
    // Looks only forward from the picture, without wrapping, since everything before it was
    // already found ineligible or without media.
    for (qsizetype j = i + 1; j < ads.size(); ++j) {
        const PlayAd& ad = ads.at(j);
        if (ad.adMediaType == AdMediaType::video && eligible(ad) && isNotEmpty(ad.vodUrl)) {
            targets.videoUrl = ad.vodUrl;
            break;
        }
    }
    return targets;
}

} // namespace velmoro::PlayAdRotationLogic
