#pragma once

class QGuiApplication;
class QQuickView;

namespace velmoro {

// The library's entry: sets the run mode, then runs start-up and the event loop inside the
// guarded zone. Returns the process exit code.
int runMain(QGuiApplication& app, QQuickView& mainWindow);

} // namespace velmoro
