// The community screens built from their QML: what a viewer sees once the answers arrive.
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "common/stores/invite_store.h"
#include "pages/feedback/feedback_controller.h"
#include "pages/invite/invite_controller.h"
#include "pages/message/message_controller.h"
#include "support/api_answers.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickView>

using namespace velmoro;
using namespace velmoro::test;

namespace {
// Walks every item below root, not root itself, and counts those whose text property equals the
// given string exactly and that shown() accepts. An item without a text property reads as an empty
// string. The walk goes on below items that don't match, so nested labels are found. Comparing
// with exactly 1 also catches an entry that is shown twice.
int countShownText(QQuickItem* root, const QString& text) {
    int n = 0;
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && shown(child)) ++n;
        n += countShownText(child, text);
    }
    return n;
}
} // namespace

// Each test registers its controller with canned answers first and only then loads the real page,
// so no request made while the page builds goes past the fakes. Answers arrive through the event
// loop, which is why the first check after a load or a tab switch waits. cleanup() then takes the
// page and its controllers down again for the next test.
class TestCommunityPages : public QObject {
    Q_OBJECT
    std::unique_ptr<QQuickView> m_view;
    QList<QQmlError> m_warnings;

    // Builds a fresh view and engine for the page, so no QML state passes from one test to the
    // next. The argument is a path below the pages folder, such as "message/MessagePage.qml".
    void load(const QString& page) {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The root item takes the size of the view, so the page is laid out at 1280 by 900
        // whatever size it asks for.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 900);
        // Connected before setSource(), because binding errors can already be reported while the
        // page is being created.
        connect(m_view->engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& w) { m_warnings << w; });
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velmoro/pages/") + page));
        // A qrc source loads synchronously, so the status is final here. value(0) gives an empty
        // error when the list is empty, which keeps the message expression valid on success too.
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    // Null until load() has created the page.
    QQuickItem* root() const { return m_view->rootObject(); }

private Q_SLOTS:
    // Storage is initialised before it is registered, and localization only after it, on the
    // reference put() returns. Both stay registered for all the tests; cleanup() leaves them
    // alone.
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
    }

    // Runs after every test. The view goes first: the page's bindings are gone before the
    // controllers they use are removed, and a warning raised during teardown still counts. All the
    // controllers are removed whichever one the test registered.
    void cleanup() {
        m_view.reset();
        // Printed before the check, since a failed QVERIFY names only the expression and not the
        // warnings.
        for (const QQmlError& e : m_warnings) qWarning().noquote() << e.toString();
        QVERIFY(m_warnings.isEmpty());
        Registry::remove<FeedbackController>();
        Registry::remove<MessageController>();
        Registry::remove<InviteController>();
        Registry::remove<InviteStore>();
    }

    // The dialog's form gets its types, and the other tab the earlier feedback with its reply.
    void feedbackDialogShowsTypesAndReplies() {
        FeedbackController& dialog = Registry::put(std::make_unique<FeedbackController>(nullptr));
        dialog.prepareNew = [](NewFeedbackController& page) {
            NewFeedbackController::Effects e;
            e.fetchTags = []() -> QCoro::Task<ApiResult> {
                co_return answer(200, QJsonArray{QJsonObject{{"id", "1"}, {"tag_name", "播放问题"}},
                                            QJsonObject{{"id", "2"}, {"tag_name", "其他"}}});
            };
            page.setEffects(std::move(e));
        };
        dialog.prepareMy = [](MyFeedbackController& page) {
            page.setEffects({.fetch = []() -> QCoro::Task<ApiResult> {
                co_return answer(200, QJsonArray{QJsonObject{{"add_time", "2024-05-01"}, {"feed_cont", "卡"}, {"feed_back", "已修复"}}});
            }});
        };
        load(QStringLiteral("feedback/FeedbackPage.qml"));
        QTRY_COMPARE(countShownText(root(), QStringLiteral("播放问题")), 1);
        QCOMPARE(countShownText(root(), QStringLiteral("其他")), 1);
        QVERIFY(dialog.newFeedback());
        // selectTag() takes a position in the list, not an id: position 1 is the second tag, whose
        // id is "2".
        dialog.newFeedback()->selectTag(1);
        QCOMPARE(dialog.newFeedback()->selectedTagId(), QStringLiteral("2"));
        dialog.onSelectTab(FeedbackController::MyFeedback);
        QTRY_COMPARE(countShownText(root(), QStringLiteral("已修复")), 1);
    }

    // The form is rebuilt when its tab comes back: it shows what it kept, and that is what
    // "提交" sends.
    void feedbackFormShowsWhatItSendsAfterTabSwitch() {
        FeedbackController& dialog = Registry::put(std::make_unique<FeedbackController>(nullptr));
        // Stays empty until the fake submit runs, so has_value() tells that the form really got as
        // far as sending.
        std::optional<Api::Feedback> sent;
        dialog.prepareNew = [&sent](NewFeedbackController& page) {
            NewFeedbackController::Effects e;
            e.fetchTags = []() -> QCoro::Task<ApiResult> {
                co_return answer(200, QJsonArray{QJsonObject{{"id", "1"}, {"tag_name", "播放问题"}}});
            };
            e.submit = [&sent](Api::Feedback f) -> QCoro::Task<ApiResult> {
                sent = f;
                // The code 500 makes this the refused path, which the last check of the test
                // depends on.
                co_return answer(500, QJsonValue::Null, QStringLiteral("忙"));
            };
            e.showSpinner = [] {};
            e.hideSpinner = [] {};
            e.errorToast = [](QString) {};
            page.setEffects(std::move(e));
        };
        dialog.prepareMy = [](MyFeedbackController& page) {
            page.setEffects({.fetch = []() -> QCoro::Task<ApiResult> { co_return answer(200, QJsonArray{}); }});
        };
        load(QStringLiteral("feedback/FeedbackPage.qml"));
        QTRY_COMPARE(countShownText(root(), QStringLiteral("播放问题")), 1);
        dialog.newFeedback()->selectTag(0);
        named(root(), QStringLiteral("feedbackDescription"))->setProperty("text", QStringLiteral("播放卡顿"));
        named(root(), QStringLiteral("feedbackContact"))->setProperty("text", QStringLiteral("qq 123"));

        dialog.onSelectTab(FeedbackController::MyFeedback);
        // Waits until the field is really gone. Without this the checks below could read the old
        // item and prove nothing about a rebuilt form.
        QTRY_VERIFY(!named(root(), QStringLiteral("feedbackDescription")));
        dialog.onSelectTab(FeedbackController::NewFeedback);
        QTRY_VERIFY(named(root(), QStringLiteral("feedbackDescription")));

        // Looked up again because the item filled in earlier no longer exists.
        QQuickItem* description = named(root(), QStringLiteral("feedbackDescription"));
        QCOMPARE(description->property("text").toString(), QStringLiteral("播放卡顿"));
        QCOMPARE(named(root(), QStringLiteral("feedbackContact"))->property("text").toString(), QStringLiteral("qq 123"));
        // Enabled without choosing the tag again, so the selection made before the switch has to
        // count still.
        QVERIFY(named(root(), QStringLiteral("feedbackSubmit"))->isEnabled());
        // What the viewer corrects after coming back is what goes.
        description->setProperty("text", QStringLiteral("播放卡顿，已重启"));
        dialog.newFeedback()->submit();
        QTRY_VERIFY(sent.has_value());
        QCOMPARE(sent->feedCont, QStringLiteral("播放卡顿，已重启"));
        QCOMPARE(sent->contactNumber, QStringLiteral("qq 123"));
        // A refused feedback keeps the form as it is shown.
        QTRY_COMPARE(description->property("text").toString(), QStringLiteral("播放卡顿，已重启"));
    }

    void messagePageShowsMessages() {
        MessageController& messages = Registry::put(std::make_unique<MessageController>(nullptr));
        // Gives the same single message whatever number is asked for.
        messages.setEffects({.fetch = [](int) -> QCoro::Task<ApiResult> {
                                 co_return answer(200, QJsonObject{{"list", QJsonArray{QJsonObject{{"sys_title", "欢迎"},
                                                                                             {"sys_time", "1700000000"},
                                                                                             {"sys_end_url", "https://a.test"}}}}});
                             },
                             .openUrl = [](QString) { return true; }});
        messages.onInit();
        load(QStringLiteral("message/MessagePage.qml"));
        QTRY_COMPARE(countShownText(root(), QStringLiteral("欢迎")), 1);
        // The link has to be readable on the page as text of its own.
        QCOMPARE(countShownText(root(), QStringLiteral("https://a.test")), 1);
    }
};

VELMORO_TEST_MAIN(TestCommunityPages)
#include "tst_community_pages.moc"
