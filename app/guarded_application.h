#pragma once

#include <QGuiApplication>

namespace velmoro {

// The application object of the guarded zone: an exception escaping an event handler is
// handed to the crash handler instead of unwinding through Qt.
class GuardedApplication : public QGuiApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace velmoro
