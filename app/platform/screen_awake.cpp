/*
 * Counts the owners that want the screen awake and turns the first hold and the last release into
 * one request each to the desktop. Both go through call(), which picks the test backend or the
 * D-Bus service. The cookie arrives later through the granted callback and is kept in the shared
 * state until the last release hands it back.
 */
#include "platform/screen_awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <utility>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAwake, "ScreenAwake")

struct State {
    // A set, so an owner that holds twice still needs one release.
    QSet<const void*> holders;
    quint32 cookie = 0; // of the inhibition in force, 0 while none is granted
    ScreenAwake::Backend backend;
};

State& state() {
    static State s;
    return s;
}

// Asynchronous so a slow or missing session bus never holds the UI thread.
void desktopCall(bool inhibit, quint32 cookie, const ScreenAwake::Granted& granted) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), bus);
    if (!saver.isValid()) return;
    if (!inhibit) {
        // A zero cookie means nothing was granted yet, so there is nothing to give back.
        if (cookie) saver.asyncCall(QStringLiteral("UnInhibit"), cookie);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(
        saver.asyncCall(QStringLiteral("Inhibit"), QCoreApplication::applicationName(), QStringLiteral("Playing video")));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [granted](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<quint32> reply = *w;
        w->deleteLater();
        if (reply.isError()) qCDebug(lcAwake) << "inhibit refused:" << reply.error().message();
        else granted(reply.value());
    });
}

void call(bool inhibit, quint32 cookie, const ScreenAwake::Granted& granted) {
    if (state().backend) state().backend(inhibit, cookie, granted);
    else desktopCall(inhibit, cookie, granted);
}
} // namespace

void ScreenAwake::setBackend(Backend backend) { state().backend = std::move(backend); }

bool ScreenAwake::held() { return !state().holders.isEmpty(); }

void ScreenAwake::hold(const void* owner) {
    const bool first = state().holders.isEmpty();
    state().holders.insert(owner);
    if (!first) return;
    call(true, 0, [](quint32 cookie) {
        // Released while the answer was on its way: give it straight back.
        if (!held()) call(false, cookie, {});
        else state().cookie = cookie;
    });
}

void ScreenAwake::release(const void* owner) {
    // An owner that holds nothing is ignored. With a and b holding, releasing a stops here and
    // releasing b goes on to the desktop.
    if (!state().holders.remove(owner) || !state().holders.isEmpty()) return;
    // The stored cookie is cleared as it is taken, so it cannot be handed back twice.
    const quint32 cookie = std::exchange(state().cookie, 0);
    call(false, cookie, {});
}

} // namespace velmoro
