#pragma once

class QQuickView;

namespace velmoro {

// The root application: theme, locale, routes and the global loading overlay, shown in the
// main window the host opened.
class MyApp {
public:
    static void start(QQuickView& window);
};

} // namespace velmoro
