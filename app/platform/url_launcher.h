#pragma once

#include <QString>
#include <QUrl>

namespace velmoro {

// Opens links in the system's browser. Only http(s) links from server data are ever opened.
class UrlLauncher {
public:
    // Normalised http(s) URL of `text`, or an invalid URL when it is not one.
    static QUrl httpUrl(const QString& text);
    // False (and logged) when the link is not http(s) or the system cannot open it.
    static bool openHttp(const QString& text);
    // Tests observe launches instead of starting a browser.
    using Hook = bool (*)(const QUrl&);
    static void setHookForTests(Hook hook);
};

} // namespace velmoro
