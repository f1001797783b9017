#pragma once

#include "platform/displays.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QStringList>

namespace velmoro {

class ConfigService;
class SensorEventService;
class UserStore;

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

    // The connections between what start-up built, made in one place. Each one is tied to the
    // objects it joins and goes with them: nothing to undo between test cases.
    // The session: a token the service rejects is told to it (AuthInterceptor), and sign-in and
    // sign-out reset or fetch the per-user history and playback preferences.
    static void connectSession(UserStore& users);
    // Entering the application opens the session's expiry handling and starts the preference
    // sync of a returning viewer.
    static void connectEnterApp(ConfigService& config, UserStore& users);
    // Analytics names the current screen and its referrer from the route history.
    static void connectAnalytics(SensorEventService& events);

    // The registration order of services and stores; a service may use, during its own
    // initialisation, only what stands before it. The foundation test compares it with what
    // start-up registers.
    static const QStringList& serviceOrder();
    static const QStringList& storeOrder();

    // Window placement rules.
    static int chooseDisplay(QPoint windowPosition, const QList<DisplayInfo>& displays);
    static QSize windowSizeFor(QSize display);
    static constexpr QSize kMinimumWindowSize{500, 340};
};

} // namespace velmoro
