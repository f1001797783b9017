/*
 * Drives a form that fetches a list of video types and posts a title with an optional type id.
 * Service calls, spinner and toasts go through one replaceable set of function objects. A visit
 * fetches types only while none are held and no fetch is running; a good answer replaces the list
 * and clears the selection. Submitting copies its inputs before it suspends, and resets the form
 * only on success and only if the controller still exists.
 */
#include "pages/movie_seek/movie_seek_controller.h"

#include "common/apis/api.h"
#include "common/services/translation_service.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"

#include <QJsonArray>
#include <QPointer>
#include <QScopeGuard>

namespace velmoro {

MovieSeekController::MovieSeekController(QObject* parent)
    : QObject(parent) {
    // An empty set fills in every default, so later calls through m_effects never meet an empty
    // function.
    setEffects({});
}

MovieSeekController* MovieSeekController::create(QQmlEngine*, QJSEngine*) {
    static_assert(!std::is_default_constructible_v<MovieSeekController>, "QML would construct its own instance");
    if (!isRegistered()) Registry::put(std::make_unique<MovieSeekController>(nullptr)).onInit();
    MovieSeekController* instance = &to();
    // The registry was handed this object as a unique_ptr; C++ ownership keeps the QML engine from
    // deleting it too.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void MovieSeekController::setEffects(Effects e) {
    if (!e.vodTypes) e.vodTypes = [] { return Api::appUserReportVodType(); };
    if (!e.submit) e.submit = [](QString content, int otherId) { return Api::appUserReportAdd(std::move(content), otherId); };
    if (!e.showSpinner) e.showSpinner = [] { Loading::show(); };
    if (!e.hideSpinner) e.hideSpinner = [] { Loading::dismiss(); };
    if (!e.successToast) e.successToast = [](QString text) { Loading::success(text); };
    if (!e.errorToast) e.errorToast = [](QString text) { Loading::error(text); };
    m_effects = std::move(e);
}

void MovieSeekController::onInit() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->fetchTypes();
    });
}

void MovieSeekController::onVisit() {
    // A failed answer would otherwise hide the selector until the application restarts.
    if (m_fetchingTypes || !m_types.isEmpty()) return;
    onInit();
}

QCoro::Task<> MovieSeekController::fetchTypes() {
    const QPointer<MovieSeekController> self(this);
    m_fetchingTypes = true;
    QCoro::Task<ApiResult> request = m_effects.vodTypes();
    // The controller can be destroyed during this wait, so no member is touched before the check
    // of self.
    const ApiResult result = co_await std::move(request);
    if (!self) co_return;
    m_fetchingTypes = false;
    // The fetching flag is already cleared here, so a failed answer that leaves the list empty
    // lets the next visit try again.
    if (!result.ok()) co_return;
    QList<VodType> types;
    QList<VodTypeView> rows;
    for (const QJsonValue& v : result.dataJson().value(QStringLiteral("list")).toArray()) {
        if (!v.isObject()) continue;
        types << VodType::fromJson(v.toObject());
        // Types and rows grow in step, and an entry that is no object is skipped in both, so a
        // row's index is also its index in m_types.
        rows << VodTypeView{.name = types.constLast().tName.value_or(QString())};
    }
    m_types = std::move(types);
    // The old index may not exist in the new list or may mean another type, so nothing stays
    // selected.
    setSelected(-1);
    m_typeRows.setRows(std::move(rows));
}

void MovieSeekController::onSwitchType() { setPickerOpen(!m_typePickerOpen); }

void MovieSeekController::onSelectType(int index) {
    // With three types, 0 to 2 select, while -1 or 3 keep the selection as it was; the picker
    // closes either way.
    if (index >= 0 && index < m_types.size()) setSelected(index);
    setPickerOpen(false);
}

void MovieSeekController::onReset() {
    setTitle(QString());
    setSelected(-1);
}

void MovieSeekController::submit() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onSubmit();
    });
}

QCoro::Task<> MovieSeekController::onSubmit() {
    if (m_title.isEmpty()) {
        m_effects.errorToast(trText(QStringLiteral("请输入片名")));
        co_return;
    }
    const QPointer<MovieSeekController> self(this);
    const QString content = m_title;
    // No selection and a type without an id are both sent as 0.
    const int otherId = m_selectedType ? m_selectedType->tId.value_or(0) : 0;
    const Effects effects = m_effects; // the toasts outlive a page closed meanwhile
    effects.showSpinner();
    // Hidden however the request ends.
    auto hide = qScopeGuard([hideSpinner = effects.hideSpinner] { hideSpinner(); });
    QCoro::Task<ApiResult> request = effects.submit(content, otherId);
    const ApiResult result = co_await std::move(request);
    // The guard covers leaving by an exception; here it is disarmed so that the spinner is hidden
    // once, before a toast appears.
    hide.dismiss();
    effects.hideSpinner();
    if (result.ok()) {
        effects.successToast(trText(QStringLiteral("提交成功")));
        if (self) self->onReset();
    } else if (!result.msg.isEmpty()) {
        effects.errorToast(result.msg);
    }
}

void MovieSeekController::setTitle(const QString& title) {
    if (m_title == title) return;
    m_title = title;
    Q_EMIT titleChanged();
}

void MovieSeekController::setPickerOpen(bool open) {
    if (m_typePickerOpen == open) return;
    m_typePickerOpen = open;
    Q_EMIT typePickerOpenChanged();
}

void MovieSeekController::setSelected(int index) {
    // A non-negative index must lie inside m_types; onSelectType checks that, and the other
    // callers pass -1.
    const std::optional<VodType> type = index >= 0 ? std::optional<VodType>(m_types.at(index)) : std::nullopt;
    if (m_selectedIndex == index && m_selectedType == type) return;
    m_selectedIndex = index;
    m_selectedType = type;
    Q_EMIT selectedTypeChanged();
}

} // namespace velmoro
