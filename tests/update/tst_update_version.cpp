// Which offered version counts as newer, and when the check asks the service and shows its
// alerts: a mandatory update on every check, any other once per process unless forced, and
// one request per hour.
#include "common/models/update_info.h"
#include "common/models/vod_json.h"
#include "common/services/version_check_service.h"
#include "common/utils/version_utils.h"
#include "common/widgets/update_alert_controller.h"
#include "pages/about/about_controller.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "common/stores/user_store.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>

using namespace velmoro;

namespace {
// Builds one platform's entry as the service would send it, with all six keys filled in. The
// version number under "versions" stays 10100 whatever name is offered, so every verdict in these
// tests rests on "versions_name" alone.
QJsonObject offer(const QString& version, bool force, const QString& url = QStringLiteral("https://dl.example/Velmoro.tar.gz")) {
    QJsonObject o;
    o.insert(QStringLiteral("update_details"), QStringLiteral("修复若干问题"));
    o.insert(QStringLiteral("versions_name"), version);
    o.insert(QStringLiteral("versions"), 10100);
    o.insert(QStringLiteral("size"), QStringLiteral("8.0 MB"));
    o.insert(QStringLiteral("download"), url);
    o.insert(QStringLiteral("is_update"), force);
    return o;
}

// A bare signal that a coroutine can wait on. Like the test class it declares Q_OBJECT inside a
// .cpp, which is why the .moc file is included at the end.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A version check whose service, clock and alerts are the test's.
struct Checker {
    // The effects installed below capture this, so a Checker must stay where it was built: a copy
    // or a move would leave the service calling into the old object.
    VersionCheckService service{nullptr};
    QJsonObject data;
    // Read together with data when the answer is built, so a test changes the next answer by
    // assigning to them between checks.
    int code = 200;
    int requests = 0;
    // Milliseconds, moved only by the tests, so an hour passes without waiting for it.
    qint64 now = 1'000'000;
    bool acceptUpdate = false;
    QList<UpdateInfo> alerts;
    QList<QUrl> downloads;
    Gate* gate = nullptr; // holds the answer until opened

    Checker() {
        // Replacing the effects keeps the checks off the network, the real clock and the real
        // alerts.
        VersionCheckService::Effects& e = service.effects();
        e.fetch = [this]() -> QCoro::Task<ApiResult> {
            // Counted before the gate is waited on, so a request still on its way already shows in
            // the total.
            ++requests;
            if (gate) co_await qCoro(gate, &Gate::opened);
            ApiResult r;
            r.code = code;
            r.data = data;
            co_return r;
        };
        // Four numbers, while most offers have three: "1.2.3" therefore stands for the very
        // version that is running.
        e.currentVersion = [] { return QStringLiteral("1.2.3.0"); };
        e.nowMs = [this] { return now; };
        // Records the alert and answers at once with acceptUpdate, so a check never waits for a
        // click here.
        e.showUpdateAlert = [this](UpdateInfo info) -> QCoro::Task<bool> {
            alerts << info;
            co_return acceptUpdate;
        };
        e.showDownloadAlert = [this](QUrl url) { downloads << url; };
    }
    std::optional<bool> check(bool force = false) { return test::await(service.checkVersion(force)); }
    // Only a "mac" entry is given; the check reaches it by the fallback that
    // responsePicksThePlatformEntry covers.
    void offerMac(const QString& version, bool force) { data = QJsonObject{{QStringLiteral("mac"), offer(version, force)}}; }
};

// Lies outside -1, 0 and 1, the results the rows expect of a valid comparison, so "no result"
// can't be mistaken for one of them.
constexpr int kNone = 2; // compareVersions gave none

// What checkVersion answered, readable in a failure.
QString said(std::optional<bool> answer) {
    // The three answers mean different things to callers: "false" is a finished check with nothing
    // newer, while "none" covers an update that was found as well as a check that failed or was
    // already running.
    return answer ? (*answer ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("none");
}
} // namespace

class TestUpdateVersion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compare_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<int>("comparison");
        QTest::addColumn<bool>("newer");
        QTest::newRow("next patch") << "1.2.3.0" << "1.2.4" << -1 << true;
        QTest::newRow("same, with the fourth 0 added") << "1.2.3.0" << "1.2.3" << 0 << false;
        QTest::newRow("two numbers are invalid") << "1.2.3.0" << "1.2" << kNone << false;
        QTest::newRow("five numbers are invalid") << "1.2.3.0" << "1.2.3.0.1" << kNone << false;
        // The suffix has to go before the split at the dots. Split first, "2.0.0-beta.1+build.7"
        // would make five pieces and count as invalid. A beta of a higher version is newer like
        // any other.
        QTest::newRow("suffixes after - and + ignored") << "1.2.3.0" << "2.0.0-beta.1+build.7" << -1 << true;
        QTest::newRow("a piece that is no number") << "1.2.3.0" << "1.x.4" << kNone << false;
        // QString::toInt accepts a leading sign, so a plain conversion would read "+3" as 3; the
        // pieces need a stricter test than that.
        QTest::newRow("a sign is no number") << "1.2.3.0" << "1.+3.4" << kNone << false;
        QTest::newRow("an empty piece") << "1.2.3.0" << "1..4" << kNone << false;
        // As text "10" sorts before "9", which would hide the update from 1.2.9 to 1.2.10.
        QTest::newRow("numbers, not text, are compared") << "1.2.9.0" << "1.2.10" << -1 << true;
        QTest::newRow("older offer") << "1.2.3.0" << "1.1.9" << 1 << false;
        QTest::newRow("spaces around the pieces") << "1.2.3.0" << " 1 . 2 . 4 " << -1 << true;
        QTest::newRow("fourth number decides") << "1.2.3.0" << "1.2.3.1" << -1 << true;
        // With no readable current version nothing counts as newer, however high the offer.
        QTest::newRow("invalid current version") << "" << "9.9.9" << kNone << false;
    }
    void compare() {
        QFETCH(QString, current);
        QFETCH(QString, offered);
        QFETCH(int, comparison);
        QFETCH(bool, newer);
        QCOMPARE(VersionUtils::compareVersions(current, offered).value_or(kNone), comparison);
        QCOMPARE(VersionUtils::isNewerVersion(current, offered), newer);
    }

    void updateInfoDecodesStrictly() {
        const UpdateInfo info = UpdateInfo::fromJson(offer(QStringLiteral("1.3.0"), true));
        QCOMPARE(info.versionName, QStringLiteral("1.3.0"));
        QCOMPARE(info.downloadUrl, QUrl(QStringLiteral("https://dl.example/Velmoro.tar.gz")));
        QVERIFY(info.force);
        // Going through toJson and back must lose nothing, so the two have to agree on key names
        // and types.
        QCOMPARE(UpdateInfo::fromJson(info.toJson()), info);
        QCOMPARE(info.toString(), QStringLiteral("UpdateInfo(contents: 修复若干问题, versionName: 1.3.0, version: 10100, "
                                                 "size: 8.0 MB, downloadUrl: https://dl.example/Velmoro.tar.gz, force: true)"));
        QJsonObject missing = offer(QStringLiteral("1.3.0"), false);
        missing.remove(QStringLiteral("size"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpdateInfo::fromJson(missing));
        QJsonObject wrongType = offer(QStringLiteral("1.3.0"), false);
        // A number is no bool: 1 is refused rather than read as true, so a malformed entry can't
        // turn into a mandatory update.
        wrongType.insert(QStringLiteral("is_update"), 1);
        QVERIFY_THROWS_EXCEPTION(DecodeError, UpdateInfo::fromJson(wrongType));
    }

    // This desktop takes its own entry, else the mac one; a broken entry hides no other.
    void responsePicksThePlatformEntry() {
        QJsonObject data{{QStringLiteral("mac"), offer(QStringLiteral("1.3.0"), false)},
                         {QStringLiteral("linux"), offer(QStringLiteral("1.4.0"), false)}};
        QCOMPARE(UpdateInfoResponse::fromJson(data).forThisPlatform()->versionName, QStringLiteral("1.4.0"));
        // updateInfo() gives the mac entry even though this desktop has one of its own;
        // forThisPlatform() is the one that chooses.
        QCOMPARE(UpdateInfoResponse::fromJson(data).updateInfo()->versionName, QStringLiteral("1.3.0"));
        // This entry has a version name but lacks the other keys, so it can't be decoded. The
        // response drops it without throwing, and the choice falls back to mac's 1.3.0.
        data.insert(QStringLiteral("linux"), QJsonObject{{QStringLiteral("versions_name"), QStringLiteral("2.0.0")}});
        QCOMPARE(UpdateInfoResponse::fromJson(data).forThisPlatform()->versionName, QStringLiteral("1.3.0"));
        data.remove(QStringLiteral("mac"));
        QVERIFY(!UpdateInfoResponse::fromJson(data).forThisPlatform());
    }

    void mandatoryAlertOnEveryCheck() {
        Checker c;
        c.offerMac(QStringLiteral("1.3.0"), true);
        QCOMPARE(said(c.check()), QStringLiteral("none"));
        QCOMPARE(c.alerts.size(), 1);
        QVERIFY(c.alerts[0].force);
        // Within the hour: no request, the alert again.
        c.now += 60'000;
        // One minute later the kept answer is used again, and because the update is mandatory it
        // raises a second alert.
        QCOMPARE(said(c.check()), QStringLiteral("none"));
        // Coming back to the foreground starts a check whose result isn't handed back, so the
        // third alert is polled for instead of awaited.
        c.service.didChangeAppLifecycleState(AppLifecycleState::resumed);
        QTRY_COMPARE(c.alerts.size(), 3);
        QCOMPARE(c.requests, 1);
        QVERIFY(!c.service.checking());
    }

    // What was already shown is remembered by the service object, not by a static: each test makes
    // a new Checker and gets its first alert again.
    void optionalAlertOncePerProcessUnlessForced() {
        Checker c;
        c.offerMac(QStringLiteral("1.3.0"), false);
        QCOMPARE(said(c.check()), QStringLiteral("none"));
        QCOMPARE(c.alerts.size(), 1);
        QCOMPARE(said(c.check()), QStringLiteral("none")); // within the hour, from what was kept
        // Exactly one interval after the request already counts as due; the hour is over at the
        // limit, not one millisecond past it.
        c.now += VersionCheckService::kCheckIntervalMs;
        QCOMPARE(said(c.check()), QStringLiteral("none")); // asked again, still not shown again
        QCOMPARE(c.requests, 2);
        QCOMPARE(c.alerts.size(), 1);
        QCOMPARE(said(c.check(true)), QStringLiteral("none")); // forced: asks and shows
        QCOMPARE(c.requests, 3);
        QCOMPARE(c.alerts.size(), 2);
        QVERIFY(c.downloads.isEmpty()); // "取消" each time
    }

    void acceptingOpensTheDownload() {
        Checker c;
        c.acceptUpdate = true;
        c.offerMac(QStringLiteral("1.3.0"), false);
        // The answer is not looked at; awaiting it makes sure the alert has been accepted before
        // the downloads are compared.
        c.check();
        QCOMPARE(c.downloads, QList<QUrl>{QUrl(QStringLiteral("https://dl.example/Velmoro.tar.gz"))});
    }

    void oneRequestPerHour() {
        Checker c;
        c.offerMac(QStringLiteral("1.2.3"), false); // what runs already
        QCOMPARE(said(c.check()), QStringLiteral("false"));
        c.now += 10 * 60'000;
        // The resumes at 10 and 50 minutes both fall within the hour. They must not restart it
        // either: the check at 10 + 40 + 10 = 60 minutes has to ask again.
        c.service.didChangeAppLifecycleState(AppLifecycleState::resumed);
        c.now += 40 * 60'000;
        c.service.didChangeAppLifecycleState(AppLifecycleState::resumed);
        c.service.didChangeAppLifecycleState(AppLifecycleState::inactive);
        QCOMPARE(said(c.check()), QStringLiteral("false")); // kept answer, no request
        // Lets the event loop run, so that a request wrongly started by one of the lifecycle calls
        // would be counted before the total is read.
        QTest::qWait(20);
        QCOMPARE(c.requests, 1);
        c.now += 10 * 60'000; // an hour after the request
        QCOMPARE(said(c.check()), QStringLiteral("false"));
        QCOMPARE(c.requests, 2);
        QCOMPARE(said(c.check(true)), QStringLiteral("false"));
        QCOMPARE(c.requests, 3);
        QVERIFY(c.alerts.isEmpty());
    }

    // A failed check keeps nothing: the next one asks again. A check while one is on its way
    // makes no second request.
    void failedAndConcurrentChecks() {
        Checker c;
        c.code = 500;
        QCOMPARE(said(c.check()), QStringLiteral("none"));
        // The clock hasn't moved since the failed check, so a second request shows that the
        // failure didn't start the hour.
        QCOMPARE(said(c.check()), QStringLiteral("none"));
        QCOMPARE(c.requests, 2);
        QVERIFY(!c.service.checking());

        c.code = 200;
        // A mandatory 9.0.0 would raise an alert if it were taken, so the empty list shows that
        // another platform's entry is never used.
        c.data = QJsonObject{{QStringLiteral("windows"), offer(QStringLiteral("9.0.0"), true)}};
        QCOMPARE(said(c.check()), QStringLiteral("none")); // no entry for this desktop
        QVERIFY(c.alerts.isEmpty());
        QCOMPARE(said(c.check()), QStringLiteral("none"));
        QCOMPARE(c.requests, 4); // a failed answer sets no time either

        Gate gate;
        c.gate = &gate;
        c.offerMac(QStringLiteral("1.2.3"), false);
        // Starts as true, which this check can't answer, so the "false" at the end must come from
        // the coroutine.
        std::optional<bool> first = true;
        bool firstDone = false;
        // The coroutine reaches its captures through this lambda object, so it needs a name and
        // must live until firstDone is set; a temporary called in place would be gone when the
        // gate opens.
        auto run = [&]() -> QCoro::Task<> {
            first = co_await c.service.checkVersion();
            firstDone = true;
        };
        // A QCoro task runs at once up to its first real wait, here the gate inside fetch, so
        // checking() is already true on the next line.
        QCoro::Task<> running = run();
        QVERIFY(c.service.checking());
        // Even a forced check gives way to the one under way and answers "none" right away. The
        // total is 2 failures, 2 answers without an entry and this one held request, 5 in all.
        QCOMPARE(said(c.check(true)), QStringLiteral("none"));
        QCOMPARE(c.requests, 5);
        Q_EMIT gate.opened();
        QTRY_VERIFY(firstDone);
        QCOMPARE(said(first), QStringLiteral("false"));
        QVERIFY(!c.service.checking());
    }

    // The about page's version entry: always a request, the toast when nothing newer exists.
    void aboutPageForcesTheCheck() {
        auto checker = std::make_unique<Checker>();
        Checker& c = *checker;
        c.offerMac(QStringLiteral("1.2.3"), false);
        // An ordinary check first, so the hour has begun and only a forced check can bring the
        // requests to 2.
        c.check();
        QCOMPARE(c.requests, 1);
        AboutController about(nullptr);
        QStringList toasts;
        about.effects().toast = [&](const QString& key) { toasts << key; };
        about.effects().forcedCheck = [&c]() { return c.service.checkVersion(true); };
        test::await(about.runCheck());
        QCOMPARE(c.requests, 2);
        QCOMPARE(toasts, QStringList{QStringLiteral("目前为最新版本")});
        c.offerMac(QStringLiteral("1.3.0"), false);
        test::await(about.runCheck());
        // The alert has told the user about the update, so the answer is "none" and no toast
        // follows. The failed check below also answers "none": the toast belongs to "false" alone.
        QCOMPARE(c.alerts.size(), 1);
        QCOMPARE(toasts.size(), 1);
        c.code = 500;
        test::await(about.runCheck());
        QCOMPARE(toasts.size(), 1);
    }

    // The about page built for real: its four entries, and the version entry asks again.
    void aboutPage() {
        // Storage is initialised and registered before the localization service and the user store
        // are made; keep this order when adding services.
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        Registry::put(std::make_unique<UserStore>(nullptr));
        VersionCheckService& service = Registry::put(std::make_unique<VersionCheckService>(nullptr));
        int requests = 0;
        service.effects().fetch = [&requests]() -> QCoro::Task<ApiResult> {
            ++requests;
            ApiResult r;
            r.code = 200;
            r.data = QJsonObject{{QStringLiteral("mac"), offer(QStringLiteral("1.2.3"), false)}};
            co_return r;
        };
        service.effects().currentVersion = [] { return QStringLiteral("1.2.3.0"); };
        // Unlike in the test above, forcedCheck keeps its default here, so the click has to reach
        // the service registered above through the page's own wiring.
        AboutController& about = Registry::put(std::make_unique<AboutController>(nullptr));
        QStringList toasts;
        about.effects().toast = [&](const QString& key) { toasts << key; };
        {
            // The inner block ends the page and its window before the registry is cleared, while
            // the controllers it was built on still exist.
            test::ShownPage page("AboutPage", QSize(1200, 800));
            QVERIFY(page.item);
            QVERIFY(QTest::qWaitForWindowExposed(&page.window));
            for (const char* name : {"aboutVersion", "aboutBusiness", "aboutContact", "aboutInvestment"})
                QVERIFY2(test::shown(test::named(page.item.get(), QString::fromLatin1(name))), name);
            page.click(test::named(page.item.get(), QStringLiteral("aboutVersion")));
            QTRY_COMPARE(toasts, QStringList{QStringLiteral("目前为最新版本")});
            QCOMPARE(requests, 1);
            // Saves a picture of the page to the path in this variable, for looking at by hand; no
            // check depends on it.
            if (!qEnvironmentVariableIsEmpty("VELMORO_SHOT")) page.window.grabWindow().save(qEnvironmentVariable("VELMORO_SHOT"));
            QVERIFY(page.clean());
        }
        // The registered effects hold references to requests and toasts, so they must go before
        // these locals do.
        Registry::clear();
    }

    // The alerts' own rules: a mandatory update stays on a click outside; the download alert
    // shows the whole percent and the fraction received.
    void alertStates() {
        // One shared instance serves the whole process, so each question asked here is answered
        // before the next one is put.
        UpdateAlertController& alert = UpdateAlertController::instance();
        UpdateInfo mandatory = UpdateInfo::fromJson(offer(QStringLiteral("1.3.0"), true));
        std::optional<bool> answer;
        auto ask = [&](UpdateInfo info) -> QCoro::Task<> { answer = co_await UpdateAlertController::showUpdate(info); };
        QCoro::Task<> asking = ask(mandatory);
        QVERIFY(alert.updateVisible());
        QVERIFY(alert.mandatory());
        // For a mandatory update this does nothing: the alert stays up and the waiting coroutine
        // gets no answer until answerUpdate is called.
        alert.dismissUpdate();
        QVERIFY(alert.updateVisible());
        alert.answerUpdate(true);
        QTRY_COMPARE(said(answer), QStringLiteral("true"));

        UpdateInfo optional = UpdateInfo::fromJson(offer(QStringLiteral("1.3.0"), false));
        // Clears the "true" left by the first question, so the value polled for below can only
        // come from the second.
        answer.reset();
        QCoro::Task<> asking2 = ask(optional);
        // For an optional update the same call closes the alert and counts as declining, so the
        // waiting caller gets false instead of hanging.
        alert.dismissUpdate();
        QTRY_COMPARE(said(answer), QStringLiteral("false"));
        QVERIFY(!alert.updateVisible());
    }
};

VELMORO_TEST_MAIN(TestUpdateVersion)
#include "tst_update_version.moc"
