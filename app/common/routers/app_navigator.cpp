/*
 * Turns a route name into the URL of a QML screen and asks the view to show it, without touching
 * the view's stack itself. push and pop only emit requests; the view answers through didPush,
 * didPop or didChangeDepth, and the route history changes only then.
 */
#include "common/routers/app_navigator.h"

#include "common/routers/app_pages.h"

#include <QDirIterator>
#include <algorithm>

namespace velmoro {

AppNavigator& AppNavigator::instance() {
    static AppNavigator* object = new AppNavigator();
    return *object;
}

AppNavigator* AppNavigator::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine could take the shared object as its own and delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QString AppNavigator::urlFor(const QString& route) const {
    const QString type = AppPages::typeFor(route);
    return type.isEmpty() ? QString() : urlForType(type);
}

QString AppNavigator::urlForType(const QString& type) {
    // Screens live in their rooms; the type name is unique across the module.
    QDirIterator it(QStringLiteral(":/qt/qml/Velmoro"), {type + QStringLiteral(".qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // The iterator gives ":/qt/...", so the prefix makes it "qrc:/qt/...".
    return it.hasNext() ? QStringLiteral("qrc") + it.next() : QString();
}

bool AppNavigator::push(const QString& route, const QVariantMap& properties) {
    const QString url = urlFor(route);
    if (url.isEmpty()) {
        qCWarning(lcRoutes) << "no screen for" << route;
        return false;
    }
    Q_EMIT pushRequested(route, url, properties);
    return true;
}

void AppNavigator::pop() { Q_EMIT popRequested(); }

void AppNavigator::didPush(const QString& route) {
    m_shown.append(route);
    AppPages::observer().didPush(route);
}

void AppNavigator::didPop(const QString& route) { AppPages::observer().didPop(route); }

// With three screens shown and a depth of 1 the top two are popped, topmost first; a negative
// depth counts as 0.
void AppNavigator::didChangeDepth(int depth) {
    while (m_shown.size() > std::max(depth, 0)) didPop(m_shown.takeLast());
}

} // namespace velmoro
