#pragma once

#include <QObject>

namespace velmoro {

// The application's lifecycle in the terms the services use: the window lost focus
// (inactive), was hidden, the application was suspended (paused), or is quitting (detached).
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject* parent = nullptr);
    static AppLifecycleState fromQt(Qt::ApplicationState state);

Q_SIGNALS:
    void stateChanged(velmoro::AppLifecycleState state);
};

} // namespace velmoro
