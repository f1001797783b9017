#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace velmoro {

Q_DECLARE_LOGGING_CATEGORY(lcRoutes)

// Keeps AppPages::history() in step with the navigator: analytics reads the current screen
// and the referrer from it.
class RouteObservers {
public:
    void didPush(const QString& route);
    void didPop(const QString& route);
    void didRemove(const QString& route);
    void didReplace(const QString& newRoute, const QString& oldRoute);

private:
    void log(const char* event) const;
};

struct RouteEntry {
    QString name;
    QString type; // the QML type the route builds
    bool operator==(const RouteEntry&) const = default;
};

class AppPages {
public:
    static const QList<RouteEntry>& routes();
    static QString typeFor(const QString& route);
    static RouteObservers& observer();
    // Route names in push order.
    static QStringList& history();
    // Last route, "" when none.
    static QString currentRoute();
    // The route before the last, "/root" with fewer than two.
    static QString referrerRoute();
};

} // namespace velmoro
