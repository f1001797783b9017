#include "platform/screen_awake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAwake, "ScreenAwake")

quint32 g_pendingCookie = 0;
bool g_wantHeld = false;

// Asynchronous so a slow or missing session bus never holds the UI thread.
quint32 desktopCall(bool inhibit, quint32 cookie) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 0;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), bus);
    if (!saver.isValid()) return 0;
    if (!inhibit) {
        if (cookie) saver.asyncCall(QStringLiteral("UnInhibit"), cookie);
        return 0;
    }
    auto* watcher = new QDBusPendingCallWatcher(
        saver.asyncCall(QStringLiteral("Inhibit"), QCoreApplication::applicationName(), QStringLiteral("Playing video")));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<quint32> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            qCDebug(lcAwake) << "inhibit refused:" << reply.error().message();
            return;
        }
        // Released meanwhile: hand the cookie straight back.
        if (!g_wantHeld) desktopCall(false, reply.value());
        else g_pendingCookie = reply.value();
    });
    return 0;
}
} // namespace

quint32 ScreenAwake::s_cookie = 0;

ScreenAwake::Backend& ScreenAwake::backend() {
    static Backend b;
    return b;
}

QSet<const void*>& ScreenAwake::holders() {
    static QSet<const void*> set;
    return set;
}

void ScreenAwake::setBackend(Backend b) { backend() = std::move(b); }

bool ScreenAwake::held() { return !holders().isEmpty(); }

void ScreenAwake::hold(const void* owner) {
    const bool first = holders().isEmpty();
    holders().insert(owner);
    if (!first) return;
    g_wantHeld = true;
    s_cookie = backend() ? backend()(true, 0) : desktopCall(true, 0);
}

void ScreenAwake::release(const void* owner) {
    if (!holders().remove(owner) || !holders().isEmpty()) return;
    g_wantHeld = false;
    const quint32 cookie = s_cookie ? s_cookie : g_pendingCookie;
    s_cookie = 0;
    g_pendingCookie = 0;
    if (backend()) backend()(false, cookie);
    else desktopCall(false, cookie);
}

} // namespace velmoro
