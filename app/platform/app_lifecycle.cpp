/*
 * Translates Qt's application state changes and its quit notice into the AppLifecycleState values
 * that stateChanged carries.
 */
#include "app_lifecycle.h"

#include <QGuiApplication>

namespace velmoro {

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a QGuiApplication at this point nothing is connected, so the application object must
    // be created first.
    if (!app) return;
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { Q_EMIT stateChanged(fromQt(state)); });
    // Qt has no application state for quitting, so detached comes from here and never from fromQt.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { Q_EMIT stateChanged(AppLifecycleState::detached); });
}

AppLifecycleState AppLifecycle::fromQt(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationSuspended: return AppLifecycleState::paused;
    case Qt::ApplicationHidden: return AppLifecycleState::hidden;
    case Qt::ApplicationInactive: return AppLifecycleState::inactive;
    case Qt::ApplicationActive: break;
    }
    return AppLifecycleState::resumed;
}

} // namespace velmoro
