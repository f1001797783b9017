#pragma once

#include "platform/displays.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QStringList>

namespace velmoro {

// Start-up of the library: engine, window, services, stores, host pool, in a fixed order.
class Global {
public:
    static QCoro::Task<> init();
    static QCoro::Task<> initWindow();
    static QCoro::Task<> getPutServices();
    static void getPut();
    // Uncaught errors also go to the crash file from here on (the guard knows no services);
    // a recorder set before keeps receiving them.
    static void connectCrashReporter();
    // What sign-in and sign-out do to the per-user history and playback preferences.
    static void registerSessionSteps();
    // What entering the application starts besides its own steps (the preference sync).
    static void registerEnterAppSteps();

    // The registration order every service and store keeps; a service may use, during its own
    // initialisation, only what stands before it.
    static const QStringList& serviceOrder();
    static const QStringList& storeOrder();

    // Window placement rules.
    static int chooseDisplay(QPoint windowPosition, const QList<DisplayInfo>& displays);
    static QSize windowSizeFor(QSize display);
    static constexpr QSize kMinimumWindowSize{500, 340};
};

} // namespace velmoro
