/*
 * Opens text as a browser link once it has parsed as an http(s) URL.
 */
#include "platform/url_launcher.h"

#include "common/utils/parse_utils.h"

#include <QDesktopServices>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcUrl, "UrlLauncher")
UrlLauncher::Hook g_hook = nullptr;
} // namespace

QUrl UrlLauncher::httpUrl(const QString& text) {
    const auto normalised = ParseUtils::parseHttpUrl(text);
    return normalised ? QUrl(*normalised) : QUrl();
}

bool UrlLauncher::openHttp(const QString& text) {
    const QUrl url = httpUrl(text);
    // A failed parse arrives here as a default QUrl, and neither the hook nor the desktop sees it.
    if (!url.isValid() || url.isEmpty()) {
        qCInfo(lcUrl) << "not an http(s) link; not opened";
        return false;
    }
    // A hook replaces the desktop call entirely, and its result is reported as the launch's own.
    const bool opened = g_hook ? g_hook(url) : QDesktopServices::openUrl(url);
    if (!opened) qCWarning(lcUrl) << "the system could not open" << url.toDisplayString();
    return opened;
}

void UrlLauncher::setHookForTests(Hook hook) { g_hook = hook; }

} // namespace velmoro
