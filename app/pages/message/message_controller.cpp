/*
 * Loads the account's system messages page by page and turns them into rows for QML. A refresh or
 * a scroll near the end goes through the mixin to fetchData, which starts load(); its result goes
 * back by endLoad or failLoad, and onItemsChanged rebuilds m_rows. Token changes refresh the list
 * and a cleared token empties it.
 */
#include "pages/message/message_controller.h"

#include "common/apis/api.h"
#include "common/stores/session_ticket.h"
#include "crash_guard.h"
#include "platform/url_launcher.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcMessage, "MessageController")
}

MessageController::MessageController(QObject* parent)
    : QObject(parent) {
    setEffects({});
}

MessageController* MessageController::create(QQmlEngine*, QJSEngine*) {
    static_assert(!std::is_default_constructible_v<MessageController>, "QML would construct its own instance");
    // onInit runs only for an instance made here, so the listener and the first fetch are not
    // started again when one is already registered.
    if (!isRegistered()) Registry::put(std::make_unique<MessageController>(nullptr)).onInit();
    MessageController* instance = &to();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void MessageController::setEffects(Effects e) {
    if (!e.fetch) e.fetch = [](int page) { return Api::getUserSys(page); };
    if (!e.openUrl) e.openUrl = [](QString url) { return UrlLauncher::openHttp(url); };
    m_effects = std::move(e);
}

void MessageController::onInit() {
    startTokenListener(this);
    // Paging has to be set up before fetchData, since load() reads page() to know what to request.
    initRefresh(kPageSize);
    fetchData();
}

void MessageController::onClose() { stopTokenListener(); }

void MessageController::refresh() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onRefresh();
    });
}

void MessageController::onScrollChanged(double offset, double maxExtent) {
    // Loads by the footer only: after a full page, never over a page on its way.
    if (isBusy() || footer() != FooterState::Loaded) return;
    // With an extent of 1000, loading starts at an offset of 930.
    if (offset < maxExtent - 70) return;
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        // Checked again because another load may have begun before this coroutine got to run.
        if (self && !self->isBusy()) co_await self->onLoadMore();
    });
}

void MessageController::fetchData() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->load();
    });
}

QCoro::Task<> MessageController::load() {
    const QPointer<MessageController> self(this);
    const Effects effects = m_effects;
    // Read before the wait, so the warning below names the page that was requested even if the
    // counter has moved.
    const int requested = page();
    // A page of a session that ended meanwhile is dropped (the token change emptied the list
    // or asked again).
    const SessionTicket ticket;
    QCoro::Task<ApiResult> request = effects.fetch(requested);
    const ApiResult result = co_await std::move(request);
    if (!self || !ticket.current()) co_return;
    if (!result.ok()) {
        failLoad(); // the same page again next time
        co_return;
    }
    QList<Message> list;
    if (result.ok()) {
        for (const QJsonValue& v : result.dataJson().value(QStringLiteral("list")).toArray()) {
            const std::optional<Message> message = Message::fromJson(v.toObject());
            if (!message) {
                qCWarning(lcMessage) << "page" << requested << "has a malformed message";
                // One malformed message discards its whole page: the entries already parsed are
                // dropped too, and the load ends with an empty page rather than as a failure.
                list.clear();
                break;
            }
            list.append(*message);
        }
    }
    endLoad(list);
}

// Missing fields become empty strings; hasContent keeps a message without content distinct from
// one whose content is empty.
void MessageController::onItemsChanged() {
    QList<MessageRow> rows;
    for (const Message& m : items()) {
        rows << MessageRow{.title = m.sysTitle.value_or(QString()),
                           .time = m.sysTimeStr().value_or(QString()),
                           .content = m.sysContent.value_or(QString()),
                           .hasContent = m.sysContent.has_value(),
                           .endName = m.sysEndName.value_or(QString()),
                           .endUrl = m.sysEndUrl.value_or(QString())};
    }
    m_rows.setRows(std::move(rows));
}

void MessageController::onTokenCleared() {
    // Resets the paging first, then delivers an empty page so that the ended session's messages
    // leave the list.
    initRefresh(kPageSize);
    endLoad({});
}

void MessageController::onOpenUrl(const QString& url) {
    if (!m_effects.openUrl(url)) qCDebug(lcMessage) << "cannot open" << url;
}

} // namespace velmoro
