/*
 * Holds the client's start-up and session state: first run, new session or resumed one, network
 * type, package and device facts, and a cached location. init() fills this from storage and the
 * platform and has to come before enterApp(), which starts the status check and the config load,
 * runs the first-run clipboard import, then stores the first-run flag and signals that the app was
 * entered. Lifecycle changes and onClose() write the close time that the next start compares with
 * the clock. Coroutines that touch members after a suspension hold a QPointer to the service and
 * stop if it died meanwhile.
 */
#include "config_service.h"

#include "build_config.h"
#include "common/apis/api.h"
#include "common/services/sensor_event_service.h"
#include "common/services/storage_service.h"
#include "crash_guard.h"
#include "platform/clipboard.h"
#include "platform/plain_http.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcConfig, "ConfigService")

// "At once, without saving anything further": no quit signal, no handlers, no lifecycle save.
void exitNow(int code) {
    // std::_Exit need not flush stdio buffers, so the last log lines could be lost without these
    // two calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
} // namespace

ConfigService::ConfigService(QObject* parent)
    : QObject(parent)
    , m_statusUrl(QUrl(QString::fromUtf8(build::kStatusUrl)))
    , m_locationUrl(QUrl(QString::fromUtf8(build::kLocationUrl)))
    , m_exit(exitNow) {}

ConfigService::~ConfigService() = default;

QCoro::Task<ConfigService*> ConfigService::init() {
    m_lifecycle = new AppLifecycle(this);
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, &ConfigService::didChangeAppLifecycleState);
    // Two copies of one stored flag: firstOpen() clears m_isFirstOpen during this run, while
    // m_isFirstDay keeps the value read here.
    m_isFirstOpen = StorageService::to().getBool(StorageKeys::isFirstOpen);
    m_isFirstDay = m_isFirstOpen;
    const QPointer<ConfigService> self(this);
    // Nothing before this read suspends, so the stored time is still the earlier run's and not one
    // written by the lifecycle handler connected above.
    co_await checkStartType();
    if (!self) co_return nullptr;
    m_packageInfo = PackageInfo::current();
    m_deviceInfo = DeviceInfo::current();
    initNetworkType();
    co_return this;
}

QString ConfigService::version() const {
    return m_packageInfo ? m_packageInfo->version + QStringLiteral(".0") : QString();
}

QString ConfigService::osVersion() const {
    if (m_deviceInfo && !m_deviceInfo->osRelease.isEmpty()) return m_deviceInfo->osRelease;
    return QSysInfo::productVersion();
}

// No stored time counts as a new session without an error; an unreadable one also counts as new
// but fills `error`, which may be null. The limit itself is not exceeded: a gap of exactly
// kNewSessionAfterSeconds continues the old session. A stored time in the future gives a negative
// gap and continues it too.
bool ConfigService::isNewSessionFor(const QString& lastCloseTime, const QDateTime& now, QString* error) {
    if (lastCloseTime.isEmpty()) return true;
    const QDateTime last = QDateTime::fromString(lastCloseTime, Qt::ISODateWithMs);
    if (!last.isValid()) {
        if (error) *error = QStringLiteral("not an ISO-8601 date-time: ") + lastCloseTime;
        return true;
    }
    return last.secsTo(now) > kNewSessionAfterSeconds;
}

QCoro::Task<> ConfigService::checkStartType() {
    const QString stored = StorageService::to().getString(StorageKeys::appLastCloseTime);
    QString error;
    m_isNewSession = isNewSessionFor(stored, QDateTime::currentDateTime(), &error);
    if (!error.isEmpty()) qCWarning(lcConfig).noquote() << "解析最后关闭时间失败: " + error;
    co_return;
}

QCoro::Task<> ConfigService::saveLastCloseTime() {
    // A lifecycle event can arrive while no storage is registered; the time is then not saved.
    if (!StorageService::isRegistered()) co_return;
    // The format has to match the one isNewSessionFor() parses.
    co_await StorageService::to().setString(StorageKeys::appLastCloseTime,
                                            QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
}

void ConfigService::didChangeAppLifecycleState(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::inactive:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
        CrashGuard::spawn([this]() -> QCoro::Task<> { co_await saveLastCloseTime(); });
        break;
    case AppLifecycleState::resumed:
    case AppLifecycleState::hidden: break;
    }
}

QCoro::Task<> ConfigService::onClose() {
    // Disconnected before the suspension below, so no late event starts a second save or a network
    // update during closing. The pointers are null if init() never ran.
    if (m_connectivity) m_connectivity->disconnect(this);
    if (m_lifecycle) m_lifecycle->disconnect(this);
    co_await saveLastCloseTime();
}

// The first match in `priority` wins, whatever the order of `kinds`: {vpn, wifi} gives "WIFI". An
// empty list gives "UNKNOWN", a list with no kind from the table gives "NONE".
QString ConfigService::networkTypeFor(const QList<ConnectionKind>& kinds) {
    if (kinds.isEmpty()) return QStringLiteral("UNKNOWN");
    static const std::pair<ConnectionKind, const char*> priority[] = {
        {ConnectionKind::wifi, "WIFI"}, {ConnectionKind::mobile, "MOBILE"},       {ConnectionKind::ethernet, "ETHERNET"},
        {ConnectionKind::vpn, "VPN"},   {ConnectionKind::bluetooth, "BLUETOOTH"}, {ConnectionKind::other, "OTHER"},
    };
    for (const auto& [kind, name] : priority)
        if (kinds.contains(kind)) return QString::fromLatin1(name);
    return QStringLiteral("NONE");
}

void ConfigService::initNetworkType() {
    m_connectivity = new Connectivity(this);
    updateNetworkType(m_connectivity->current());
    connect(m_connectivity, &Connectivity::changed, this, &ConfigService::updateNetworkType);
}

void ConfigService::updateNetworkType(const QList<ConnectionKind>& kinds) {
    const QString type = networkTypeFor(kinds);
    // A change of kinds that leaves the name the same, such as wifi becoming wifi plus vpn, emits
    // nothing.
    if (type == m_networkType) return;
    m_networkType = type;
    Q_EMIT networkTypeChanged();
}

QCoro::Task<std::optional<Location>> ConfigService::location() {
    // Returned as copies: QCoro's co_return moves from a non-const lvalue, which would empty the cache.
    using Result = std::optional<Location>;
    if (m_location) co_return Result(m_location);
    const QPointer<ConfigService> self(this);
    const Result fetched = co_await fetchLocationData();
    if (!self) co_return fetched;
    // Two callers may both fetch before either stores; the first successful answer stays. A failed
    // fetch leaves the cache empty, so the next call tries again.
    if (!m_location) m_location = fetched;
    co_return Result(m_location);
}

QCoro::Task<std::optional<Location>> ConfigService::fetchLocationData() {
    const PlainHttp::Response response = co_await PlainHttp::get(m_locationUrl);
    if (response.status != 200) {
        qCInfo(lcConfig).noquote() << "location unavailable:"
                                   << (response.error.isEmpty() ? QString::number(response.status) : response.error);
        co_return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (!doc.isObject()) {
        qCInfo(lcConfig) << "location answer is not a JSON object";
        co_return std::nullopt;
    }
    co_return Location::fromJson(doc.object());
}

QCoro::Task<std::optional<SystemConfig>> ConfigService::loadSystemConfig() {
    const ApiResult result = co_await Api::configList();
    if (!result.ok()) co_return std::nullopt;
    co_return SystemConfig::fromJson(result.dataJson());
}

// `path` is taken by value so the coroutine owns it across the suspension. An answer without a
// text "url_pic" gives an empty string.
QCoro::Task<QString> ConfigService::uploadFile(QString path) {
    const ApiResult result = co_await Api::feedUpload(path);
    co_return result.dataJson().value(QStringLiteral("url_pic")).toString();
}

// Ends the process only when a 2xx JSON object has "status" missing, null or 0. Network errors,
// other HTTP codes and malformed bodies are logged and the app keeps running.
QCoro::Task<> ConfigService::loadStatus() {
    QString error;
    const QPointer<ConfigService> self(this);
    const PlainHttp::Response response = co_await PlainHttp::get(m_statusUrl);
    if (!self) co_return;
    if (!response.error.isEmpty()) {
        error = response.error;
    } else if (response.status < 200 || response.status >= 300) {
        error = QStringLiteral("HTTP %1").arg(response.status);
    } else {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
        if (!doc.isObject()) {
            error = QStringLiteral("body is not a JSON object");
        } else {
            const QJsonValue status = doc.object().value(QStringLiteral("status"));
            if (status.isUndefined() || status.isNull()) {
                qCInfo(lcConfig) << "application status absent: closing";
                m_exit(0);
                // m_exit is a replaceable callable, so it may return; this stops the fall-through
                // to the checks below.
                co_return;
            }
            // toInteger() yields 0 for text and for fractions, so without this check "1" or 1.5
            // would be taken for status 0 and close the app.
            if (!status.isDouble() || status.toDouble() != static_cast<double>(status.toInteger())) {
                error = QStringLiteral("status is not an integer");
            } else if (status.toInteger() == 0) {
                qCInfo(lcConfig) << "application status 0: closing";
                m_exit(0);
                co_return;
            }
        }
    }
    if (!error.isEmpty()) qCWarning(lcConfig).noquote() << "检查应用状态失败: " + error;
}

ConfigService::ClipboardFindings ConfigService::readClipboardText(const QString& text) {
    ClipboardFindings findings;
    if (text.isEmpty()) return findings;
    const QUrl url(text, QUrl::StrictMode);
    // The link is kept only if the whole clipboard text is one strict https URL with a host part.
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.authority().isEmpty()) findings.resourceLink = text;
    const QUrlQuery query(url);
    // A query item is percent-decoded, and an empty one ends the search. The fallback covers plain
    // text and keys outside the query, such as in a fragment, and takes the raw characters up to
    // "&" or white space: "join vlinviteCode=AB1&x=2" gives "AB1".
    if (url.isValid() && query.hasQueryItem(QStringLiteral("vlinviteCode"))) {
        const QString code = query.queryItemValue(QStringLiteral("vlinviteCode"), QUrl::FullyDecoded);
        if (!code.isEmpty()) findings.inviteCode = code;
    } else if (text.contains(QStringLiteral("vlinviteCode="))) {
        static const QRegularExpression pattern(QStringLiteral("vlinviteCode=([^&\\s]+)"));
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch() && !match.captured(1).isEmpty()) findings.inviteCode = match.captured(1);
    }
    return findings;
}

QCoro::Task<> ConfigService::firstOpen() {
    if (!m_isFirstOpen) co_return;
    const QPointer<ConfigService> self(this);
    try {
        const ClipboardFindings findings = readClipboardText(Clipboard::text());
        if (findings.resourceLink) {
            QCoro::Task<bool> storing = StorageService::to().setString(StorageKeys::resourceLink, *findings.resourceLink);
            if (!co_await std::move(storing)) qCWarning(lcConfig) << "保存 URL 失败: the store did not take it";
        }
        if (findings.inviteCode) {
            QCoro::Task<bool> storing = StorageService::to().setString(StorageKeys::pendingInviteCode, *findings.inviteCode);
            co_await std::move(storing);
        }
        if (!self) co_return;
        // Emitted after both stores have finished, so listeners can read the stored values. An
        // exception skips the signal, yet the first run still counts as done below.
        Q_EMIT firstRunClipboardRead();
    } catch (const std::exception& e) {
        qCWarning(lcConfig).noquote() << QStringLiteral("获取剪贴板数据失败: ") + QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (SensorEventService::isRegistered())
        CrashGuard::spawn([]() -> QCoro::Task<> { co_await SensorEventService::to().trackAppInstall(); });
    m_isFirstOpen = false;
}

QCoro::Task<> ConfigService::enterApp() {
    if (!m_hasEnteredApp) {
        m_hasEnteredApp = true;
        Q_EMIT hasEnteredAppChanged();
    }
    CrashGuard::spawn([this]() -> QCoro::Task<> { co_await loadSystemConfig(); });
    CrashGuard::spawn([this]() -> QCoro::Task<> { co_await loadStatus(); });
    const QPointer<ConfigService> self(this);
    co_await firstOpen();
    if (!self) co_return;
    if (SensorEventService::isRegistered())
        CrashGuard::spawn([]() -> QCoro::Task<> { co_await SensorEventService::to().trackAppStart(); });
    // Has to follow firstOpen(), which clears the flag; stored earlier, it would make the next
    // start a first run again.
    co_await StorageService::to().setBool(StorageKeys::isFirstOpen, m_isFirstOpen);
    if (!self) co_return;
    // Sent on each completed call, unlike hasEnteredAppChanged, which is sent once.
    Q_EMIT entered();
}

} // namespace velmoro
