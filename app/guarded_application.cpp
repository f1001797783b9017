/*
 * Names the application from the build configuration and wraps event delivery in a catch-all.
 */
#include "guarded_application.h"

#include "build_config.h"
#include "crash_guard.h"

namespace velmoro {

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QGuiApplication(argc, argv) {
    setOrganizationName(QStringLiteral("Velmoro"));
    setApplicationName(QString::fromLatin1(build::kAppName));
    setApplicationVersion(QString::fromLatin1(build::kAppVersion));
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        // The exception is current only inside this catch block, so it has to be picked up here.
        CrashGuard::handle(std::current_exception(), CrashGuard::currentStackTrace());
        return false;
    }
}

} // namespace velmoro
