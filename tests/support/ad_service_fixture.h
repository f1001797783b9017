#pragma once
// Pages read the ad service as a QML singleton: a registered one with no ads and fake ad
// players, for tests that build pages without the start-up.
#include "common/services/ad_config_service.h"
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

} // namespace velmoro::test
