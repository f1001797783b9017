// Velmoro_Media: opens the one frameless main window, registers the platform layer and
// starts the App library, which owns everything drawn in the window.
#include "guarded_application.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/rendering.h"
#include "run_main.h"

#include <QColor>
#include <QIcon>
#include <QQuickView>
#include <QSurfaceFormat>
#include <clocale>

int main(int argc, char** argv) {
    velmoro::Memory::tuneAllocator();
    // Before the application: with OpenGL, video textures are shared between the players'
    // contexts and Qt Quick's.
    velmoro::Rendering::chooseBeforeApplication();
    // QtWebEngineQuick::initialize() is not called: it would load the web engine into every start
    // (about 20 MB and 0.2 s here) for the game pages' web view, which brings it in when a game
    // page first shows; the sharing and scene graph it would set are chosen above.
    velmoro::GuardedApplication app(argc, argv);
    // Desktops match the window to the installed entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.velmoro.Media"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/desktop/io.velmoro.Media.svg")));
    std::setlocale(LC_NUMERIC, "C");
    velmoro::Rendering::choose();

    QQuickView window;
    // No system title bar or buttons: the tool bar draws its own and moves the window.
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setColor(QColor(0x0E, 0x0F, 0x13));
    velmoro::Platform::install(&window);

    return velmoro::runMain(app, window);
}
