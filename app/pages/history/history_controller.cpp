/*
 * Shows the recent viewing records and lets the viewer play or delete them. Records come from the
 * history service through load(), pass to endLoad() and are turned into display rows by
 * onItemsChanged(). A changed token asks for the records again, a cleared one empties the grid.
 * Requests and messages go through replaceable Effects, which the coroutines copy, since the
 * controller may be gone when an answer arrives.
 */
#include "pages/history/history_controller.h"

#include "common/services/history_service.h"
#include "common/services/translation_service.h"
#include "common/stores/session_ticket.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace velmoro {

HistoryController::HistoryController(QObject* parent)
    : QObject(parent) {
    setEffects({});
}

HistoryController* HistoryController::create(QQmlEngine*, QJSEngine*) {
    static_assert(!std::is_default_constructible_v<HistoryController>, "QML would construct its own instance");
    // onInit() runs only on an instance just made here; a later call finds it registered and does
    // not start another listener or load.
    if (!isRegistered()) Registry::put(std::make_unique<HistoryController>(nullptr)).onInit();
    HistoryController* instance = &to();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// Empty members get a default that works on the registered services; without a history service a
// sync yields an empty list and a deletion does nothing.
void HistoryController::setEffects(Effects e) {
    if (!e.syncFromRemote) e.syncFromRemote = [](int limit) -> QCoro::Task<QList<History>> {
        if (!HistoryService::isRegistered()) co_return QList<History>();
        co_return co_await HistoryService::to().syncFromRemote(limit);
    };
    if (!e.deleteHistory) e.deleteHistory = [](QString id, QString vodId) -> QCoro::Task<> {
        if (!HistoryService::isRegistered()) co_return;
        co_await HistoryService::to().deleteHistory(std::move(id), std::move(vodId));
    };
    if (!e.openVideo) e.openVideo = [](QVariantMap args) {
        if (RootController* root = Registry::find<RootController>()) root->selectVideoPlayer(args);
    };
    if (!e.showSpinner) e.showSpinner = [] { Loading::show(); };
    if (!e.hideSpinner) e.hideSpinner = [] { Loading::dismiss(); };
    if (!e.successToast) e.successToast = [](QString text) { Loading::success(text); };
    if (!e.errorToast) e.errorToast = [](QString text) { Loading::error(text); };
    m_effects = std::move(e);
}

void HistoryController::onInit() {
    startTokenListener(this);
    initRefresh(20);
    fetchData();
}

void HistoryController::onClose() { stopTokenListener(); }

int HistoryController::columns(qreal availableWidth) {
    // At least one column, also for a width below 40, where the quotient turns negative.
    return std::max(1, static_cast<int>(std::floor((availableWidth - 40) / kTileWidth)));
}

void HistoryController::refresh() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onRefresh();
    });
}

void HistoryController::fetchData() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->load();
    });
}

QCoro::Task<> HistoryController::load() {
    const QPointer<HistoryController> self(this);
    const Effects effects = m_effects; // the request's closure outlives a controller gone meanwhile
    // The records of a session that ended meanwhile stay out of the grid; the token change
    // already emptied it or asked again (and that delivery releases waiting callers).
    const SessionTicket ticket;
    QCoro::Task<QList<History>> request = effects.syncFromRemote(kRecentCount);
    const QList<History> list = co_await std::move(request);
    if (!self || !ticket.current()) co_return;
    endLoad(list);
}

void HistoryController::onItemsChanged() {
    // Rows keep the order and number of items(), because onSelectHistory() and deleteAt() use a
    // row's index to find its record.
    QList<HistoryRow> rows;
    for (const History& h : items()) {
        rows << HistoryRow{.vodName = h.vodName.value_or(QString()),
                           .vodPic = h.vodPic.value_or(QString()),
                           .episode = h.episode.value_or(QString()),
                           .nowTime = h.nowTimeStr().value_or(QString()),
                           .newContinue = h.vodSummary ? h.vodSummary->newContinue.value_or(QString()) : QString()};
    }
    m_rows.setRows(std::move(rows));
}

void HistoryController::onTokenChanged() { refresh(); }

void HistoryController::onTokenCleared() {
    // As in removeId(), the paging starts over so that the list delivered next, here an empty one,
    // counts as page 1.
    initRefresh(pageSize());
    endLoad({});
}

void HistoryController::onSelectHistory(int index) {
    if (index < 0 || index >= itemCount()) return;
    const History& record = items().at(index);
    m_effects.openVideo({{QStringLiteral("id"), record.vodId.value_or(QString())},
                         {QStringLiteral("name"), record.vodName.value_or(QString())},
                         {QStringLiteral("history"), QVariant::fromValue(record)},
                         {QStringLiteral("entrance"), QStringLiteral("观看历史")}});
}

void HistoryController::deleteAt(int index) {
    if (index < 0 || index >= itemCount()) return;
    // The record is copied now: the list may change while the deletion waits, and an index would
    // then point to another one.
    CrashGuard::spawn([self = QPointer(this), record = items().at(index)]() -> QCoro::Task<> {
        if (self) co_await self->onDeleteHistory(record);
    });
}

QCoro::Task<> HistoryController::onDeleteHistory(History record) {
    const QPointer<HistoryController> self(this);
    const Effects effects = m_effects; // the messages outlive a page gone meanwhile
    effects.showSpinner();
    // Covers exits the handler below does not, such as an exception not derived from
    // std::exception. The ordinary path dismisses the guard and hides the spinner itself, so that
    // this happens before a message appears.
    auto hide = qScopeGuard([hideSpinner = effects.hideSpinner] { hideSpinner(); });
    QCoro::Task<> deletion = effects.deleteHistory(record.id.value_or(QString()), record.vodId.value_or(QString()));
    // The handler only notes the text, so both outcomes share the same hiding of the spinner.
    std::optional<QString> failure;
    try {
        co_await std::move(deletion);
    } catch (const std::exception& e) {
        failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    }
    hide.dismiss();
    effects.hideSpinner();
    if (failure) {
        effects.errorToast(*failure);
        co_return;
    }
    effects.successToast(trText(QStringLiteral("删除成功")));
    // Reached only after a deletion that did not throw; a failed one leaves the row in place.
    if (self) self->removeId(record.id);
}

void HistoryController::removeId(const std::optional<QString>& id) {
    // Works on a copy of the shown list and asks the service for nothing, so the other rows stay
    // without a reload.
    QList<History> kept = items();
    kept.removeIf([&](const History& h) { return h.id == id; });
    // The shown list only: a page of its own, delivered as page 1.
    initRefresh(pageSize());
    endLoad(kept);
}

} // namespace velmoro
