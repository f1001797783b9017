#include "pages/short_player/short_player_controller.h"

#include "pages/root/root_controller.h"

namespace velmoro {

ShortPlayerController::ShortPlayerController(PlayerFactory factory, QObject* parent)
    : VideoPlayerController(std::move(factory), parent) {}

ShortPlayerController* ShortPlayerController::create(QQmlEngine*, QJSEngine*) {
    // The root page's set-up registers and connects it; a page built on its own (tests) gets a
    // bare one.
    if (!isRegistered()) Registry::put(std::make_unique<ShortPlayerController>(PlayerFactory()));
    ShortPlayerController* instance = &to();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

int ShortPlayerController::pipSource() const { return static_cast<int>(PipSource::ShortPlayer); }

void ShortPlayerController::openVideo(const QVariantMap& args) {
    if (RootController::isRegistered()) RootController::to().selectShortPlayer(args);
}

} // namespace velmoro
