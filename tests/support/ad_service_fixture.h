#pragma once
// Pages read the ad service as a QML singleton: a registered one with no ads and fake ad
// players, for tests that build pages without the start-up.
#include "common/services/ad_config_service.h"
#include "pages/player_core/player_ad_hooks.h"
#include "player/fake_player.h"
#include "support/test_support.h"

namespace velmoro::test {

inline AdConfigService& putQuietAdConfigService() {
    auto ads = std::make_unique<AdConfigService>(nullptr);
    AdConfigService::Environment env;
    const auto none = []() -> QCoro::Task<ApiResult> { co_return ApiResult::failure(QStringLiteral("none")); };
    env.fetchActivityAds = none;
    env.fetchPlayAds = none;
    env.fetchBarsAd = none;
    env.fetchSideAds = none;
    env.makePlayer = [] { return std::make_unique<FakePlayer>(); };
    env.preloadImage = [](const QString&) {};
    ads->setEnvironment(std::move(env));
    await(ads->init());
    return Registry::put(std::move(ads));
}

// What the player core does with the engine's playing changes: an ad may own them, otherwise
// the timed-ad countdown follows the main video.
inline void followPlayingLikeTheCore(Player& main, PlayerAdHooks& ads) {
    QObject::connect(&main, &Player::playingChanged, &ads, [&ads](bool playing) {
        if (ads.interceptsPlayingChange(playing)) ads.pauseCountdown(true);
        else ads.pauseCountdown(!playing);
    });
}

} // namespace velmoro::test
