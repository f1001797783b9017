// The title request form: the types offered, what a submission sends and how the form ends.
#include "common/models/vod_type.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "pages/movie_seek/movie_seek_controller.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTimer>

using namespace velmoro;

namespace {
// Wraps data in a successful answer, with 200 as the code.
ApiResult okWith(const QJsonValue& data) {
    ApiResult r;
    r.code = 200;
    r.data = data;
    return r;
}

// Stands in for the backend and the user interface, and records what the form does to both. The
// effects point back to this object, so it has to stay in place and outlive the controller that
// uses them.
struct Service {
    QList<std::pair<QString, int>> submitted; // (content, other_id)
    // The three types differ in their id on purpose: a number, a number as text and none at all.
    // The submission tests choose them by their position in this list.
    ApiResult typesAnswer = okWith(QJsonObject{
        {"list", QJsonArray{QJsonObject{{"t_id", 1}, {"t_name", "电影"}}, QJsonObject{{"t_id", "2"}, {"t_name", "电视剧"}},
                            QJsonObject{{"t_name", "其他"}}}}});
    ApiResult submitAnswer = okWith(QJsonValue::Null);
    QStringList toasts; // "ok:..." or "error:..."
    int spinner = 0;    // shown minus hidden

    MovieSeekController::Effects effects() {
        // The answer is read when the request runs, not when the effects are made, so a test may
        // change it between two calls.
        return {.vodTypes = [this]() -> QCoro::Task<ApiResult> { co_return typesAnswer; },
                .submit = [this](QString content, int otherId) -> QCoro::Task<ApiResult> {
                    // Recorded before the wait, so a submission counts even if its answer is a
                    // failure. The short timer then suspends the coroutine, which makes the form
                    // pass through a real waiting state with its spinner.
                    submitted.append({content, otherId});
                    QTimer t;
                    t.start(5);
                    co_await t;
                    co_return submitAnswer;
                },
                .showSpinner = [this] { ++spinner; },
                .hideSpinner = [this] { --spinner; },
                .successToast = [this](QString text) { toasts << QStringLiteral("ok:") + text; },
                .errorToast = [this](QString text) { toasts << QStringLiteral("error:") + text; }};
    }
};

// The member order matters: the service is built before the controller and destroyed after it,
// since the controller's effects point into it. The constructor waits for the types, so each test
// starts with a filled list.
struct Fixture {
    Service service;
    MovieSeekController controller{nullptr};
    Fixture() {
        controller.setEffects(service.effects());
        test::await(controller.fetchTypes());
    }
};
} // namespace

class TestMovieSeek : public QObject {
    Q_OBJECT

private Q_SLOTS:

    // The title is checked before anything else happens: the user gets a message, nothing is sent,
    // and the spinner is balanced at zero.
    void emptyTitleSendsNothing() {
        Fixture f;
        test::await(f.controller.onSubmit());
        QCOMPARE(f.service.toasts, QStringList{"error:请输入片名"});
        QVERIFY(f.service.submitted.isEmpty());
        QCOMPARE(f.service.spinner, 0);
    }

    // The chosen type's id, 0 without a type or when the type has none.
    void submissionNamesTheType_data() {
        QTest::addColumn<int>("choice"); // -1: none chosen
        QTest::addColumn<int>("otherId");
        QTest::newRow("no type") << -1 << 0;
        QTest::newRow("type 1") << 0 << 1;
        QTest::newRow("id as text") << 1 << 2;
        QTest::newRow("type without id") << 2 << 0;
    }
    void submissionNamesTheType() {
        QFETCH(int, choice);
        QFETCH(int, otherId);
        Fixture f;
        f.controller.setTitle(QStringLiteral("长安十二时辰"));
        // A choice of -1 skips the selection altogether, leaving the form as it is when the user
        // never opens the list.
        if (choice >= 0) f.controller.onSelectType(choice);
        test::await(f.controller.onSubmit());
        // Comparing the whole list also proves that exactly one submission was made.
        QCOMPARE(f.service.submitted, (QList<std::pair<QString, int>>{{QStringLiteral("长安十二时辰"), otherId}}));
    }

    void successResetsTheForm() {
        Fixture f;
        f.controller.setTitle(QStringLiteral("片名"));
        f.controller.onSelectType(1);
        QCOMPARE(f.controller.selectedName(), QStringLiteral("电视剧"));
        test::await(f.controller.onSubmit());
        QCOMPARE(f.service.toasts, QStringList{"ok:提交成功"});
        QCOMPARE(f.controller.title(), QString());
        // The selected type and the selected index are cleared together. Were only one of them
        // reset, the selector would show one thing and the next submission would send another.
        QVERIFY(!f.controller.selectedType());
        QCOMPARE(f.controller.selectedIndex(), -1);
        QCOMPARE(f.service.spinner, 0);
    }

    // After a failure the user must be able to try again without typing anew, so title and type
    // stay and the service's own message is shown.
    void failureKeepsTheForm() {
        Fixture f;
        f.service.submitAnswer = ApiResult::failure(QStringLiteral("提交太频繁"), 400);
        f.controller.setTitle(QStringLiteral("片名"));
        f.controller.onSelectType(0);
        test::await(f.controller.onSubmit());
        QCOMPARE(f.service.toasts, QStringList{"error:提交太频繁"});
        QCOMPARE(f.controller.title(), QStringLiteral("片名"));
        QCOMPARE(f.controller.selectedIndex(), 0);
        // A failure without a message shows nothing.
        f.service.submitAnswer = ApiResult::failure(QString(), 500);
        // Goes through without setting the title again, because the first failure kept it. The
        // toast count below therefore stays at one although a second request failed.
        test::await(f.controller.onSubmit());
        QCOMPARE(f.service.toasts.size(), 1);
        QCOMPARE(f.service.spinner, 0);
    }

    void choosingATypeClosesTheList() {
        Fixture f;
        QCOMPARE(f.controller.typesModel()->count(), 3);
        f.controller.onSwitchType();
        QVERIFY(f.controller.typePickerOpen());
        f.controller.onSelectType(2);
        QVERIFY(!f.controller.typePickerOpen());
        QCOMPARE(f.controller.selectedName(), QStringLiteral("其他"));
        // The first call opens the list and the second closes it, so the switch is a toggle and
        // does not need a choice to close.
        f.controller.onSwitchType();
        f.controller.onSwitchType();
        QVERIFY(!f.controller.typePickerOpen());
    }

    // The type is optional: without any types to offer, a request with a title still goes out,
    // with 0 in place of the id.
    void failedTypesOfferNone() {
        Service service;
        service.typesAnswer = ApiResult::failure(QStringLiteral("请求失败"));
        MovieSeekController controller(nullptr);
        controller.setEffects(service.effects());
        test::await(controller.fetchTypes());
        QCOMPARE(controller.typesModel()->count(), 0);
        controller.setTitle(QStringLiteral("片名"));
        test::await(controller.onSubmit());
        QCOMPARE(service.submitted.size(), 1);
        QCOMPARE(service.submitted.first().second, 0);
    }

    // A type list that did not come is asked for again when the form is shown again, so the
    // selector is not gone for the rest of the session; once there, it is not asked for again.
    void failedTypesAreAskedForAgainOnTheNextVisit() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        // A failed check returns from the test at once, so the registry is emptied by a guard and
        // not by a last line.
        auto clear = qScopeGuard([] { Registry::clear(); });
        auto service = std::make_shared<Service>();
        service->typesAnswer = ApiResult::failure(QStringLiteral("请求失败"));
        auto requests = std::make_shared<int>(0);
        MovieSeekController::Effects effects = service->effects();
        // Replaces the request for the types with one that counts. It shares ownership of the
        // service, which keeps it alive for the other effects, whose pointer to it is plain, until
        // the controller is destroyed. That happens in the guard, after the local variables below
        // it are gone.
        effects.vodTypes = [service, requests]() -> QCoro::Task<ApiResult> {
            ++*requests;
            co_return service->typesAnswer;
        };
        Registry::put(std::make_unique<MovieSeekController>(nullptr)).setEffects(std::move(effects));

        // Builds the page, looks for the selector and destroys the page again on return, so each
        // call is one visit. The controller stays in the registry between the visits and carries
        // the loaded types from one to the next.
        auto visit = [&](bool selectorShown) {
            test::ShownPage page("MovieSeekPage", QSize(900, 600));
            QVERIFY(page.item);
            QVERIFY(QTest::qWaitForWindowExposed(&page.window));
            QTRY_COMPARE(test::shown(test::named(page.item.get(), QStringLiteral("movieSeekType"))), selectorShown);
            QVERIFY(page.clean());
        };
        visit(false);
        QCOMPARE(*requests, 1);
        service->typesAnswer = okWith(QJsonObject{{"list", QJsonArray{QJsonObject{{"t_id", 1}, {"t_name", "电影"}}}}});
        visit(true);
        QCOMPARE(*requests, 2);
        visit(true);
        // The third visit shows the selector from the types already held, so the count stays at
        // two.
        QCOMPARE(*requests, 2);
    }
};

VELMORO_TEST_MAIN(TestMovieSeek)
#include "tst_movie_seek.moc"
