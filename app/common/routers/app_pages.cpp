/*
 * Holds the fixed table of routes and the trail of route names pushed so far and not yet removed.
 * The navigator looks up a screen type through typeFor and reports pushes and pops to the one
 * RouteObservers object, which edits the list that history() returns. currentRoute and
 * referrerRoute read the end of that same list, so they are up to date only once the observer has
 * been told.
 */
#include "common/routers/app_pages.h"

#include <QDebug>

namespace velmoro {

Q_LOGGING_CATEGORY(lcRoutes, "RouteObservers")

const QList<RouteEntry>& AppPages::routes() {
    // Built on the first call and constant after it. typeFor takes the first match, so a name
    // should appear once; a type listed here may still lack a screen file, which push reports.
    static const QList<RouteEntry> table{
        {QStringLiteral("/message"), QStringLiteral("MessagePage")},
        {QStringLiteral("/movie_seek"), QStringLiteral("MovieSeekPage")},
        {QStringLiteral("/download"), QStringLiteral("DownloadPage")},
        {QStringLiteral("/history"), QStringLiteral("HistoryPage")},
        {QStringLiteral("/collection"), QStringLiteral("CollectionPage")},
        {QStringLiteral("/feedback"), QStringLiteral("FeedbackPage")},
        {QStringLiteral("/about"), QStringLiteral("AboutPage")},
        {QStringLiteral("/account"), QStringLiteral("AccountPage")},
        {QStringLiteral("/search_result"), QStringLiteral("SearchResultPage")},
        {QStringLiteral("/video_player"), QStringLiteral("VideoPlayerPage")},
        {QStringLiteral("/short_player"), QStringLiteral("ShortPlayerPage")},
        {QStringLiteral("/short_vod_overview"), QStringLiteral("ShortVodOverviewPage")},
        {QStringLiteral("/setting"), QStringLiteral("SettingPage")},
        {QStringLiteral("/language"), QStringLiteral("LanguagePage")},
        {QStringLiteral("/category"), QStringLiteral("CategoryPage")},
        {QStringLiteral("/code_verification"), QStringLiteral("CodeVerificationPage")},
        {QStringLiteral("/tool_bar"), QStringLiteral("ToolBarPage")},
        {QStringLiteral("/side_bar"), QStringLiteral("SideBarPage")},
        {QStringLiteral("/auth"), QStringLiteral("AuthPage")},
        {QStringLiteral("/register"), QStringLiteral("RegisterPage")},
        {QStringLiteral("/login"), QStringLiteral("LoginPage")},
        {QStringLiteral("/root"), QStringLiteral("RootPage")},
    };
    return table;
}

QString AppPages::typeFor(const QString& route) {
    for (const RouteEntry& entry : routes())
        if (entry.name == route) return entry.type;
    // An unknown route gives "", and AppNavigator::push then refuses it.
    return {};
}

RouteObservers& AppPages::observer() {
    static RouteObservers instance;
    return instance;
}

// Hands out the list itself, not a copy: RouteObservers changes it through this reference.
QStringList& AppPages::history() {
    static QStringList names;
    return names;
}

QString AppPages::currentRoute() { return history().isEmpty() ? QString() : history().constLast(); }

// With "/setting" then "/language" in the history the answer is "/setting".
QString AppPages::referrerRoute() {
    const QStringList& h = history();
    return h.size() < 2 ? QStringLiteral("/root") : h.at(h.size() - 2);
}

void RouteObservers::didPush(const QString& route) {
    // Dialogs without a name stay out of the analytics trail.
    if (!route.isEmpty()) AppPages::history().append(route);
    log("didPush");
}

// A route that is not in the list, such as a nameless dialog's, changes nothing and is still
// logged.
void RouteObservers::didPop(const QString& route) {
    AppPages::history().removeOne(route);
    log("didPop");
}

void RouteObservers::didRemove(const QString& route) {
    AppPages::history().removeOne(route);
    log("didRemove");
}

void RouteObservers::didReplace(const QString& newRoute, const QString& oldRoute) {
    if (!newRoute.isEmpty()) {
        QStringList& h = AppPages::history();
        // -1 stands for no old route or one not in the list; the new name is then appended.
        const qsizetype at = oldRoute.isEmpty() ? -1 : h.indexOf(oldRoute);
        if (at > 0) h[at] = newRoute;
        else h.append(newRoute);
    }
    log("didReplace");
}

void RouteObservers::log(const char* event) const {
    qCDebug(lcRoutes).noquote() << event << AppPages::history().join(QStringLiteral(", "));
}

} // namespace velmoro
