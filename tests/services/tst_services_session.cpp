/*
 * Exercises the session, sign-in, configuration and start-up logic against a local HTTPS server
 * that plays the service. Before a test, init() supplies a new server, a table of answers by path
 * and an empty preferences file; cleanup() then empties the Registry that owns the stores and
 * services. A test normally writes the stored session and adjusts the answers first, then puts the
 * stores, and only then awaits the call under test. Results are read from the request log, the
 * stored values, the captured log text and m_steps. Work that continues after an awaited call is
 * checked with the QTRY macros, because it may finish later.
 */
#include "apis/https_test_server.h"
#include "common/apis/api_provider.h"
#include "common/apis/domain_pool.h"
#include "common/services/config_service.h"
#include "common/services/custom_video_config_service.h"
#include "common/services/history_service.h"
#include "common/services/user_config_service.h"
#include "common/stores/custom_video_config_store.h"
#include "common/stores/history_store.h"
#include "common/stores/user_config_store.h"
#include "global.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "common/services/sensor_event_service.h"
#include "common/stores/user_store.h"
#include "platform/clipboard.h"
#include "platform/device_info.h"
#include "platform/plain_http.h"
#include "services_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QSysInfo>

// The meta type lets HttpResponse be a test data column in statusCheck_data(). ConnectionKind,
// declared next, is needed inside the QList column of networkType_data().
Q_DECLARE_METATYPE(velmoro::test::HttpResponse)
Q_DECLARE_METATYPE(velmoro::ConnectionKind)

using namespace velmoro;
using namespace std::chrono_literals;

namespace {
// The data argument is spliced in as raw JSON, so strings must bring their own quotes:
// envelope("null", 403) gives {"code":403,"msg":"m","data":null}. The code lives in the body and
// is separate from the HTTP status that HttpResponse::json() can set.
QByteArray envelope(const QByteArray& data, int code = 200) {
    return "{\"code\":" + QByteArray::number(code) + ",\"msg\":\"m\",\"data\":" + data + "}";
}
// The pointers do not own anything. The objects belong to the Registry and are gone after
// Registry::clear(), so a LocalState must not outlive its test.
struct LocalState {
    HistoryStore* history;
    UserConfigStore* prefs;
    UserStore* store;
    RootController* root;
};

// The id is text on purpose: a numeric id makes the record unreadable, as
// profileWithNumericIdKeepsTheOldRecord() shows. The empty mobile makes this a device account, for
// which isUser() is false.
const QByteArray kProfile = "{\"id\":\"12\",\"username\":\"amy\",\"mobile\":\"\",\"vip\":0}";
} // namespace

// Qt Test runs init() and cleanup() around each row of a _data table, not just once per test
// function, so rows share neither server, request log nor storage. Only m_dir, m_serial and the
// certificate authority live through the whole run.
class TestSession : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counts up and is never reset, so fresh() returns p1.ini, p2.ini and so on, and a storage
    // file from an earlier test is not opened by accident.
    int m_serial = 0;
    test::TestAuthority m_authority;
    // Replaced in init(), which is also what empties the request log that paths() and count()
    // read.
    std::unique_ptr<test::HttpsTestServer> m_server;
    // What the fake service answers, by path.
    QHash<QByteArray, test::HttpResponse> m_answers;
    // Notes left by callbacks in the order they ran: the exit handler writes "exit 0", token steps
    // write their own text. Tests compare the list to prove that something happened, or that it
    // happened before something else.
    QStringList m_steps;

    QString fresh() { return m_dir.filePath(QStringLiteral("p%1.ini").arg(++m_serial)); }

    // Comparing this whole list, rather than looking for one path, also proves that no extra
    // request was sent and that the order was right.
    QStringList paths() const {
        QStringList list;
        for (const test::HttpRequest& r : m_server->requests()) list << QString::fromLatin1(r.path);
        return list;
    }
    // Counts exact path matches. The cast turns the qsizetype of the list into the plain int the
    // expected values are written in.
    int count(const QString& path) const { return static_cast<int>(paths().count(path)); }

    // Connected as start-up connects it.
    UserStore& putUserStore() {
        // The store is connected before onInit() so that nothing onInit() does can miss its
        // listeners. Reading the session is left to the caller, who awaits onReady() after adding
        // any token steps. Stored tokens, and stores the connections use, must be in place before
        // this call.
        UserStore& store = Registry::put(std::make_unique<UserStore>(nullptr));
        Global::connectSession(store);
        store.onInit();
        return store;
    }

    ConfigService& putConfig() {
        // The addresses and the exit handler are set before init() and before the service is
        // registered, so requests stay on the local server and an exit is noted in m_steps instead
        // of ending the test process. The service enters the Registry only once init() has
        // finished.
        auto config = std::make_unique<ConfigService>(nullptr);
        config->setStatusUrl(QUrl(QStringLiteral("https://") + m_server->host() + QStringLiteral("/index/v1App")));
        config->setLocationUrl(QUrl(QStringLiteral("https://") + m_server->host() + QStringLiteral("/ip/location")));
        config->setExitHandler([this](int code) { m_steps << QStringLiteral("exit %1").arg(code); });
        test::await(config->init());
        return Registry::put(std::move(config));
    }

private Q_SLOTS:
    // Runs once for the whole class. Both HTTP clients have to accept the test authority,
    // otherwise the TLS handshake with the local server fails. If the authority cannot be created,
    // QVERIFY2 returns before its certificate is used. The 1 ms retry delay keeps tests with
    // failing answers short.
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        ApiProvider::instance().addCaCertificates({m_authority.ca()});
        ApiProvider::instance().setRetryDelay(1ms);
        PlainHttp::addCaCertificates({m_authority.ca()});
        ApiUrl::setHostSettings({});
    }

    void init() {
        // The server starts before the domain list is filled, because its host is what the list
        // and the URLs in putConfig() are built from.
        m_server = std::make_unique<test::HttpsTestServer>(m_authority.server());
        // These defaults describe a device the service does not know yet: signing in is refused
        // with code 403, so the store goes on to sign up and receives "guest-1". Tests that need a
        // known device replace the signIn entry with one that carries a token.
        m_answers = {
            {"/Pc/Authentication/Device/signIn", test::HttpResponse::json(envelope("null", 403))},
            {"/Pc/Authentication/Device/signUp", test::HttpResponse::json(envelope("{\"token\":\"guest-1\"}"))},
            {"/Pc/AppUser/showOne", test::HttpResponse::json(envelope(kProfile))},
            {"/Pc/Config/GetList", test::HttpResponse::json(envelope("{\"web_url\":\"https://w\"}"))},
            {"/Pc/Sensor/pushEvent", test::HttpResponse::json(envelope("null"))},
            {"/index/v1App", test::HttpResponse::json("{\"status\":1}")},
            {"/ip/location", test::HttpResponse::json("{\"query\":\"10.0.0.1\",\"city\":\"Taipei\",\"lat\":25.0}")},
        };
        // The table is looked up when a request arrives, so a test may change m_answers halfway
        // through and the next request sees it. A path without an entry is answered with code 404
        // rather than left hanging.
        m_server->setHandler([this](const test::HttpRequest& r) {
            return m_answers.value(r.path, test::HttpResponse::json(envelope("null", 404)));
        });
        // The domain list and the provider's base URL outlive a test. Without clearing the one and
        // resetting the other, requests could still go to the server of the previous test.
        ApiUrl::manager().clear();
        ApiUrl::manager().addDomain(m_server->host(), 1);
        ApiProvider::instance().resetBaseUrl();
        m_steps.clear();
        // Comes with a new file name, so a token, user record or close time written by an earlier
        // test cannot change how this one starts.
        test::putStorage(fresh());
    }
    // Destroys the stores and services while m_server still exists; the server is replaced only by
    // the next init(), so requests still under way do not meet a destroyed server object first.
    void cleanup() { Registry::clear(); }

    // ---- session ----

    void firstStartSignsUpTheDevice() {
        UserStore& store = putUserStore();
        // Registered before onReady(), since the token changes during that call. The step is a
        // coroutine that may run after onReady() has returned, which is why its mark is awaited
        // with QTRY_COMPARE below.
        store.addTokenChangedStep([this]() -> QCoro::Task<> {
            m_steps << QStringLiteral("changed");
            co_return;
        });
        test::await(store.onReady());
        // The order is the rule here: the device tries to sign in, signs up only after the 403,
        // and asks for the profile once it has a token.
        QCOMPARE(paths(), (QStringList{"/Pc/Authentication/Device/signIn", "/Pc/Authentication/Device/signUp",
                                       "/Pc/AppUser/showOne"}));
        QCOMPARE(store.token(), QStringLiteral("guest-1"));
        QCOMPARE(StorageStone::token(), QStringLiteral("guest-1"));
        QTRY_COMPARE(m_steps, QStringList{"changed"});
        // The new device account heads the screens at once: name and UID, no placeholders.
        QCOMPARE(store.userInfo().id.value_or(QString()), QStringLiteral("12"));
        // The loaded username ends the loading state, while the empty mobile in kProfile keeps
        // isUser() false even though the device is signed in.
        QVERIFY(!store.isUserLoading());
        QCOMPARE(store.displayUsernameText(), QStringLiteral("amy"));
        QVERIFY(!store.isUser());
        // The profile brings no avatar, so one of the built-in avatars is used. It must also be
        // stored, so that the next start can show the same one.
        QVERIFY(UserStore::avatars().contains(store.userAvatar()));
        QCOMPARE(StorageStone::userAvatar(), store.userAvatar());
        // The first request is the sign-in, so this checks what the device tells the service about
        // itself.
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().first().body).object();
        QCOMPARE(body.value(QStringLiteral("phone_type")).toInt(), 6);
        // The machine ID itself never leaves the machine.
        const QByteArray machine = QSysInfo::machineUniqueId();
        // Where the system reports no machine ID, both sides are empty and the comparison holds.
        // The inequality is checked only if there is an ID to keep private.
        const QString uid = body.value(QStringLiteral("uid")).toString();
        QCOMPARE(uid, DeviceInfo::appSpecificId(machine));
        if (!machine.isEmpty()) QVERIFY(!uid.isEmpty() && uid != QString::fromLatin1(machine));
    }

    // A profile the service will not give still leaves the device signed in.
    void signUpWithoutProfileStillSignsIn() {
        // Code 500 comes after sign-up has already delivered its token. registerGuest() therefore
        // still reports success and the token stays, but the user record is the empty default and,
        // with no username, counts as loading.
        m_answers["/Pc/AppUser/showOne"] = test::HttpResponse::json(envelope("null", 500));
        UserStore& store = putUserStore();
        QVERIFY(test::await(store.registerGuest()));
        QCOMPARE(store.token(), QStringLiteral("guest-1"));
        QCOMPARE(store.userInfo(), User{});
        QVERIFY(store.isUserLoading());
    }

    // systemd's app-specific form (what `systemd-id128 machine-id --app-specific=` prints).
    void deviceIdentifier_data() {
        // The expected texts are fixed so that a change in the derivation is noticed; a different
        // result would make the service see a known device as a new one. The first three rows
        // spell the same 32 hex digits, so case and hyphens must not matter. An empty ID gives an
        // empty result instead of a digest of nothing.
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QString>("sent");
        const QString derived = QStringLiteral("191eed50d5a244849e60c0dfd46a89f9");
        QTest::newRow("machine-id") << QByteArray("0123456789abcdef0123456789abcdef") << derived;
        QTest::newRow("upper case") << QByteArray("0123456789ABCDEF0123456789ABCDEF") << derived;
        QTest::newRow("UUID text") << QByteArray("01234567-89AB-CDEF-0123-456789ABCDEF") << derived;
        QTest::newRow("another machine") << QByteArray("00000000000000000000000000000001")
                                         << QStringLiteral("f0b5d7a7665f4156882c5c430a526f9a");
        QTest::newRow("unknown") << QByteArray() << QString();
    }
    void deviceIdentifier() {
        QFETCH(QByteArray, machineId);
        QFETCH(QString, sent);
        QCOMPARE(DeviceInfo::appSpecificId(machineId), sent);
    }

    void storedTokenNeedsNoSignIn() {
        // All three values are written before the store is created, as if an earlier run had left
        // them.
        test::await(StorageStone::setToken(QStringLiteral("kept")));
        test::await(StorageStone::setUserInfo(QString::fromUtf8(kProfile)));
        test::await(StorageStone::setUserAvatar(QStringLiteral("assets/images/icon_avatar_3.png")));
        UserStore& store = putUserStore();
        test::await(store.onReady());
        // A stored token is enough: start-up neither signs in nor refreshes the profile, so the
        // user record and the avatar can only have come from storage.
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(store.token(), QStringLiteral("kept"));
        QCOMPARE(store.userInfo().id, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(store.userAvatar(), QStringLiteral("assets/images/icon_avatar_3.png"));
    }

    void brokenStoredUserIsDiscarded() {
        // Must exist before onReady(), as the message to be found is logged while the stored
        // record is read.
        test::LogCapture log;
        test::await(StorageStone::setToken(QStringLiteral("kept")));
        // The JSON breaks off after the colon and cannot be parsed. The store falls back to the
        // default User and logs the failure, so a damaged record does not stop the start.
        test::await(StorageStone::setUserInfo(QStringLiteral("{\"id\":")));
        UserStore& store = putUserStore();
        test::await(store.onReady());
        QCOMPARE(store.userInfo(), User{});
        QVERIFY(test::LogCapture::contains(QStringLiteral("解析本地用户信息失败: ")));
    }

    void logoutClearsAndSignsTheDeviceInAgain() {
        test::await(StorageStone::setToken(QStringLiteral("phone-token")));
        // The mobile makes this a phone user, so isUser() is true until logout. The signIn answer
        // set next carries a token, so the device account is already known and no sign-up may
        // follow.
        test::await(StorageStone::setUserInfo(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\",\"username\":\"bo\"}")));
        m_answers["/Pc/Authentication/Device/signIn"] = test::HttpResponse::json(envelope("{\"token\":\"device-2\"}"));
        UserStore& store = putUserStore();
        store.addTokenClearedStep([this]() -> QCoro::Task<> {
            // Recording the request count shows the order: zero means the clearing step ran before
            // the device signed in again, so data of the new session cannot be wiped by it.
            m_steps << QStringLiteral("cleared with %1 requests").arg(m_server->requests().size());
            co_return;
        });
        test::await(store.onReady());
        QVERIFY(store.isUser());
        // Created after onReady(), so it sees only what logout causes: first the empty token, then
        // "device-2", two signals in all.
        QSignalSpy tokens(&store, &UserStore::tokenChanged);
        test::await(store.logout());
        QCOMPARE(StorageStone::userInfo(), QString());
        QTRY_COMPARE(store.token(), QStringLiteral("device-2"));
        QCOMPARE(tokens.size(), 2);
        QCOMPARE(tokens.at(0).at(0).toString(), QString());
        QCOMPARE(m_steps, QStringList{"cleared with 0 requests"}); // before the sign-in
        // A successful sign-in leaves out signUp. The profile request comes after it and may still
        // be running when the token is set, hence the waiting comparison.
        QTRY_COMPARE(paths(), (QStringList{"/Pc/Authentication/Device/signIn", "/Pc/AppUser/showOne"}));
        QTRY_COMPARE(store.userInfo().username, std::optional<QString>(QStringLiteral("amy")));
        QVERIFY(!store.isUser());
        QCOMPARE(StorageStone::token(), QStringLiteral("device-2"));
    }

    void signOutForgetsHistoryPreferencesAndSkipMarksSignInFetchesPreferences() {
        test::await(StorageStone::setToken(QStringLiteral("phone-token")));
        test::await(StorageStone::setUserInfo(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}")));
        m_answers["/Pc/Authentication/Device/signIn"] = test::HttpResponse::json(envelope("{\"token\":\"device-2\"}"));
        m_answers["/Pc/Config/getUserConfig"] =
            test::HttpResponse::json(envelope("{\"auto_skip_intro_outro\":false,\"auto_play_next\":false}"));
        // Like the service: the preferences of a request without the new token are refused.
        m_server->setHandler([this](const test::HttpRequest& r) {
            // If the preferences were asked for with the old token or none, this answers 401 and
            // the expected values never arrive. The test thus also checks that the new token is in
            // use before the request goes out.
            if (r.path == "/Pc/Config/getUserConfig" && r.headers.value("token") != "device-2")
                return test::HttpResponse::json(envelope("null", 401));
            return m_answers.value(r.path, test::HttpResponse::json(envelope("null", 404)));
        });
        // Put before putUserStore(), whose connections use these stores and services when a
        // session ends or begins.
        auto [historyStore, prefsStore] = putWatchedState();
        HistoryStore& history = *historyStore;
        UserConfigStore& prefs = *prefsStore;

        UserStore& store = putUserStore();
        test::await(store.onReady());
        test::await(store.logout());
        QTRY_COMPARE(store.token(), QStringLiteral("device-2"));
        QCOMPARE(history.count(), 0);
        // The two stores leave different traces when emptied: the history is written as an empty
        // list, while the custom marks have no text left under their key.
        QCOMPARE(StorageService::to().getString(StorageKeys::videoHistory), QStringLiteral("[]"));
        QCOMPARE(CustomVideoConfigStore::to().configList().size(), 0);
        QCOMPARE(StorageService::to().getString(StorageKeys::customVideoConfig), QString());
        // The device account that signs in again gets its own preferences from the service.
        QTRY_VERIFY(paths().contains(QStringLiteral("/Pc/Config/getUserConfig")));
        // Reached only if the answer guarded by the token check above was applied; both switches
        // then have the values the service sent.
        QTRY_COMPARE(prefs.userConfig(), UserConfig{}.withAutoSkip(false).withAutoPlayNext(false));
    }

    void profileWithNumericIdKeepsTheOldRecord() {
        test::LogCapture log;
        test::await(StorageStone::setToken(QStringLiteral("kept")));
        UserStore& store = putUserStore();
        test::await(store.onReady());
        // The stored session has a token but no user record, so a good profile is loaded first.
        // Without it there would be no old record to keep.
        QVERIFY(test::await(store.getProfile()));
        const User before = store.userInfo();
        QCOMPARE(before.username, std::optional<QString>(QStringLiteral("amy")));
        // Here the id is a number instead of text. getProfile() returns false and nothing is taken
        // over in part: the username stays "amy" although "new" was readable by itself.
        m_answers["/Pc/AppUser/showOne"] = test::HttpResponse::json(envelope("{\"id\":12,\"username\":\"new\"}"));
        QVERIFY(!test::await(store.getProfile()));
        QCOMPARE(store.userInfo(), before);
        QVERIFY(test::LogCapture::contains(QStringLiteral("获取用户信息失败: ")));
    }

    // This computer's watch history (one record), preferences and skip marks (one video), and the
    // services the per-user steps of start-up use (putUserStore connects them).
    static std::pair<HistoryStore*, UserConfigStore*> putWatchedState() {
        auto& history = Registry::put(std::make_unique<HistoryStore>());
        VideoHistory watched;
        watched.vodInfo = VodInfo::fromJson(QJsonObject{{"vod_id", "7"}, {"vod_name", "星河"}});
        watched.vurlId = 70;
        // Filled in memory and then saved, because the tests check both count() and the stored
        // text, and the two must be cleared or kept together.
        history.setHistory({watched});
        test::await(history.saveHistory());
        auto& prefs = Registry::put(std::make_unique<UserConfigStore>());
        // Auto-play is on by default, so switching it off makes local preferences distinguishable
        // from cleared ones: false means kept, true means reset.
        prefs.updateConfig(UserConfig{}.withAutoPlayNext(false));
        Registry::put(std::make_unique<HistoryService>());
        Registry::put(std::make_unique<UserConfigService>());
        auto& marks = Registry::put(std::make_unique<CustomVideoConfigStore>());
        // Uses the same video id as the history record, and is the mark hasCustomMarks("7") looks
        // for later.
        marks.putFirst({QStringLiteral("7"), SkipTag{95, 1250}});
        test::await(marks.saveConfigList());
        Registry::put(std::make_unique<CustomVideoConfigService>());
        return {&history, &prefs};
    }

    // The same with the session store, the application entered, and the root page on the
    // account page, connected as start-up and the root page connect them.
    LocalState putLocalState() {
        // The order matters: the watched state has to be registered before putUserStore() connects
        // it.
        const auto [history, prefs] = putWatchedState();
        // Like the service: "stale" is refused everywhere.
        m_server->setHandler([this](const test::HttpRequest& r) {
            // Tested ahead of the answer table, so it applies to signing in as well. The device
            // can only get "device-3" if its sign-in request does not carry the stale token.
            if (r.headers.value("token") == "stale") return test::HttpResponse::json(envelope("null", 401));
            return m_answers.value(r.path, test::HttpResponse::json(envelope("null", 404)));
        });
        m_answers["/Pc/Authentication/Device/signIn"] = test::HttpResponse::json(envelope("{\"token\":\"device-3\"}"));
        UserStore& store = putUserStore();
        // Until the application counts as entered, a rejected token has no effect, as
        // expiryWaitsForEnteringTheApp() shows; without this line the rejection tests would see no
        // change.
        store.setAppEntered(true);
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        root.onInit();
        // Selected before the session is connected, so the root page already stands on the account
        // page, with Discover behind it, when a token is rejected.
        root.selectAccount();
        RootPageSetup::connectSession(store, root);
        return {history, prefs, &store, &root};
    }

    // A phone user's rejected session ends as signing out does, and the root page leaves the
    // account page for the category page (no side bar here); a device session is mended in
    // place: the device account comes back with the same identifier, so the viewer keeps the
    // page, the local history and the preferences.
    void rejectedToken_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("localKept");
        // The rows differ in what decides the outcome, the mobile: "138" makes a phone user whose
        // local data is cleared, and an empty one makes a device account whose data is kept.
        QTest::newRow("phone user") << "{\"id\":\"9\",\"mobile\":\"138\"}" << false;
        QTest::newRow("device session") << "{\"id\":\"12\",\"mobile\":\"\"}" << true;
    }
    void rejectedToken() {
        QFETCH(QString, user);
        QFETCH(bool, localKept);
        test::await(StorageStone::setToken(QStringLiteral("stale")));
        test::await(StorageStone::setUserInfo(user));
        const auto [history, prefs, storePtr, root] = putLocalState();
        UserStore& store = *storePtr;
        test::await(store.onReady());
        // Starts counting after onReady(), so only changes caused by the rejection are seen. A
        // phone user goes from "stale" to "" to "device-3", two signals; a device goes straight to
        // "device-3", one signal.
        QSignalSpy tokens(&store, &UserStore::tokenChanged);

        // The call that met the 401 reports failure even when the session is then repaired; the
        // new token and profile arrive afterwards.
        QVERIFY(!test::await(store.getProfile()));

        QTRY_COMPARE(store.token(), QStringLiteral("device-3"));
        QTRY_COMPARE(store.userInfo().username, std::optional<QString>(QStringLiteral("amy")));
        // Signed out, the account page left the history: Discover, then the category page.
        QCOMPARE(root->pageIndex(), localKept ? RootPageIndex::Account : RootPageIndex::Category);
        // Two entries in both cases: Discover and Account for the device, Discover and Category
        // for the phone user. Three would mean that the account page had stayed in the history.
        QCOMPARE(root->history().size(), 2);
        // One sign-in only: the rejection must not start several renewals.
        QCOMPARE(count(QStringLiteral("/Pc/Authentication/Device/signIn")), 1);
        // Mended: straight from one token to the next, never through "" (which clears).
        QCOMPARE(tokens.size(), localKept ? 1 : 2);
        QCOMPARE(history->count(), localKept ? 1 : 0);
        QCOMPARE(StorageService::to().getString(StorageKeys::videoHistory).contains(QStringLiteral("星河")), localKept);
        // putWatchedState() stored false, so true here means the preferences went back to their
        // default.
        QCOMPARE(prefs->userConfig().autoPlayNext, !localKept);
        QCOMPARE(CustomVideoConfigStore::to().hasCustomMarks(QStringLiteral("7")), localKept);
    }

    // A device token rejected again soon after its renewal is left alone: no sign-in loop, and
    // neither clearing nor navigation.
    void deviceTokenRejectedAgainSoon() {
        // No user record is stored, so there is no mobile and the session is treated as a device
        // session.
        test::await(StorageStone::setToken(QStringLiteral("stale")));
        const auto [history, prefs, storePtr, root] = putLocalState();
        UserStore& store = *storePtr;
        test::await(store.onReady());
        QVERIFY(!test::await(store.getProfile()));
        QTRY_COMPARE(store.token(), QStringLiteral("device-3"));
        // The first profile request was refused with "stale", the second belongs to the renewed
        // session. Waiting for it ensures that the renewal is over before the answers change
        // below.
        QTRY_VERIFY(count(QStringLiteral("/Pc/AppUser/showOne")) == 2);

        // From here the profile is refused whatever the token. The sign-in would now hand out
        // "device-4", so a second renewal could not go unnoticed.
        m_answers["/Pc/AppUser/showOne"] = test::HttpResponse::json(envelope("null", 401));
        m_answers["/Pc/Authentication/Device/signIn"] = test::HttpResponse::json(envelope("{\"token\":\"device-4\"}"));
        QVERIFY(!test::await(store.getProfile()));
        // Something that must not happen cannot be waited for, so this leaves time for an unwanted
        // sign-in to reach the server before the count is checked.
        QTest::qWait(300);
        QCOMPARE(count(QStringLiteral("/Pc/Authentication/Device/signIn")), 1);
        QCOMPARE(store.token(), QStringLiteral("device-3"));
        QCOMPARE(root->pageIndex(), RootPageIndex::Account);
        QCOMPARE(history->count(), 1);
        QCOMPARE(prefs->userConfig().autoPlayNext, false);
    }

    // Before the application is entered a rejected token changes nothing; entering it (start-up
    // connects the configuration service to the session store) lets the next 401 sign out.
    void expiryWaitsForEnteringTheApp() {
        test::await(StorageStone::setToken(QStringLiteral("stale")));
        test::await(StorageStone::setUserInfo(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}")));
        // Set up by hand instead of through putLocalState(), which marks the application as
        // entered and would take away the state this test starts from.
        m_server->setHandler([this](const test::HttpRequest& r) {
            if (r.headers.value("token") == "stale") return test::HttpResponse::json(envelope("null", 401));
            return m_answers.value(r.path, test::HttpResponse::json(envelope("null", 404)));
        });
        m_answers["/Pc/Authentication/Device/signIn"] = test::HttpResponse::json(envelope("{\"token\":\"device-3\"}"));
        UserStore& store = putUserStore();
        test::await(store.onReady());
        ConfigService& config = putConfig();
        Global::connectEnterApp(config, store);

        // The 401 makes the call fail, but the token and the phone user are untouched because the
        // application has not been entered.
        QVERIFY(!test::await(store.getProfile()));
        QCOMPARE(store.token(), QStringLiteral("stale"));
        QVERIFY(store.isUser());

        test::await(config.enterApp()); // its own requests carry the stale token
        QTRY_COMPARE(store.token(), QStringLiteral("device-3"));
        QVERIFY(!store.isUser());
    }

    // The user record is strict: vip and vipType are whole numbers an int holds.
    void userIntegers_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        // The limits lie next to the failing rows: an int ends at 2147483647, so 2147483648 is one
        // too many, and 9223372036854775808 is one past the largest signed 64-bit value. Null is
        // accepted, but a fraction is not rounded and text is not converted.
        QTest::newRow("whole") << "{\"vip\":3,\"vipType\":0}" << true;
        QTest::newRow("null") << "{\"vip\":null}" << true;
        QTest::newRow("fraction") << "{\"vip\":1.5}" << false;
        QTest::newRow("text") << "{\"vip\":\"3\"}" << false;
        QTest::newRow("past 64 bits") << "{\"vip\":1e300}" << false;
        QTest::newRow("2^63") << "{\"vipType\":9223372036854775808}" << false;
        QTest::newRow("past 32 bits") << "{\"vip\":2147483648}" << false; // read as an int it was 0
    }
    void userIntegers() {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        // A readable record must also survive being written and read again. An unreadable one has
        // to throw rather than yield a record with some fields set.
        if (readable)
            QCOMPARE(User::fromJson(User::fromJson(o).toJson()), User::fromJson(o));
        else
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, User::fromJson(o));
    }

    void derivedUserValues_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("isUser");
        // The rows separate three rules. The display name is the username, else "Velmoro-" and the
        // id, else nothing. Loading depends on the username being absent, so an empty one counts
        // as loaded. isUser depends on the mobile.
        QTest::newRow("named phone user") << "{\"id\":\"1\",\"username\":\"amy\",\"mobile\":\"138\"}" << "amy" << false << true;
        QTest::newRow("no name, id 12") << "{\"id\":\"12\",\"username\":\"\",\"mobile\":\"\"}" << "Velmoro-12" << false << false;
        QTest::newRow("id without username") << "{\"id\":\"12\"}" << "Velmoro-12" << true << false;
        QTest::newRow("empty record") << "{}" << "" << true << false;
    }
    void derivedUserValues() {
        QFETCH(QString, json);
        QFETCH(QString, display);
        QFETCH(bool, loading);
        QFETCH(bool, isUser);
        // With a token in storage onReady() sends no request, so the record under test is not
        // replaced by the profile from the server.
        test::await(StorageStone::setToken(QStringLiteral("kept")));
        test::await(StorageStone::setUserInfo(json));
        UserStore& store = putUserStore();
        test::await(store.onReady());
        QCOMPARE(store.displayUsernameText(), display);
        // Without a name or an id there is no value at all, and the text form shows that as an
        // empty string.
        QCOMPARE(store.displayUsername().has_value(), !display.isEmpty());
        QCOMPARE(store.isUserLoading(), loading);
        QCOMPARE(store.isUser(), isUser);
    }

    // ---- configuration ----

    void startType_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("newSession");
        // A fixed time instead of the clock keeps the row at exactly 300 seconds exact. Five
        // minutes still belong to the old session: 240 and 300 seconds continue it, 360 seconds
        // start a new one.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2024-05-01T12:00:00"), Qt::ISODate);
        QTest::newRow("never closed") << QString() << true;
        QTest::newRow("4 minutes ago") << now.addSecs(-240).toString(Qt::ISODateWithMs) << false;
        QTest::newRow("exactly 5 minutes") << now.addSecs(-300).toString(Qt::ISODateWithMs) << false;
        QTest::newRow("6 minutes ago") << now.addSecs(-360).toString(Qt::ISODateWithMs) << true;
        QTest::newRow("garbage") << "yesterday-ish" << true;
    }
    void startType() {
        QFETCH(QString, stored);
        QFETCH(bool, newSession);
        const QDateTime now = QDateTime::fromString(QStringLiteral("2024-05-01T12:00:00"), Qt::ISODate);
        QString error;
        QCOMPARE(ConfigService::isNewSessionFor(stored, now, &error), newSession);
        // Both an empty and an unreadable time start a new session, but only the unreadable one
        // reports an error; never having closed the application is normal.
        QCOMPARE(!error.isEmpty(), stored == QLatin1String("yesterday-ish"));
    }

    void startTypeAtInit() {
        test::LogCapture log;
        // Written before putConfig(), because the close time is judged while the service
        // initialises. 240 seconds is well inside the five minutes, so a slow run does not tip the
        // result.
        test::await(StorageService::to().setString(StorageKeys::appLastCloseTime,
                                                   QDateTime::currentDateTime().addSecs(-240).toString(Qt::ISODateWithMs)));
        QVERIFY(!putConfig().isNewSession());
        // The second half needs a new service and a new file; otherwise the first close time and
        // the first result would still be there.
        Registry::clear();
        test::putStorage(fresh());
        test::await(StorageService::to().setString(StorageKeys::appLastCloseTime, QStringLiteral("not a time")));
        QVERIFY(putConfig().isNewSession());
        QVERIFY(test::LogCapture::contains(QStringLiteral("解析最后关闭时间失败: ")));
    }

    void lifecycleStoresTheCloseTime() {
        ConfigService& config = putConfig();
        config.didChangeAppLifecycleState(AppLifecycleState::resumed);
        // Neither resumed nor hidden may store a time. The short wait gives a wrong write the
        // chance to show before the key is checked.
        config.didChangeAppLifecycleState(AppLifecycleState::hidden);
        QTest::qWait(10);
        QCOMPARE(StorageService::to().getString(StorageKeys::appLastCloseTime), QString());
        // The call is not awaited and the write finishes later, so the stored text is polled until
        // it parses as a date with milliseconds.
        config.didChangeAppLifecycleState(AppLifecycleState::inactive);
        QTRY_VERIFY(QDateTime::fromString(StorageService::to().getString(StorageKeys::appLastCloseTime), Qt::ISODateWithMs)
                        .isValid());
    }

    void clipboard_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("code");
        // Link and code are found independently. A link is text that starts as an https address
        // with a host, and it is kept whole; the code runs from after "vlinviteCode=" to the next
        // "&" or the end, here AB12. The next row has a code but no link.
        QTest::newRow("https link with code") << "https://v.example/app?vlinviteCode=AB12&x=1"
                                              << "https://v.example/app?vlinviteCode=AB12&x=1" << "AB12";
        QTest::newRow("text around the code") << "join me vlinviteCode=XY9&from=chat" << "" << "XY9";
        QTest::newRow("http is no resource link") << "http://v.example/app" << "" << "";
        QTest::newRow("https without code") << "https://v.example/a" << "https://v.example/a" << "";
        QTest::newRow("empty code") << "https://v.example/a?vlinviteCode=" << "https://v.example/a?vlinviteCode=" << "";
        QTest::newRow("no authority") << "https:relative" << "" << "";
        QTest::newRow("plain text") << "hello" << "" << "";
    }
    void clipboard() {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, code);
        const ConfigService::ClipboardFindings found = ConfigService::readClipboardText(text);
        // value_or() makes a missing value and an empty one look alike, so the rows do not tell
        // which of the two an empty code gives.
        QCOMPARE(found.resourceLink.value_or(QString()), link);
        QCOMPARE(found.inviteCode.value_or(QString()), code);
    }

    void networkType_data() {
        QTest::addColumn<QList<ConnectionKind>>("kinds");
        QTest::addColumn<QString>("type");
        // The position in the list does not decide: wifi wins although it comes second. A VPN
        // gives way to the link beside it, "none" counts only when nothing else is reported, and
        // an empty list is UNKNOWN rather than NONE.
        QTest::newRow("wifi beats ethernet") << QList{ConnectionKind::ethernet, ConnectionKind::wifi} << "WIFI";
        QTest::newRow("only none") << QList{ConnectionKind::none} << "NONE";
        QTest::newRow("empty report") << QList<ConnectionKind>{} << "UNKNOWN";
        QTest::newRow("vpn over ethernet") << QList{ConnectionKind::vpn, ConnectionKind::ethernet} << "ETHERNET";
        QTest::newRow("mobile") << QList{ConnectionKind::mobile, ConnectionKind::other} << "MOBILE";
        QTest::newRow("bluetooth and none") << QList{ConnectionKind::none, ConnectionKind::bluetooth} << "BLUETOOTH";
        QTest::newRow("other") << QList{ConnectionKind::other} << "OTHER";
    }
    void networkType() {
        QFETCH(QList<ConnectionKind>, kinds);
        QFETCH(QString, type);
        QCOMPARE(ConfigService::networkTypeFor(kinds), type);
    }

    void statusCheck_data() {
        QTest::addColumn<test::HttpResponse>("answer");
        QTest::addColumn<bool>("exits");
        QTest::addColumn<bool>("logged");
        // Only a proper answer can end the application: status 0 or an object without a status.
        // Text instead of a number, a body that is not an object, or an HTTP error is logged and
        // the application keeps running, so a broken service does not lock viewers out.
        QTest::newRow("status 1") << test::HttpResponse::json("{\"status\":1}") << false << false;
        QTest::newRow("status 0") << test::HttpResponse::json("{\"status\":0}") << true << false;
        QTest::newRow("no status") << test::HttpResponse::json("{\"msg\":\"x\"}") << true << false;
        QTest::newRow("status as text") << test::HttpResponse::json("{\"status\":\"0\"}") << false << true;
        QTest::newRow("not an object") << test::HttpResponse::json("[0]") << false << true;
        QTest::newRow("server error") << test::HttpResponse::json("{}", 500, "Oops") << false << true;
    }
    void statusCheck() {
        QFETCH(test::HttpResponse, answer);
        QFETCH(bool, exits);
        QFETCH(bool, logged);
        test::LogCapture log;
        m_answers["/index/v1App"] = answer;
        ConfigService& config = putConfig();
        test::await(config.loadStatus());
        // The handler from putConfig() only records the code, so the test goes on after an exit
        // and can check that the code was 0.
        QCOMPARE(m_steps.contains(QStringLiteral("exit 0")), exits);
        QCOMPARE(test::LogCapture::contains(QStringLiteral("检查应用状态失败: ")), logged);
    }

    void unreachableStatusAndLocationDoNotBlock() {
        test::LogCapture log;
        ConfigService& config = putConfig();
        // Nothing listens on this port, so the connection is refused at once and no time-out has
        // to be waited for.
        const QString refused = QStringLiteral("https://127.0.0.1:%1").arg(test::refusedPort());
        config.setStatusUrl(QUrl(refused + QStringLiteral("/index/v1App")));
        config.setLocationUrl(QUrl(refused + QStringLiteral("/ip/location")));
        test::await(config.loadStatus());
        // An unreachable service is not a reason to exit; no exit was recorded and the failure
        // only shows in the log.
        QVERIFY(m_steps.isEmpty());
        QVERIFY(test::LogCapture::contains(QStringLiteral("检查应用状态失败: ")));
        // A failed lookup gives no value, and that result is not cached, which is what allows the
        // next read to succeed.
        QCOMPARE(test::await(config.location()), std::nullopt);
        // The next read tries again and caches what it gets.
        config.setLocationUrl(QUrl(QStringLiteral("https://") + m_server->host() + QStringLiteral("/ip/location")));
        const std::optional<Location> location = test::await(config.location());
        QVERIFY(location);
        QCOMPARE(location->ip, std::optional<QString>(QStringLiteral("10.0.0.1")));
        QCOMPARE(location->latitude, std::optional<double>(25.0));
        // Cached: asked once, and the cache is not used up by handing it out.
        QCOMPARE(test::await(config.location()), location);
        QCOMPARE(test::await(config.location()), location);
        // Three successful reads made one request. The refused attempt is not in the count because
        // it never reached this server.
        QCOMPARE(count(QStringLiteral("/ip/location")), 1);
    }

    // A returning viewer's stored token changes nothing at start: entering the application
    // brings their preferences down. Before the device has a token nothing is asked then.
    void enteringSyncsTheStoredSessionsPreferences_data() {
        QTest::addColumn<QString>("storedToken");
        QTest::addColumn<int>("asked");
        QTest::newRow("stored token") << "kept" << 1;
        QTest::newRow("no token yet") << "" << 0;
    }
    void enteringSyncsTheStoredSessionsPreferences() {
        QFETCH(QString, storedToken);
        QFETCH(int, asked);
        if (!storedToken.isEmpty()) test::await(StorageStone::setToken(storedToken));
        // The switches come as the texts "0" and "1" here, while the sign-out test sends real
        // booleans; both forms have to be understood.
        m_answers["/Pc/Config/getUserConfig"] =
            test::HttpResponse::json(envelope("{\"auto_skip_intro_outro\":\"0\",\"auto_play_next\":\"1\"}"));
        // The preferences store and its service are registered first, since entering the
        // application reaches them through the connections made below.
        auto& prefs = Registry::put(std::make_unique<UserConfigStore>());
        Registry::put(std::make_unique<UserConfigService>());
        // onReady() is deliberately not awaited by this test: with an empty storage it would sign
        // the device up and give it a token, and the row without one would test nothing.
        UserStore& users = putUserStore();
        ConfigService& config = putConfig();
        Global::connectEnterApp(config, users);
        test::await(config.enterApp());
        QTRY_VERIFY(count(QStringLiteral("/index/v1App")) == 1); // entering has run its course
        // Again an absence is checked, so the test waits briefly for a request that must not come.
        if (!asked) {
            QTest::qWait(50);
            QCOMPARE(count(QStringLiteral("/Pc/Config/getUserConfig")), 0);
            return;
        }
        // The sync runs beside the other steps: on a busy machine it may come last.
        QTRY_COMPARE(count(QStringLiteral("/Pc/Config/getUserConfig")), 1);
        // The request has to carry the stored token, as that is how the service knows whose
        // preferences to return.
        for (const test::HttpRequest& r : m_server->requests())
            if (r.path == "/Pc/Config/getUserConfig") QCOMPARE(r.headers.value("token"), storedToken.toUtf8());
        // "0" switched auto-skip off, and "1" agrees with the default for auto-play, so one
        // changed field is expected.
        QTRY_COMPARE(prefs.userConfig(), UserConfig{}.withAutoSkip(false));
    }

    // Entering the app on a first run and again after a restart.
    void enterAppFirstRunAndAgain() {
        // Kept so that the second half can open the same file again, which is what makes it a
        // restart and not another first run.
        const QString prefs = StorageService::to().filePath();
        // Set before enterApp(), which reads the clipboard on a first run. The text is both a link
        // and the carrier of the code AB12.
        Clipboard::setText(QStringLiteral("https://v.example/s?vlinviteCode=AB12"));
        int inviteBindings = 0;
        ConfigService& config = putConfig();
        // Counts how often the first-run reading is announced. It must be 1 after this run and
        // still 1 after the restart.
        connect(&config, &ConfigService::firstRunClipboardRead, this, [&inviteBindings] { ++inviteBindings; });
        auto sensor = std::make_unique<SensorEventService>();
        // The event service is ready and registered before the application is entered, so the
        // events sent on entering find a queue.
        test::await(sensor->init());
        SensorEventService& events = Registry::put(std::move(sensor));
        QVERIFY(config.isFirstOpen());
        test::await(config.enterApp());
        QVERIFY(config.hasEnteredApp());
        QVERIFY(!config.isFirstOpen());
        QCOMPARE(StorageService::to().getString(StorageKeys::resourceLink), QStringLiteral("https://v.example/s?vlinviteCode=AB12"));
        QCOMPARE(StorageService::to().getString(StorageKeys::pendingInviteCode), QStringLiteral("AB12"));
        QVERIFY(!StorageService::to().getBool(StorageKeys::isFirstOpen));
        QCOMPARE(inviteBindings, 1);
        // A first run queues two events, one for the installation and one for the start. They
        // arrive after enterApp() returns, hence the waiting.
        QTRY_COMPARE(events.queue().size(), 2);
        QTRY_VERIFY(count(QStringLiteral("/Pc/Config/GetList")) == 1 && count(QStringLiteral("/index/v1App")) == 1);
        // The order of the two events is not fixed, so they are picked by name. If the name is not
        // at position 0 the other one is taken, and the checks below then fail if that is not it
        // either.
        const SensorEvent install = events.queue().at(0).event == QLatin1String("AppInstall_svr") ? events.queue().at(0)
                                                                                                  : events.queue().at(1);
        const SensorEvent start = events.queue().at(0).event == QLatin1String("AppStartSvr") ? events.queue().at(0)
                                                                                              : events.queue().at(1);
        QCOMPARE(install.event, QStringLiteral("AppInstall_svr"));
        QCOMPARE(install.properties.value(QStringLiteral("DL_url")).toString(), QStringLiteral("https://v.example/s?vlinviteCode=AB12"));
        // This address, like the city below, comes from the /ip/location answer in init(), so the
        // location was looked up before the events were built.
        QCOMPARE(install.properties.value(QStringLiteral("$ip")).toString(), QStringLiteral("10.0.0.1"));
        QCOMPARE(start.event, QStringLiteral("AppStartSvr"));
        QCOMPARE(start.properties.value(QStringLiteral("$is_first_time")), QJsonValue(true));
        QCOMPARE(start.properties.value(QStringLiteral("$is_first_day")), QJsonValue(true));
        QCOMPARE(start.properties.value(QStringLiteral("$city")).toString(), QStringLiteral("Taipei"));
        QCOMPARE(start.properties.value(QStringLiteral("$app_version")).toString(), config.version());
        QVERIFY(config.version().endsWith(QStringLiteral(".0")));

        // Plays the restart: all services are destroyed and the same preferences file is opened
        // again, so only what was stored survives.
        Registry::clear();
        test::putStorage(prefs);
        ConfigService& again = putConfig();
        connect(&again, &ConfigService::firstRunClipboardRead, this, [&inviteBindings] { ++inviteBindings; });
        auto sensor2 = std::make_unique<SensorEventService>();
        test::await(sensor2->init());
        SensorEventService& events2 = Registry::put(std::move(sensor2));
        // The queue may already hold events left from the first run, so the later check counts
        // from here instead of from zero.
        const qsizetype waiting = events2.queue().size();
        QVERIFY(!again.isFirstOpen());
        test::await(again.enterApp());
        // Exactly one more event, the start. An installation event must not be queued a second
        // time.
        QTRY_COMPARE(events2.queue().size(), waiting + 1);
        QCOMPARE(events2.queue().last().event, QStringLiteral("AppStartSvr"));
        // The stored first-open flag was cleared by the first run, so this start is no longer
        // reported as the first.
        QCOMPARE(events2.queue().last().properties.value(QStringLiteral("$is_first_time")), QJsonValue(false));
        QCOMPARE(inviteBindings, 1);
    }
};

// Supplies the main function for the class. The .moc file is included after it because the class
// with Q_OBJECT is declared in this .cpp file, so its meta-object code has to be compiled here.
VELMORO_TEST_MAIN(TestSession)
#include "tst_services_session.moc"
