#pragma once

#include "common/apis/api.h"
#include "common/mixins/refreshable_mixin.h"
#include "common/models/feedback.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <memory>

namespace velmoro {

// An entry of the "my feedback" list.
struct FeedbackRow {
    Q_GADGET
    Q_PROPERTY(QString addTime MEMBER addTime)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QString reply MEMBER reply)
public:
    QString addTime, content, reply;
    bool operator==(const FeedbackRow&) const = default;
};

// The "new feedback" tab: type, description, pictures, contact and the submission.
class NewFeedbackController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by FeedbackController")
    Q_PROPERTY(velmoro::GadgetListModelBase* tags READ tagsModel CONSTANT)
    Q_PROPERTY(bool isLoadingTags READ isLoadingTags NOTIFY isLoadingTagsChanged)
    Q_PROPERTY(QString selectedTagId READ selectedTagId NOTIFY selectedTagChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(bool hasDescription READ hasDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString contact READ contact NOTIFY contactChanged)
    Q_PROPERTY(QStringList images READ images NOTIFY imagesChanged)
public:
    static constexpr int kDescriptionLimit = 150;
    static constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

    struct Effects {
        std::function<QCoro::Task<ApiResult>()> fetchTags;
        // The stored picture's address; "" when the upload failed.
        std::function<QCoro::Task<QString>(QString path)> upload;
        std::function<QCoro::Task<ApiResult>(Api::Feedback)> submit;
        std::function<QString()> version;
        std::function<QString()> appName;
        std::function<void()> showSpinner;
        std::function<void()> hideSpinner;
        std::function<void(QString)> successToast;
        std::function<void(QString)> errorToast;
    };

    explicit NewFeedbackController(QObject* parent);
    void setEffects(Effects effects);

    QCoro::Task<> fetchTypes();
    Q_INVOKABLE void selectTag(int index);
    void onSelectTag(const FeedbackTag& tag);
    // The text kept is cut at the limit.
    Q_INVOKABLE void setDescription(const QString& text);
    Q_INVOKABLE void setContact(const QString& text);
    // Asks the page for its file picker.
    Q_INVOKABLE void onImagePicker() { Q_EMIT pickerRequested(); }
    // The picker's answer: a picture Qt can read, at most 10 MB, joins the list; any other file
    // is refused with the reason. Returns the refusal ("" when taken).
    Q_INVOKABLE QString addImage(const QString& pathOrUrl);
    Q_INVOKABLE void pickerFailed(const QString& error);
    Q_INVOKABLE void removeImage(const QString& path);
    Q_INVOKABLE void submit();
    QCoro::Task<> onSubmit();
    Q_INVOKABLE void onReset();

    // Why a file cannot be sent as a feedback picture; "" when it can.
    static QString pictureProblem(const QString& path);

    GadgetListModel<FeedbackTag>* tagsModel() { return &m_tags; }
    bool isLoadingTags() const { return m_isLoadingTags; }
    const std::optional<FeedbackTag>& selectedTag() const { return m_selectedTag; }
    QString selectedTagId() const { return m_selectedTag ? m_selectedTag->idText() : QString(); }
    QString description() const { return m_description; }
    bool hasDescription() const { return !m_description.isEmpty(); }
    QString contact() const { return m_contact; }
    QStringList images() const { return m_images; }

Q_SIGNALS:
    void isLoadingTagsChanged();
    void selectedTagChanged();
    void descriptionChanged();
    void contactChanged();
    void imagesChanged();
    void pickerRequested();
    // The form was cleared after a successful submission: the page empties its fields.
    void resetDone();

private:
    void setLoadingTags(bool loading);

    Effects m_effects;
    GadgetListModel<FeedbackTag> m_tags;
    bool m_isLoadingTags = false;
    std::optional<FeedbackTag> m_selectedTag;
    QString m_description, m_contact;
    QStringList m_images;
    bool m_submitting = false;
};

// The "my feedback" tab: earlier feedback with the service's replies (one page).
class MyFeedbackController : public QObject, public RefreshableMixin<FeedbackList> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by FeedbackController")
    Q_PROPERTY(velmoro::GadgetListModelBase* feedbacks READ feedbacksModel CONSTANT)
public:
    struct Effects {
        std::function<QCoro::Task<ApiResult>()> fetch;
    };
    explicit MyFeedbackController(QObject* parent);
    void setEffects(Effects effects);
    Q_INVOKABLE void refresh();
    GadgetListModel<FeedbackRow>* feedbacksModel() { return &m_rows; }

protected:
    void fetchData() override;
    void onItemsChanged() override;

private:
    QCoro::Task<> load();
    Effects m_effects;
    GadgetListModel<FeedbackRow> m_rows;
};

// The feedback dialog: its two tabs and their pages' controllers, made anew on every opening.
class FeedbackController : public QObject, public Registered<FeedbackController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QStringList tabKeys READ tabKeys CONSTANT)
    Q_PROPERTY(velmoro::NewFeedbackController* newFeedback READ newFeedback NOTIFY pagesChanged)
    Q_PROPERTY(velmoro::MyFeedbackController* myFeedback READ myFeedback NOTIFY pagesChanged)
public:
    enum FeedbackTab { NewFeedback = 0, MyFeedback };
    Q_ENUM(FeedbackTab)

    explicit FeedbackController(QObject* parent);
    static FeedbackController* create(QQmlEngine*, QJSEngine*);
    // The entry points: the dialog for a phone user, the sign-in for anyone else.
    static void show();

    static QStringList tabKeys() { return {QStringLiteral("新的反馈"), QStringLiteral("我的反馈")}; }
    int currentTab() const { return m_currentTab; }

    // The dialog was built: a fresh form on the first tab.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void onSelectTab(int tab);
    // The tabs' pages, made when first shown.
    Q_INVOKABLE velmoro::NewFeedbackController* ensureNewFeedback();
    Q_INVOKABLE velmoro::MyFeedbackController* ensureMyFeedback();

    NewFeedbackController* newFeedback() const { return m_new.get(); }
    MyFeedbackController* myFeedback() const { return m_my.get(); }

    // Tests set the pages' effects before they are made.
    std::function<void(NewFeedbackController&)> prepareNew;
    std::function<void(MyFeedbackController&)> prepareMy;

Q_SIGNALS:
    void currentTabChanged();
    void pagesChanged();

private:
    int m_currentTab = NewFeedback;
    std::unique_ptr<NewFeedbackController> m_new;
    std::unique_ptr<MyFeedbackController> m_my;
};

} // namespace velmoro

