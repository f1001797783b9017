/*
 * Prepares the process-wide services, starts the application in a guarded coroutine, runs the
 * event loop and clears the registry when the loop ends.
 */
#include "run_main.h"

#include "build_config.h"
#include "common/apis/run_mode.h"
#include "common/utils/animation_audit.h"
#include "common/utils/registry.h"
#include "crash_guard.h"
#include "global.h"
#include "my_app.h"
#include "platform/image_cache.h"
#include "platform/media_session.h"
#include "platform/mpris.h"
#include "platform/tls.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

namespace velmoro {

int runMain(QGuiApplication& app, QQuickView& mainWindow) {
    // Any value other than "uat" means production.
    RunModeHolder::setMode(QByteArray(build::kRunMode) == "uat" ? RunMode::uat : RunMode::production);
    CrashGuard::install();
    Tls::installExtraAuthorities();
    ImageCacheFactory::install(*mainWindow.engine());
    AnimationAudit::installFromEnvironment(&mainWindow);
    CrashGuard::spawn([&mainWindow]() -> QCoro::Task<> {
        // MyApp::start() waits for Global::init() to finish.
        co_await Global::init();
        MyApp::start(mainWindow);
    });
    // Media keys and desktop widgets; nothing when no session bus answers.
    const std::unique_ptr<Mpris> mpris = Mpris::startOnSessionBus(MediaSession::instance());
    const int code = app.exec();
    // Cleared here while the application, the window and mpris still exist, so registered objects
    // are not destroyed after them.
    CrashGuard::run([] { Registry::clear(); });
    return code;
}

} // namespace velmoro
