// Start-up as Velmoro_Media does it: the time from the process's start to the first frame that
// shows the discover board's cards, then the resident memory 30 s after start and whether the
// web engine is in the process. With "game", the first one-game channel is then opened from the
// side bar and the same figures are read 30 s later. One run per process (see README.md).
#include "common/models/channel.h"
#include "pages/side_bar/side_bar_controller.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/rendering.h"
#include "run_main.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace velmoro;

namespace {
// Milliseconds since boot, on the clock /proc counts a process's start in.
double bootMs() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double processStartMs() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return bootMs();
    const QByteArray line = stat.readAll();
    // Field 22, counted after the command's closing parenthesis (the name may hold spaces).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

bool webEngineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

QQuickItem* named(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}
} // namespace

int main(int argc, char** argv) {
    const double started = processStartMs();
    Memory::tuneAllocator();
    Rendering::chooseBeforeApplication();
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("io.velmoro.Media"));
    std::setlocale(LC_NUMERIC, "C");
    const bool software = Rendering::choose();
    const bool game = argc > 1 && qstrcmp(argv[1], "game") == 0;

    QQuickView window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setColor(QColor(0x0E, 0x0F, 0x13));
    Platform::install(&window);

    // The board counts as shown once it is visible with cards laid out; its next frame is the one.
    std::atomic<double> boardFrame{0};
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        QQuickItem* board = named(window.rootObject(), QStringLiteral("discoverBoard"));
        if (!board || !board->isVisible() || board->property("contentHeight").toDouble() < board->height() * 0.5) return;
        poll.stop();
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [&boardFrame] { boardFrame = bootMs(); },
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
        window.update();
    });
    poll.start();

    auto report = [&](const char* state) {
        std::printf("%s path | %s | board frame %.0f ms | RSS %.1f MB | web engine %s\n", software ? "software" : "OpenGL",
                    state, boardFrame > 0 ? boardFrame - started : -1.0, residentMb(),
                    webEngineLoaded() ? "loaded" : "not loaded");
        std::fflush(stdout);
    };
    const int atRest = std::max(0, int(started + 30000 - bootMs()));
    QTimer::singleShot(atRest, &app, [&] {
        report("30 s after start");
        if (!game) return QCoreApplication::exit(0);
        const SideBarController* side = SideBarController::isRegistered() ? &SideBarController::to() : nullptr;
        bool opened = false;
        for (const Channel& channel : side ? side->channels() : QList<Channel>()) {
            if (!channel.isOneGame()) continue;
            SideBarController::to().onSelectChannel(channel);
            opened = true;
            break;
        }
        if (!opened) {
            std::fprintf(stderr, "the side bar lists no one-game channel\n");
            return QCoreApplication::exit(1);
        }
        QTimer::singleShot(30000, &app, [&] {
            report("30 s after opening the one-game page");
            QCoreApplication::exit(0);
        });
    });
    return runMain(app, window);
}
