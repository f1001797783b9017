/*
 * Runs the feedback dialog: FeedbackController owns one controller per tab, creates each on demand
 * and drops both when the dialog opens again. The form's controller loads the types, checks what
 * is entered and uploads pictures before it sends the feedback; the list's controller turns
 * earlier feedback into display rows. Network calls go through replaceable Effects. Because a
 * controller can be destroyed while a request is pending, the coroutines copy the effects and hold
 * a QPointer to themselves, which they test before touching members again.
 */
#include "pages/feedback/feedback_controller.h"

#include "common/mixins/user_store_mixin.h"
#include "common/routers/app_navigator.h"
#include "common/services/config_service.h"
#include "common/services/translation_service.h"
#include "common/widgets/alert_utils.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "pages/auth/auth_controller.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

namespace velmoro {

// ---- new feedback ----

NewFeedbackController::NewFeedbackController(QObject* parent)
    : QObject(parent) {
    setEffects({});
}

// Fills only the gaps, so a caller may replace a single effect and keep the defaults for the rest.
// The set is replaced as a whole: an effect given in an earlier call is lost unless it is passed
// again.
void NewFeedbackController::setEffects(Effects e) {
    if (!e.fetchTags) e.fetchTags = [] { return Api::feedTag(); };
    if (!e.upload) e.upload = [](QString path) -> QCoro::Task<QString> {
        if (!ConfigService::isRegistered()) co_return QString();
        co_return co_await ConfigService::to().uploadFile(path);
    };
    if (!e.submit) e.submit = [](Api::Feedback f) { return Api::feedAddInfo(std::move(f)); };
    if (!e.version) e.version = [] { return ConfigService::isRegistered() ? ConfigService::to().version() : QString(); };
    if (!e.appName) e.appName = [] { return ConfigService::isRegistered() ? ConfigService::to().appName() : QString(); };
    if (!e.showSpinner) e.showSpinner = [] { Loading::show(); };
    if (!e.hideSpinner) e.hideSpinner = [] { Loading::dismiss(); };
    if (!e.successToast) e.successToast = [](QString text) { Loading::success(text); };
    if (!e.errorToast) e.errorToast = [](QString text) { Loading::error(text); };
    m_effects = std::move(e);
}

void NewFeedbackController::setLoadingTags(bool loading) {
    if (loading == m_isLoadingTags) return;
    m_isLoadingTags = loading;
    Q_EMIT isLoadingTagsChanged();
}

QCoro::Task<> NewFeedbackController::fetchTypes() {
    const QPointer<NewFeedbackController> self(this);
    // The copy keeps the called closure alive while the request is suspended, even if open()
    // destroys this controller and its m_effects meanwhile.
    const Effects effects = m_effects;
    setLoadingTags(true);
    QCoro::Task<ApiResult> request = effects.fetchTags();
    const ApiResult result = co_await std::move(request);
    if (!self) co_return;
    // A failure keeps the placeholders: no type can be chosen, so nothing can be sent.
    if (!result.ok()) co_return;
    QList<FeedbackTag> tags;
    for (const QJsonValue& v : result.dataList()) {
        // An entry that does not parse into a tag is left out; the others still appear.
        if (const std::optional<FeedbackTag> tag = FeedbackTag::fromJson(v.toObject())) tags << *tag;
    }
    m_tags.setRows(std::move(tags));
    setLoadingTags(false);
}

void NewFeedbackController::selectTag(int index) {
    if (index < 0 || index >= m_tags.rows().size()) return;
    onSelectTag(m_tags.rows().at(index));
}

void NewFeedbackController::onSelectTag(const FeedbackTag& tag) {
    // A copy, so reloading the rows leaves the choice as it was.
    m_selectedTag = tag;
    Q_EMIT selectedTagChanged();
}

void NewFeedbackController::setDescription(const QString& text) {
    // The limit counts UTF-16 units: of a 160 unit text the first 150 stay. Appending past the
    // limit gives the same kept text, so no signal follows.
    const QString kept = text.left(kDescriptionLimit);
    if (kept == m_description) return;
    m_description = kept;
    Q_EMIT descriptionChanged();
}

void NewFeedbackController::setContact(const QString& text) {
    if (text == m_contact) return;
    m_contact = text;
    Q_EMIT contactChanged();
}

// The tests go from cheap to costly: existence, size, then the image reader, which has to open the
// file. A file of exactly 10485760 bytes still passes.
QString NewFeedbackController::pictureProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return trText(QStringLiteral("找不到该文件"));
    if (info.size() > kMaxPictureBytes) return trText(QStringLiteral("图片不能超过10MB"));
    QImageReader reader(path);
    if (reader.format().isEmpty() || !reader.canRead()) return trText(QStringLiteral("请选择图片文件"));
    return {};
}

QString NewFeedbackController::addImage(const QString& pathOrUrl) {
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    const QString problem = pictureProblem(path);
    if (!problem.isEmpty()) {
        m_effects.errorToast(problem);
        return problem;
    }
    m_images << path;
    Q_EMIT imagesChanged();
    return {};
}

void NewFeedbackController::pickerFailed(const QString& error) { AlertUtils::showCustom(error); }

void NewFeedbackController::removeImage(const QString& path) {
    // Takes out one entry per call, since addImage() lets the same path in twice.
    if (m_images.removeOne(path)) Q_EMIT imagesChanged();
}

void NewFeedbackController::submit() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onSubmit();
    });
}

QCoro::Task<> NewFeedbackController::onSubmit() {
    const QPointer<NewFeedbackController> self(this);
    const Effects effects = m_effects;
    if (!m_selectedTag) {
        effects.errorToast(trText(QStringLiteral("请选择反馈类型")));
        co_return;
    }
    // An empty description ends silently, and so does a second call while the first still waits
    // for its uploads or the answer.
    if (m_description.isEmpty() || m_submitting) co_return;
    m_submitting = true;
    // The form is copied before the first wait, so edits made during the uploads do not reach this
    // submission.
    Api::Feedback feedback;
    feedback.tagId = m_selectedTag->idText();
    feedback.tag = m_selectedTag->tagNameText();
    feedback.feedCont = m_description;
    feedback.contactNumber = m_contact;
    feedback.versionId = effects.version();
    feedback.appName = effects.appName();
    const QStringList images = m_images;
    effects.showSpinner();

    // Every picture at once; the feedback waits for all of them.
    std::vector<QCoro::Task<QString>> uploads;
    // A QCoro task starts running as soon as it is created, so this loop launches the uploads; the
    // next one collects the addresses in the order of the pictures.
    for (const QString& path : images) uploads.push_back(effects.upload(path));
    QStringList addresses;
    for (QCoro::Task<QString>& upload : uploads) addresses << co_await std::move(upload);
    // A picture that did not arrive is not silently dropped: the viewer hears of it and the
    // feedback waits until it can go with its pictures.
    if (addresses.contains(QString())) {
        effects.hideSpinner();
        effects.errorToast(trText(QStringLiteral("图片上传失败，请重试")));
        if (self) self->m_submitting = false;
        co_return;
    }
    if (!addresses.isEmpty()) feedback.feedPic = addresses.first();

    QCoro::Task<ApiResult> sending = effects.submit(feedback);
    const ApiResult result = co_await std::move(sending);
    // Spinner and messages use the copied effects ahead of the self test, so the viewer learns the
    // outcome even if this controller is gone.
    effects.hideSpinner();
    if (result.ok()) effects.successToast(trText(QStringLiteral("反馈成功")));
    else if (result.code < 0) effects.errorToast(trText(QStringLiteral("反馈失败")));
    else effects.errorToast(result.msg);
    if (!self) co_return;
    m_submitting = false;
    // A failed submission keeps the form filled for another try.
    if (result.ok()) onReset();
}

// Clears all fields before the first signal, so a handler never sees a half-emptied form.
void NewFeedbackController::onReset() {
    m_description.clear();
    m_contact.clear();
    m_images.clear();
    m_selectedTag.reset();
    Q_EMIT descriptionChanged();
    Q_EMIT contactChanged();
    Q_EMIT imagesChanged();
    Q_EMIT selectedTagChanged();
    Q_EMIT resetDone();
}

// ---- my feedback ----

MyFeedbackController::MyFeedbackController(QObject* parent)
    : QObject(parent) {
    setEffects({});
    initRefresh(20, false);
}

void MyFeedbackController::setEffects(Effects e) {
    if (!e.fetch) e.fetch = [] { return Api::feedHistory(); };
    m_effects = std::move(e);
}

void MyFeedbackController::refresh() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onRefresh();
    });
}

void MyFeedbackController::fetchData() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->load();
    });
}

QCoro::Task<> MyFeedbackController::load() {
    const QPointer<MyFeedbackController> self(this);
    const Effects effects = m_effects;
    QCoro::Task<ApiResult> request = effects.fetch();
    const ApiResult result = co_await std::move(request);
    if (!self) co_return;
    QList<FeedbackList> list;
    if (result.ok())
        for (const QJsonValue& v : result.dataList()) list << FeedbackList::fromJson(v.toObject());
    // Also reached after a failed request, with an empty list.
    endLoad(list);
}

void MyFeedbackController::onItemsChanged() {
    QList<FeedbackRow> rows;
    for (const FeedbackList& f : items())
        rows << FeedbackRow{.addTime = f.addTime.value_or(QString()),
                            .content = f.feedCont.value_or(QString()),
                            .reply = f.feedBack.value_or(QString())};
    m_rows.setRows(std::move(rows));
}

// ---- the dialog ----

FeedbackController::FeedbackController(QObject* parent)
    : QObject(parent) {}

FeedbackController* FeedbackController::create(QQmlEngine*, QJSEngine*) {
    static_assert(!std::is_default_constructible_v<FeedbackController>, "QML would construct its own instance");
    // QML and C++ share the registered instance. C++ ownership keeps the QML engine from deleting
    // an object that the registry holds.
    if (!isRegistered()) Registry::put(std::make_unique<FeedbackController>(nullptr));
    FeedbackController* instance = &to();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void FeedbackController::show() {
    if (!UserStore::isRegistered() || !UserStore::to().isUser()) {
        AuthController::show();
        return;
    }
    AppNavigator::instance().push(QStringLiteral("/feedback"));
}

void FeedbackController::open() {
    m_currentTab = NewFeedback;
    // Nothing of the last opening (a half-typed form, a late answer) reaches this one.
    m_new.reset();
    m_my.reset();
    // Both pages are null before the signals go out, so a handler calling ensureNewFeedback()
    // builds a new one instead of meeting the old.
    Q_EMIT currentTabChanged();
    Q_EMIT pagesChanged();
}

void FeedbackController::close() { AppNavigator::instance().pop(); }

NewFeedbackController* FeedbackController::ensureNewFeedback() {
    if (!m_new) {
        m_new = std::make_unique<NewFeedbackController>(nullptr);
        QJSEngine::setObjectOwnership(m_new.get(), QJSEngine::CppOwnership);
        // Must come before fetchTypes(), which copies the effects when it starts.
        if (prepareNew) prepareNew(*m_new);
        CrashGuard::spawn([page = QPointer(m_new.get())]() -> QCoro::Task<> {
            if (page) co_await page->fetchTypes();
        });
        // m_new is already set, so a handler that calls back in gets this same page rather than a
        // second one.
        Q_EMIT pagesChanged();
    }
    return m_new.get();
}

MyFeedbackController* FeedbackController::ensureMyFeedback() {
    if (!m_my) {
        m_my = std::make_unique<MyFeedbackController>(nullptr);
        QJSEngine::setObjectOwnership(m_my.get(), QJSEngine::CppOwnership);
        if (prepareMy) prepareMy(*m_my);
        m_my->refresh();
        Q_EMIT pagesChanged();
    }
    return m_my.get();
}

void FeedbackController::onSelectTab(int tab) {
    if (tab == m_currentTab || (tab != NewFeedback && tab != MyFeedback)) return;
    m_currentTab = tab;
    Q_EMIT currentTabChanged();
    // Without a list page there is nothing to refresh here: ensureMyFeedback() loads on creation.
    // Going back to the form asks for the types again only if the model holds none.
    if (tab == MyFeedback) {
        if (m_my) m_my->refresh();
    } else if (m_new && m_new->tagsModel()->count() == 0) {
        CrashGuard::spawn([page = QPointer(m_new.get())]() -> QCoro::Task<> {
            if (page) co_await page->fetchTypes();
        });
    }
}

} // namespace velmoro
