/*
 * Lists the collected titles of one kind at a time and lets them be played or removed. refreshRows
 * is where the paths meet: construction, new effects, a tab change and the store's signal all lead
 * to it, and it fills m_shown and the row model together. Clicks come in as row numbers and are
 * looked up in m_shown. Outside access goes through m_effects, whose defaults use CollectStore and
 * RootController.
 */
#include "pages/collection/collection_controller.h"

#include "common/stores/collect_store.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QPointer>

namespace velmoro {

CollectionController::CollectionController(QObject* parent)
    : QObject(parent) {
    setEffects({});
    // The store has to be registered before this controller is built for its changes to reach
    // refreshRows.
    if (CollectStore* store = Registry::find<CollectStore>())
        connect(store, &CollectStore::collectionsChanged, this, &CollectionController::refreshRows);
}

CollectionController* CollectionController::create(QQmlEngine*, QJSEngine*) {
    static_assert(!std::is_default_constructible_v<CollectionController>, "QML would construct its own instance");
    if (!isRegistered()) Registry::put(std::make_unique<CollectionController>(nullptr));
    CollectionController* instance = &to();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// Only empty functions get a default, so a caller can replace one and keep the others. The rows
// are read again because the list source may have changed.
void CollectionController::setEffects(Effects e) {
    if (!e.list) e.list = [](CollectType type) {
        return CollectStore::isRegistered() ? CollectStore::to().collections(type) : QList<CollectionList>();
    };
    if (!e.openVideo) e.openVideo = [](QVariantMap args) {
        // The root is looked up at each call, so it may be registered after this controller.
        if (RootController* root = Registry::find<RootController>()) root->selectVideoPlayer(args);
    };
    if (!e.remove) e.remove = [](std::optional<QString> type, qint64 vodId) -> QCoro::Task<bool> {
        if (!CollectStore::isRegistered()) co_return false;
        co_return co_await CollectStore::to().removeCollect(std::move(type), vodId);
    };
    m_effects = std::move(e);
    refreshRows();
}

QStringList CollectionController::tabKeys() {
    QStringList keys;
    for (CollectType type : CollectTypes::all()) keys << CollectTypes::labelKey(type);
    return keys;
}

void CollectionController::selectTab(int index) {
    if (index >= 0 && index < CollectTypes::all().size()) onSelectTab(CollectTypes::all().at(index));
}

void CollectionController::onSelectTab(CollectType type) {
    if (type == m_currentTab) return;
    m_currentTab = type;
    Q_EMIT currentTabChanged();
    refreshRows();
}

void CollectionController::refreshRows() {
    // The records are kept beside the rows because a row carries no vodId to play or remove by.
    m_shown = currentCollectList();
    QList<CollectionRow> rows;
    for (const CollectionList& c : m_shown)
        rows << CollectionRow{.vodName = c.vodName.value_or(QString()),
                              .vodPic = c.vodPic.value_or(QString()),
                              .newContinue = c.newContinue.value_or(QString())};
    m_rows.setRows(std::move(rows));
}

void CollectionController::playAt(int index) {
    if (index >= 0 && index < m_shown.size()) onPlayCollect(m_shown.at(index));
}

void CollectionController::removeAt(int index) {
    if (index < 0 || index >= m_shown.size()) return;
    // The task holds its own copy of the record, as a refresh may replace m_shown before it runs.
    CrashGuard::spawn([self = QPointer(this), record = m_shown.at(index)]() -> QCoro::Task<> {
        if (self) co_await self->onRemoveCollect(record);
    });
}

void CollectionController::onPlayCollect(const CollectionList& record) {
    if (!record.vodId) return;
    m_effects.openVideo({{QStringLiteral("id"), QString::number(*record.vodId)},
                         {QStringLiteral("name"), record.vodName.value_or(QString())},
                         {QStringLiteral("entrance"), QStringLiteral("我的收藏")}});
}

QCoro::Task<> CollectionController::onRemoveCollect(CollectionList record) {
    if (!record.vodId) co_return;
    // The type sent is the current tab's enum value as text; the record itself is not asked.
    const std::optional<QString> type = QString::number(static_cast<int>(m_currentTab));
    // This copy lives in the coroutine's frame, so the removal function survives a setEffects call
    // or the controller's end during the wait.
    const Effects effects = m_effects;
    QCoro::Task<bool> removal = effects.remove(type, *record.vodId);
    // No member is used after the wait, so no guard is needed. The rows are not changed here but
    // when the store signals collectionsChanged.
    co_await std::move(removal);
}

} // namespace velmoro
