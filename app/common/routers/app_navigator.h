#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace velmoro {

// Pushes the named routes of AppPages over the root page. MyApp's stack view does the
// pushing; every push and pop goes through the route observer.
class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AppNavigator& instance();
    static AppNavigator* create(QQmlEngine*, QJSEngine*);

    // False when the route is unknown or its screen is not built yet.
    Q_INVOKABLE bool push(const QString& route, const QVariantMap& properties = {});
    Q_INVOKABLE void pop();
    // The view reports what it did.
    Q_INVOKABLE void didPush(const QString& route);
    Q_INVOKABLE void didPop(const QString& route);
    // The view's stack now holds `depth` screens: every route pushed above them was popped,
    // however the pop came about.
    Q_INVOKABLE void didChangeDepth(int depth);
    // "qrc:/qt/qml/Velmoro/.../Type.qml" of a route, "" when the screen does not exist.
    Q_INVOKABLE QString urlFor(const QString& route) const;
    // The same for a QML type of the module, "" when no such file exists.
    Q_INVOKABLE static QString urlForType(const QString& type);

Q_SIGNALS:
    void pushRequested(const QString& route, const QString& url, const QVariantMap& properties);
    void popRequested();

private:
    AppNavigator() = default;

    QStringList m_shown; // route of each screen on the view's stack, bottom first
};

} // namespace velmoro
