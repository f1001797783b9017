// Every long-lived service, store and page controller dies with a request in flight, then the
// answer arrives: nothing may run on the dead object (no crash, no request it would have sent
// next, no state it would have written).

#include "apis/https_test_server.h"
#include "common/apis/api_provider.h"
#include "common/apis/domain_pool.h"
#include "common/services/ad_config_service.h"
#include "common/services/config_service.h"
#include "common/services/cross_platform_updater.h"
#include "common/services/custom_video_config_service.h"
#include "common/services/one_game_web_code_picker.h"
#include "common/services/version_check_service.h"
#include "common/services/history_service.h"
#include "common/services/sensor_event_service.h"
#include "common/services/user_config_service.h"
#include "common/stores/collect_store.h"
#include "common/stores/custom_video_config_store.h"
#include "common/stores/history_store.h"
#include "common/stores/user_config_store.h"
#include "common/stores/user_store.h"
#include "crash_guard.h"
#include "pages/about/about_controller.h"
#include "pages/account/account_controller.h"
#include "pages/auth/login_controller.h"
#include "pages/category/category_controller.h"
#include "pages/history/history_controller.h"
#include "common/stores/invite_store.h"
#include "pages/feedback/feedback_controller.h"
#include "pages/invite/invite_controller.h"
#include "pages/message/message_controller.h"
#include "pages/discover/discover_controller.h"
#include "pages/movie_seek/movie_seek_controller.h"
#include "pages/rank/rank_controller.h"
#include "pages/short_vod_overview/short_vod_overview_controller.h"
#include "pages/search_result/search_result_controller.h"
#include "global.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/side_bar/side_bar_controller.h"
#include "pages/tool_bar/tool_bar_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "platform/plain_http.h"
#include "player/fake_player.h"
#include "services/services_fixture.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>

#include <map>

using namespace velmoro;
using namespace std::chrono_literals;

namespace {
// Wraps data the way the API's answers are built. The data goes in as raw JSON, so "nothing" has
// to be written as "null": envelope("null", 401) gives {"code":401,"msg":"m","data":null}. The
// code stands in the body.
QByteArray envelope(const QByteArray& data, int code = 200) {
    return "{\"code\":" + QByteArray::number(code) + ",\"msg\":\"m\",\"data\":" + data + "}";
}

// Opens every wait on it at once (a public signal: QCoro's wait on a private one binds a null
// reference).
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A credential store that answers only when told to.
class GatedSecretStore : public SecretStore {
public:
    // The gate is borrowed, not owned, and has to outlive the storage that holds this store. It is
    // a member of the test object, while storages go with the registry in cleanup() at the latest.
    explicit GatedSecretStore(Gate* gate) : m_gate(gate) {}
    // Reads answer at once with an empty string, so a storage that reads while starting up can be
    // awaited before the gate opens. Only write() and remove() wait.
    QCoro::Task<std::optional<QString>> read(const QString&) override { co_return QString(); }
    QCoro::Task<bool> write(const QString&, const QString&) override { co_return co_await waitForGate(); }
    QCoro::Task<bool> remove(const QString&) override { co_return co_await waitForGate(); }

private:
    QCoro::Task<bool> waitForGate() {
        // One emission wakes every call waiting at that moment, but a call that begins to wait
        // later needs another, which is why drain() emits again and again. Nothing of this store
        // is touched after the wait, so it may have been destroyed in the meantime.
        co_await qCoro(m_gate, &Gate::opened);
        co_return true;
    }
    Gate* m_gate;
};
} // namespace

// Runs every entry of cases() through the same steps: init() sets up a server and storage, start()
// puts work in flight, kill() destroys an object, drain() lets the answers arrive, and check()
// looks for traces. The row lambdas reach the private members below through the TestLifetimes&
// they are given.
class TestLifetimes : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the storage files, so that each storage made through fresh() starts on a file of its
    // own and sees nothing an earlier row wrote.
    int m_serial = 0;
    test::TestAuthority m_authority;
    std::unique_ptr<test::HttpsTestServer> m_server;
    // Answers by request path. init() fills in the defaults for each row and start() may replace
    // them; a path without an entry gets an envelope with code 404.
    QHash<QByteArray, test::HttpResponse> m_answers;
    QSet<QByteArray> m_held; // paths whose answers wait for release
    // Errors reported to the CrashGuard recorder during the row. Every row must end with this list
    // empty, which is the whole test for rows whose check is empty.
    QStringList m_crashes;
    // Holds more than exit codes: rows also note here each effect that a dead object must not
    // cause, such as "alert", "popups", "opened", "quit" or the key of a toast. Their checks then
    // expect an empty list.
    QStringList m_exits;
    std::unique_ptr<QObject> m_local; // an object owned by the test rather than the registry
    Gate m_gate;

    QString fresh() { return m_dir.filePath(QStringLiteral("p%1.ini").arg(++m_serial)); }

    // Counts the requests that reached the server on exactly this path, including those whose
    // answer is still held. The server is new for each row, so earlier rows do not add to the
    // count.
    int count(const QByteArray& path) const {
        int n = 0;
        for (const test::HttpRequest& r : m_server->requests()) n += r.path == path;
        return n;
    }

    // Lets everything in flight finish: held answers go out as they come in.
    void drain() {
        // One round is not enough. A released answer can lead an object that is still alive to
        // send its next request, whose answer may be held in turn, and a later wait on the gate
        // needs a new emission. Twenty rounds of 20 ms give about 400 ms in which a wrong
        // follow-up would show.
        for (int i = 0; i < 20; ++i) {
            m_server->releaseHeld();
            Q_EMIT m_gate.opened();
            QTest::qWait(20);
        }
    }

    // Puts in a ConfigService that asks the test server for status and location, and that records
    // an exit in m_exits where the real handler could end the test process. These are set before
    // init() runs.
    ConfigService& putConfig() {
        auto config = std::make_unique<ConfigService>(nullptr);
        config->setStatusUrl(QUrl(QStringLiteral("https://") + m_server->host() + QStringLiteral("/index/v1App")));
        config->setLocationUrl(QUrl(QStringLiteral("https://") + m_server->host() + QStringLiteral("/ip/location")));
        config->setExitHandler([this](int code) { m_exits << QString::number(code); });
        test::await(config->init());
        return Registry::put(std::move(config));
    }

    // The store goes into the registry before onInit(), so code run from there can already find
    // it.
    UserStore& putUserStore() {
        UserStore& store = Registry::put(std::make_unique<UserStore>(nullptr));
        store.onInit();
        return store;
    }

    // One remote record whose title the merge must fetch.
    static void startHistorySync(TestLifetimes& t) {
        // Serves three rows that differ in what is held and what is removed. With the index held,
        // the service dies before the merge, and GetVodInfo must not be asked. With GetVodInfo
        // held instead, the index is answered at once and the merge is already running when the
        // store is removed; the surviving service must then not go on to GetOnePlayList.
        t.m_answers.insert("/Pc/UserHistory/index",
                           test::HttpResponse::json(envelope("{\"list\":[{\"id\":\"1\",\"vod_id\":\"7\",\"episode\":\"1\"}]}")));
        Registry::put(std::make_unique<HistoryStore>());
        HistoryService& h = Registry::put(std::make_unique<HistoryService>());
        // Spawned rather than awaited, because start() has to return while the answer is still
        // held. The lambda uses h only to begin the call; what resumes after the kill is the
        // service's own coroutine. The other rows follow the same pattern.
        CrashGuard::spawn([&h]() -> QCoro::Task<> { co_await h.syncFromRemote(10); });
    }

    // The viewer sets an opening mark; the request is held.
    static void startSettingAMark(TestLifetimes&) {
        // Shared by two rows, one removing the service and one removing the store, so both are put
        // in the registry here, the store first.
        Registry::put(std::make_unique<CustomVideoConfigStore>());
        CustomVideoConfigService& s = Registry::put(std::make_unique<CustomVideoConfigService>());
        CrashGuard::spawn([&s]() -> QCoro::Task<> { co_await s.updateOpeningConfig(QStringLiteral("7"), 95); });
    }

    // A version newer than any the tests run.
    static QByteArray newerOffer(TestLifetimes& t) {
        return "{\"mac\":{\"update_details\":\"n\",\"versions_name\":\"9.0.0\",\"versions\":90000,\"size\":\"1 MB\","
               "\"download\":\"https://" + t.m_server->host().toUtf8() + "/download/Velmoro-9.0.0.tar.gz\",\"is_update\":false}}";
    }

    // One row's script. diesWithWorkInFlight() calls start, kill and check in that order, with the
    // wait for the held requests before kill and drain() after it.
    struct Case {
        // Every path listed must be requested before any of them is answered, since the answers go
        // out only after the kill. A request that follows from another one's answer cannot stand
        // beside it here. An empty list means that kill() comes straight after start().
        QList<QByteArray> held;                  // the requests caught in flight
        std::function<void(TestLifetimes&)> start; // builds the object and starts the work
        std::function<void(TestLifetimes&)> kill;
        std::function<void(TestLifetimes&)> check; // what the dead object must not have done
    };

    static const std::map<QString, Case>& cases() {
        // Built once and shared by all rows, so the lambdas capture nothing from outside and get
        // the test object as an argument. The map sorts by name, which is also the order in which
        // the rows run.
        static const std::map<QString, Case> table{
            {"UserStore signing in",
             {{"/Pc/Authentication/Device/signIn"},
              [](TestLifetimes& t) {
                  // init() answers the device sign-in with code 403. The guest sign-up is the step
                  // that would follow this refusal, and the check rules it out.
                  UserStore& store = t.putUserStore();
                  CrashGuard::spawn([&store]() -> QCoro::Task<> { co_await store.onReady(); });
              },
              [](TestLifetimes&) { Registry::remove<UserStore>(); },
              [](TestLifetimes& t) {
                  QCOMPARE(t.count("/Pc/Authentication/Device/signUp"), 0); // the refusal leads nowhere
                  QCOMPARE(StorageStone::token(), QString());
              }}},
            {"UserStore signing up",
             {{"/Pc/Authentication/Device/signUp"},
              [](TestLifetimes& t) {
                  // The default answer carries the token "guest-1". The check therefore looks for
                  // both consequences of a successful sign-up: a profile request and a stored
                  // token.
                  UserStore& store = t.putUserStore();
                  CrashGuard::spawn([&store]() -> QCoro::Task<> { co_await store.registerGuest(); });
              },
              [](TestLifetimes&) { Registry::remove<UserStore>(); },
              [](TestLifetimes& t) {
                  QCOMPARE(t.count("/Pc/AppUser/showOne"), 0);
                  QCOMPARE(StorageStone::token(), QString());
              }}},
            {"UserStore renewing a device session",
             {{"/Pc/Authentication/Device/signIn"},
              [](TestLifetimes& t) {
                  // A token that is neither empty nor the one in the answer lets the check tell
                  // three outcomes apart: "rejected" was left alone, "device-2" would have been
                  // written by the dead store, and an empty one would have been erased.
                  test::await(StorageStone::setToken(QStringLiteral("rejected")));
                  // Replaces the default 403, so that the renewal succeeds and there is a new
                  // token that could be written.
                  t.m_answers.insert("/Pc/Authentication/Device/signIn",
                                     test::HttpResponse::json(envelope("{\"token\":\"device-2\"}")));
                  UserStore& store = t.putUserStore();
                  CrashGuard::spawn([&store]() -> QCoro::Task<> { co_await store.renewDeviceSession(); });
              },
              [](TestLifetimes&) { Registry::remove<UserStore>(); },
              [](TestLifetimes& t) {
                  QCOMPARE(t.count("/Pc/AppUser/showOne"), 0);
                  QCOMPARE(StorageStone::token(), QStringLiteral("rejected"));
              }}},
            {"RootController gone before an expired session ends",
             {{"/Pc/AppUser/showOne"},
              [](TestLifetimes& t) {
                  test::await(StorageStone::setToken(QStringLiteral("stale")));
                  // Stored user data to start from: the check can only show that the session ended
                  // if there was something to clear.
                  test::await(StorageStone::setUserInfo(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}")));
                  // This code in the profile answer is what ends the session in this row.
                  t.m_answers.insert("/Pc/AppUser/showOne", test::HttpResponse::json(envelope("null", 401)));
                  UserStore& store = t.putUserStore();
                  Global::connectSession(store);
                  // The profile path is already held here, so onReady() has to finish without that
                  // answer for this await to get through.
                  test::await(store.onReady());
                  store.setAppEntered(true);
                  RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
                  // Connected before the reload, so the link between store and page exists when
                  // the session ends. Only the page is removed; the store lives on and has to
                  // finish ending the session without it.
                  RootPageSetup::connectSession(store, root);
                  store.reloadUserInfo();
              },
              [](TestLifetimes&) { Registry::remove<RootController>(); },
              [](TestLifetimes&) {
                  // The session ended without the root page.
                  QCOMPARE(StorageStone::userInfo(), QString());
                  // Asks the live store in the registry, which this row does not remove.
                  QVERIFY(!UserStore::to().isUser());
              }}},
            {"UserStore profile",
             {{"/Pc/AppUser/showOne"},
              [](TestLifetimes& t) {
                  // The default profile answer names user 12. The empty user info in the check
                  // shows that the dead store did not save it.
                  test::await(StorageStone::setToken(QStringLiteral("kept")));
                  t.putUserStore().reloadUserInfo();
              },
              [](TestLifetimes&) { Registry::remove<UserStore>(); },
              [](TestLifetimes&) { QCOMPARE(StorageStone::userInfo(), QString()); }}},
            {"UserStore storing a new token",
             {{},
              [](TestLifetimes& t) {
                  // The token write waits for the credential store; the store dies meanwhile.
                  auto storage = std::make_unique<StorageService>();
                  storage->setFilePath(t.fresh());
                  // Set before init(), so the storage works with the gated store from the start.
                  // Reads pass at once, which lets the await on the next line finish while writes
                  // stay blocked.
                  storage->setSecretStore(std::make_unique<GatedSecretStore>(&t.m_gate));
                  test::await(storage->init());
                  // Takes out the storage that init() put in for the row, so the gated one can
                  // take its place.
                  Registry::remove<StorageService>();
                  Registry::put(std::move(storage));
                  UserStore& store = t.putUserStore();
                  QJsonObject answer;
                  answer.insert(QStringLiteral("token"), QStringLiteral("phone-1"));
                  // The answer is captured by value, because the local object is gone by the time
                  // the coroutine resumes. This row holds no request: the token write waiting on
                  // the gate is the work in flight, and the profile request is what must not
                  // follow it.
                  CrashGuard::spawn([&store, answer]() -> QCoro::Task<> { co_await store.login(answer); });
              },
              [](TestLifetimes&) { Registry::remove<UserStore>(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/AppUser/showOne"), 0); }}},
            {"StorageService writing a secret",
             {{},
              [](TestLifetimes& t) {
                  // Built like the storage in the row above, but here the storage itself is what
                  // dies.
                  auto storage = std::make_unique<StorageService>();
                  storage->setFilePath(t.fresh());
                  storage->setSecretStore(std::make_unique<GatedSecretStore>(&t.m_gate));
                  test::await(storage->init());
                  Registry::remove<StorageService>();
                  StorageService& s = Registry::put(std::move(storage));
                  CrashGuard::spawn([&s]() -> QCoro::Task<> { co_await s.setString(QStringLiteral("token"), QStringLiteral("t")); });
                  // A second operation on the same key while the first is still waiting, so the
                  // storage dies with two calls unfinished. The row has no check of its own and
                  // passes if no error is recorded.
                  CrashGuard::spawn([&s]() -> QCoro::Task<> { co_await s.remove(QStringLiteral("token")); });
              },
              [](TestLifetimes&) { Registry::remove<StorageService>(); },
              [](TestLifetimes&) {}}},
            {"CollectStore syncing",
             {{"/Pc/UserCollect/newIndex"},
              [](TestLifetimes&) {
                  CollectStore& store = Registry::put(std::make_unique<CollectStore>(nullptr));
                  // No answer is set for this path, so the dead store's request ends with the
                  // default code 404.
                  CrashGuard::spawn([&store]() -> QCoro::Task<> { co_await store.syncFromRemote(); });
              },
              [](TestLifetimes&) { Registry::remove<CollectStore>(); },
              [](TestLifetimes&) {}}},
            {"CollectStore adding",
             {{"/Pc/UserCollect/add"},
              [](TestLifetimes& t) {
                  // Replaces the default 404 with success, because the renewed fetch that the
                  // check rules out belongs to an add that went through.
                  t.m_answers.insert("/Pc/UserCollect/add", test::HttpResponse::json(envelope("null")));
                  CollectStore& store = Registry::put(std::make_unique<CollectStore>(nullptr));
                  CrashGuard::spawn([&store]() -> QCoro::Task<> { co_await store.addCollect(QStringLiteral("1"), 7); });
              },
              [](TestLifetimes&) { Registry::remove<CollectStore>(); },
              // The kind is not fetched again for a store that is gone.
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/UserCollect/newIndex"), 0); }}},
            {"HistoryController loading",
             {{"/Pc/UserHistory/index"},
              [](TestLifetimes&) {
                  // Store and service are there for the controller to work with. They stay in the
                  // registry when it is removed, so the answer arrives while they are still alive.
                  Registry::put(std::make_unique<HistoryStore>());
                  Registry::put(std::make_unique<HistoryService>());
                  Registry::put(std::make_unique<HistoryController>(nullptr)).onInit();
              },
              [](TestLifetimes&) { Registry::remove<HistoryController>(); },
              [](TestLifetimes&) {}}},
            {"MessageController loading",
             {{"/Pc/UserInfo/getUserSys"},
              [](TestLifetimes& t) {
                  // The list has an entry, so there is something the dead controller could wrongly
                  // take over; an empty one would leave less to go wrong.
                  t.m_answers.insert("/Pc/UserInfo/getUserSys",
                                     test::HttpResponse::json(envelope("{\"list\":[{\"id\":1,\"sys_time\":1700000000}]}")));
                  Registry::put(std::make_unique<MessageController>(nullptr)).onInit();
              },
              [](TestLifetimes&) { Registry::remove<MessageController>(); },
              [](TestLifetimes&) {}}},
            {"InviteStore fetching",
             {{"/Pc/Resource/AppUser/inviteInfo"},
              [](TestLifetimes& t) {
                  // A real invite code in the answer gives the store a successful fetch to
                  // continue from, and so a reason to go on to binding.
                  t.m_answers.insert("/Pc/Resource/AppUser/inviteInfo",
                                     test::HttpResponse::json(envelope("{\"invite_code\":\"VM1\"}")));
                  InviteStore& store = Registry::put(std::make_unique<InviteStore>(nullptr));
                  CrashGuard::spawn([&store]() -> QCoro::Task<> { co_await store.fetchInviteInfo(); });
              },
              [](TestLifetimes&) { Registry::remove<InviteStore>(); },
              // A store that is gone binds no pending code.
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Resource/AppUser/bindParentCode"), 0); }}},
            {"InviteController binding",
             {{"/Pc/Resource/AppUser/bindParentCode"},
              [](TestLifetimes& t) {
                  t.m_answers.insert("/Pc/Resource/AppUser/bindParentCode", test::HttpResponse::json(envelope("null")));
                  InviteController& invite = Registry::put(std::make_unique<InviteController>(nullptr));
                  // The code has to be set first: the bind request must reach the server, or the
                  // row fails while waiting for it.
                  invite.setCode(QStringLiteral("VM2"));
                  CrashGuard::spawn([&invite]() -> QCoro::Task<> { co_await invite.bindParentCode(); });
              },
              [](TestLifetimes&) { Registry::remove<InviteController>(); },
              // The gone page refreshes nothing after the binding.
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Resource/AppUser/inviteRecord"), 0); }}},
            {"FeedbackController submitting",
             {{"/Pc/FeedInfo/addInfo"},
              [](TestLifetimes& t) {
                  // The tags are answered at once and only addInfo is held, so the page is
                  // complete when it submits.
                  t.m_answers.insert("/Pc/FeedInfo/feedTag",
                                     test::HttpResponse::json(envelope("[{\"id\":\"1\",\"tag_name\":\"a\"}]")));
                  t.m_answers.insert("/Pc/FeedInfo/addInfo", test::HttpResponse::json(envelope("null")));
                  FeedbackController& dialog = Registry::put(std::make_unique<FeedbackController>(nullptr));
                  dialog.open();
                  NewFeedbackController* page = dialog.ensureNewFeedback();
                  // Tag and description are filled in before submit(), which has to get as far as
                  // sending addInfo. The tag matches the one in the answer above.
                  page->onSelectTag(FeedbackTag{.id = QStringLiteral("1"), .tagName = QStringLiteral("a")});
                  page->setDescription(QStringLiteral("d"));
                  page->submit();
              },
              [](TestLifetimes&) { Registry::remove<FeedbackController>(); },
              [](TestLifetimes&) {}}},
            {"LoginController signing in",
             {{"/Pc/Mobile/signIn"},
              [](TestLifetimes& t) {
                  t.m_answers.insert("/Pc/Mobile/signIn", test::HttpResponse::json(envelope("{\"token\":\"phone-1\"}")));
                  LoginController& login = Registry::put(std::make_unique<LoginController>(nullptr));
                  // Number and code are both filled in so that onLogin() gets as far as sending
                  // its request, which the row waits for.
                  login.setPhoneNumber(QStringLiteral("912345678"));
                  login.setCode(QStringLiteral("1"));
                  CrashGuard::spawn([&login]() -> QCoro::Task<> { co_await login.onLogin(); });
              },
              [](TestLifetimes&) { Registry::remove<LoginController>(); },
              [](TestLifetimes&) {}}},
            {"AccountController fetching the footer",
             {{"/Pc/Config/getCopyright"},
              [](TestLifetimes&) {
                  // The footer text has no answer of its own and comes back with code 404, so this
                  // row covers a refusal that reaches a dead controller.
                  AccountController& account = Registry::put(std::make_unique<AccountController>(nullptr));
                  CrashGuard::spawn([&account]() -> QCoro::Task<> { co_await account.onReady(); });
              },
              [](TestLifetimes&) { Registry::remove<AccountController>(); },
              [](TestLifetimes&) {}}},
            {"ConfigService entering the app",
             {{"/Pc/Config/GetList", "/index/v1App"},
              [](TestLifetimes& t) {
                  // The default is status 1. With 0 the row looks for an exit that the dead
                  // service might still trigger; the handler from putConfig() would have noted it
                  // in m_exits. Both the settings and the status request are in flight when it
                  // dies.
                  t.m_answers.insert("/index/v1App", test::HttpResponse::json("{\"status\":0}"));
                  ConfigService& config = t.putConfig();
                  CrashGuard::spawn([&config]() -> QCoro::Task<> { co_await config.enterApp(); });
              },
              [](TestLifetimes&) { Registry::remove<ConfigService>(); },
              [](TestLifetimes& t) { QCOMPARE(t.m_exits, QStringList()); }}},
            {"AdConfigService loading",
             {{"/Pc/Ad/playAdInfo"},
              [](TestLifetimes& t) {
                  t.m_answers.insert("/Pc/Ad/playAdInfo",
                                     test::HttpResponse::json(envelope("{\"play\":{\"id\":1,\"vod_url\":\"https://m/a.mp4\",\"count_down_time\":5}}")));
                  auto ads = std::make_unique<AdConfigService>(nullptr);
                  // The environment is replaced before init() is called, so the service gets a
                  // fake player and loads no image. The answer holds one ad, and the check makes
                  // sure that no show counts were stored for it.
                  AdConfigService::Environment env;
                  env.makePlayer = [] { return std::make_unique<test::FakePlayer>(); };
                  env.preloadImage = [](const QString&) {};
                  ads->setEnvironment(std::move(env));
                  AdConfigService& s = Registry::put(std::move(ads));
                  CrashGuard::spawn([&s]() -> QCoro::Task<> { co_await s.init(); });
              },
              [](TestLifetimes&) { Registry::remove<AdConfigService>(); },
              [](TestLifetimes&) { QCOMPARE(StorageService::to().getString(StorageKeys::adShowCounts), QString()); }}},
            {"ConfigService locating",
             {{"/ip/location"},
              [](TestLifetimes& t) {
                  ConfigService& config = t.putConfig();
                  CrashGuard::spawn([&config]() -> QCoro::Task<> { co_await config.location(); });
              },
              [](TestLifetimes&) { Registry::remove<ConfigService>(); },
              [](TestLifetimes&) {}}},
            {"SensorEventService sending",
             {{"/Pc/Sensor/pushEvent"},
              [](TestLifetimes&) {
                  auto sensors = std::make_unique<SensorEventService>();
                  test::await(sensors->init());
                  SensorEventService& s = Registry::put(std::move(sensors));
                  // Pushes a full batch, which makes the service send without further prompting.
                  // The default answer is code 500, so a second request would be a retry by the
                  // dead service; the check allows only the first.
                  for (int i = 0; i < SensorEventService::kBatchSize; ++i)
                      CrashGuard::spawn([&s]() -> QCoro::Task<> { co_await s.pushEvent(QStringLiteral("e"), {}); });
              },
              [](TestLifetimes&) { Registry::remove<SensorEventService>(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Sensor/pushEvent"), 1); }}},
            {"SensorEventService saving its queue",
             {{},
              [](TestLifetimes&) {
                  auto sensors = std::make_unique<SensorEventService>();
                  test::await(sensors->init());
                  SensorEventService& s = Registry::put(std::move(sensors));
                  // A single event this time and no held request: the kill follows at once, while
                  // the event may still be on its way to storage.
                  CrashGuard::spawn([&s]() -> QCoro::Task<> { co_await s.pushEvent(QStringLiteral("e"), {}); });
              },
              [](TestLifetimes&) { Registry::clear(); }, // the storage goes too, as at quit
              [](TestLifetimes&) {}}},
            {"HistoryService syncing",
             {{"/Pc/UserHistory/index"},
              &TestLifetimes::startHistorySync,
              [](TestLifetimes&) { Registry::remove<HistoryService>(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Resource/GetVodInfo"), 0); }}},
            {"HistoryService with a sync waiting its turn",
             {{"/Pc/UserHistory/index"},
              [](TestLifetimes& t) {
                  // The first sync is held at its index request, so the second one has to wait for
                  // it. When the first ends after the kill, the second must not start: the count
                  // of index requests stays at 1.
                  startHistorySync(t);
                  CrashGuard::spawn([]() -> QCoro::Task<> { co_await HistoryService::to().syncFromRemote(4); });
              },
              [](TestLifetimes&) { Registry::remove<HistoryService>(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/UserHistory/index"), 1); }}},
            {"HistoryStore gone while merging",
             {{"/Pc/Resource/GetVodInfo"},
              &TestLifetimes::startHistorySync,
              [](TestLifetimes&) { Registry::remove<HistoryStore>(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Resource/GetOnePlayList"), 0); }}},
            {"UserConfigService syncing",
             {{"/Pc/Config/getUserConfig"},
              [](TestLifetimes&) {
                  // The kill for this row clears the whole registry, so the answer finds neither
                  // the service nor this store nor the storage.
                  Registry::put(std::make_unique<UserConfigStore>());
                  UserConfigService& u = Registry::put(std::make_unique<UserConfigService>());
                  CrashGuard::spawn([&u]() -> QCoro::Task<> { co_await u.syncFromRemote(); });
              },
              [](TestLifetimes&) { Registry::clear(); },
              [](TestLifetimes&) {}}},
            {"CustomVideoConfigService setting a mark",
             {{"/Pc/Resource/UserVod/editOrAddOne"},
              &TestLifetimes::startSettingAMark,
              [](TestLifetimes&) { Registry::remove<CustomVideoConfigService>(); },
              [](TestLifetimes&) {
                  // The store is still alive in this row, so both places can be examined: its list
                  // in memory and the saved setting.
                  QVERIFY(CustomVideoConfigStore::to().configList().isEmpty());
                  QCOMPARE(StorageService::to().getString(StorageKeys::customVideoConfig), QString());
              }}},
            {"CustomVideoConfigStore gone while a mark is set",
             {{"/Pc/Resource/UserVod/editOrAddOne"},
              &TestLifetimes::startSettingAMark,
              [](TestLifetimes&) { Registry::remove<CustomVideoConfigStore>(); },
              [](TestLifetimes&) {
                  // The store is gone, which leaves only the saved setting to examine. The service
                  // is still there and receives the answer, and must cope without its store.
                  QCOMPARE(StorageService::to().getString(StorageKeys::customVideoConfig), QString());
              }}},
            {"DiscoverController loading",
             {{"/Pc/Discover/GetIndex"},
              [](TestLifetimes& t) {
                  // Owned by the test instead of the registry, so the kill is a reset of m_local.
                  // The member holds a plain QObject, hence the cast back on the next line.
                  t.m_local = std::make_unique<DiscoverController>(nullptr);
                  static_cast<DiscoverController*>(t.m_local.get())->onReady();
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes&) {}}},
            {"CategoryController loading",
             {{"/Pc/Index/CategoryList"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<CategoryController>(nullptr);
                  // Set before onInit(), which is the call that starts the load.
                  c->setSelectedPid([] { return std::optional<int>(2); });
                  c->onInit();
                  t.m_local = std::move(c);
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes&) {}}},
            {"SideBarController loading channels",
             {{"/Pc/Index/indexPid"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<SideBarController>(nullptr);
                  // m_local takes over ownership, and this pointer serves only to begin the call.
                  // It must not be used after the kill.
                  SideBarController* raw = c.get();
                  t.m_local = std::move(c);
                  CrashGuard::spawn([raw]() -> QCoro::Task<> { co_await raw->onReady(); });
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes&) {}}},
            {"ToolBarController loading",
             {{"/Pc/Search/ShowHots", "/Pc/Config/getPcPermanentUrl"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<ToolBarController>(nullptr);
                  ToolBarController* raw = c.get();
                  t.m_local = std::move(c);
                  // Two separate coroutines, so both requests are out at the same time and a
                  // single reset cuts off both. In one coroutine the second would wait for the
                  // held answer to the first.
                  CrashGuard::spawn([raw]() -> QCoro::Task<> { co_await raw->fetchHotSearches(); });
                  CrashGuard::spawn([raw]() -> QCoro::Task<> { co_await raw->fetchDirectLink(); });
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes&) {}}},
            {"VideoPlayerController opening a title",
             {{"/Pc/Resource/GetVodInfo", "/Pc/Resource/VodComment", "/Pc/Resource/GetOnePlayList"},
              [](TestLifetimes& t) {
                  // The playlist has one episode with an address, so the dead controller has
                  // something it could go on to open. The check makes sure that its details are
                  // not requested.
                  t.m_answers.insert("/Pc/Resource/GetOnePlayList",
                                     test::HttpResponse::json(envelope("{\"urls\":[{\"vurl_id\":5,\"name\":\"1\",\"url\":\"https://m/1\"}]}")));
                  // The factory hands out fake players, so opening the title needs no real
                  // playback.
                  auto c = std::make_unique<VideoPlayerController>([] { return std::make_unique<test::FakePlayer>(); });
                  VideoPlayerController* raw = c.get();
                  t.m_local = std::move(c);
                  const QVariant args = QVariantMap{{QStringLiteral("id"), QStringLiteral("7")}};
                  // The arguments are copied into the lambda, as the local is gone before the held
                  // answers arrive.
                  CrashGuard::spawn([raw, args]() -> QCoro::Task<> { co_await raw->init(args); });
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Resource/VurlDetail/showOne"), 0); }}},
            {"SearchResultController searching",
             {{"/Pc/Search/GetCondition", "/Pc/Search/GetConditionList"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<SearchResultController>(nullptr);
                  // Both calls are needed for this row: the two held paths must be requested
                  // before it goes on to the kill.
                  c->onInit();
                  c->init(QVariantMap{{QStringLiteral("keyword"), QStringLiteral("k")}});
                  t.m_local = std::move(c);
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes&) {}}},
            {"RankController loading a ranking",
             {{"/Pc/Discover/GetList"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<RankController>(nullptr, [] { return std::make_unique<test::FakePlayer>(); });
                  RankController* raw = c.get();
                  t.m_local = std::move(c);
                  // Ownership is settled before any work starts, so the kill has the object in
                  // m_local whatever the calls below do.
                  raw->onInit();
                  // One list request is expected. The check for exactly 1 would catch a dead
                  // controller that asks again or goes on to more.
                  CrashGuard::spawn([raw]() -> QCoro::Task<> { co_await raw->init(103); });
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Discover/GetList"), 1); }}},
            {"ShortVodOverviewController loading a channel",
             {{"/Pc/Micro/GetList"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<ShortVodOverviewController>(
                      nullptr, [] { return std::make_unique<test::FakePlayer>(); });
                  ShortVodOverviewController* raw = c.get();
                  t.m_local = std::move(c);
                  raw->onInit();
                  // A named optional, copied into the lambda below, so the channel is still there
                  // when the coroutine resumes.
                  const std::optional<MicroChannel> channel =
                      MicroChannel{.type = 1, .name = QStringLiteral("都市"), .displayButtonText = {}};
                  CrashGuard::spawn([raw, channel]() -> QCoro::Task<> { co_await raw->init(channel); });
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Micro/GetList"), 1); }}},
            {"SubRankList loading",
             {{"/Pc/Discover/GetSubCateList"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<SubRankList>();
                  // The category is set before start(), which begins the request itself; no
                  // coroutine has to be spawned here.
                  c->setCateId(103);
                  c->start();
                  t.m_local = std::move(c);
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes& t) { QCOMPARE(t.count("/Pc/Discover/GetSubCateList"), 1); }}},
            {"MovieSeekController submitting",
             {{"/Pc/AppUserReport/vodType", "/Pc/AppUserReport/add"},
              [](TestLifetimes& t) {
                  auto c = std::make_unique<MovieSeekController>(nullptr);
                  c->onInit();
                  c->setTitle(QStringLiteral("片名"));
                  // Submits while the list of types is still held, since both paths must be in
                  // flight together. The report therefore has to go out without waiting for the
                  // types.
                  c->submit();
                  t.m_local = std::move(c);
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes&) {}}},
            {"VersionCheckService checking",
             {{"/Pc/VersionInfo/newIndex"},
              [](TestLifetimes& t) {
                  t.m_answers.insert("/Pc/VersionInfo/newIndex", test::HttpResponse::json(envelope(newerOffer(t))));
                  VersionCheckService& s = Registry::put(std::make_unique<VersionCheckService>(nullptr));
                  // Older than the 9.0.0 in the offer, so a live service would have an update to
                  // announce. The alert effect only leaves a note in m_exits, and the check
                  // expects none.
                  s.effects().currentVersion = [] { return QStringLiteral("1.0.0.0"); };
                  s.effects().showUpdateAlert = [&t](UpdateInfo) -> QCoro::Task<bool> {
                      t.m_exits << QStringLiteral("alert");
                      co_return true;
                  };
                  CrashGuard::spawn([&s]() -> QCoro::Task<> { co_await s.checkVersion(); });
              },
              [](TestLifetimes&) { Registry::remove<VersionCheckService>(); },
              [](TestLifetimes& t) { QCOMPARE(t.m_exits, QStringList()); }}},
            {"AboutController checking for updates",
             {{"/Pc/VersionInfo/newIndex"},
              [](TestLifetimes& t) {
                  // Nothing newer: the live page would toast "目前为最新版本".
                  t.m_answers.insert("/Pc/VersionInfo/newIndex", test::HttpResponse::json(envelope(newerOffer(t))));
                  VersionCheckService& s = Registry::put(std::make_unique<VersionCheckService>(nullptr));
                  // Equal to the offered version, so the answer means "up to date". The service
                  // stays in the registry and finishes its check; only the page that asked is
                  // gone.
                  s.effects().currentVersion = [] { return QStringLiteral("9.0.0.0"); };
                  auto about = std::make_unique<AboutController>(nullptr);
                  about->effects().toast = [&t](const QString& key) { t.m_exits << key; };
                  about->checkVersion();
                  t.m_local = std::move(about);
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes& t) { QCOMPARE(t.m_exits, QStringList()); }}},
            {"CrossPlatformUpdater downloading",
             {{"/download/Velmoro-9.0.0.tar.gz"},
              [](TestLifetimes& t) {
                  // The body is there so that a complete download arrives after the updater has
                  // died.
                  t.m_answers.insert("/download/Velmoro-9.0.0.tar.gz", test::HttpResponse{200, "OK", QByteArray(4096, 'x')});
                  auto updater = std::make_unique<CrossPlatformUpdater>(nullptr);
                  // The download would go to the test's temporary folder, and opening or quitting
                  // is only noted in m_exits, so a failure of this row leaves the machine alone.
                  updater->effects().targetFolder = [&t] { return t.m_dir.path(); };
                  updater->effects().openFile = [&t](const QString&, QString*) {
                      t.m_exits << QStringLiteral("opened");
                      return true;
                  };
                  updater->effects().exit = [&t](int) { t.m_exits << QStringLiteral("quit"); };
                  CrossPlatformUpdater* raw = updater.get();
                  const QUrl url(QStringLiteral("https://") + t.m_server->host() + QStringLiteral("/download/Velmoro-9.0.0.tar.gz"));
                  CrashGuard::spawn([raw, url]() -> QCoro::Task<> { co_await raw->downloadAndInstall({}, url); });
                  // Moved after the start, unlike the rows above. Moving a unique_ptr does not
                  // move the object, so raw stays valid until the kill.
                  t.m_local = std::move(updater);
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes& t) {
                  QCOMPARE(t.m_exits, QStringList());
                  // The name is used by no other row, so a file found here could only come from
                  // this download, written after its updater was gone.
                  QVERIFY(!QFile::exists(t.m_dir.filePath(QStringLiteral("Velmoro-9.0.0.tar.gz"))));
              }}},
            {"OneGameWebCodePicker probing",
             {{"/game"},
              [](TestLifetimes& t) {
                  t.m_answers.insert("/game", test::HttpResponse::json({}));
                  auto picker = std::make_unique<OneGameWebCodePicker>();
                  OneGameWebCodePicker* raw = picker.get();
                  QJsonObject rule;
                  // A full address with a path on the test server, so the probe shows up there as
                  // "/game" and can be held.
                  rule.insert(QStringLiteral("domain"), QStringLiteral("https://") + t.m_server->host() + QStringLiteral("/game"));
                  // Passed into the lambda as a copy, because the coroutine may still need the
                  // list after start() has returned.
                  const QList<WebCode> codes{WebCode::fromJson(rule)};
                  CrashGuard::spawn([raw, codes]() -> QCoro::Task<> { co_await raw->pickOne(codes); });
                  t.m_local = std::move(picker);
              },
              [](TestLifetimes& t) { t.m_local.reset(); },
              [](TestLifetimes&) {}}},
            {"RootController entering the app",
             {{"/ip/location"},
              [](TestLifetimes& t) {
                  ConfigService& config = t.putConfig();
                  RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
                  // The steps are replaced to place the kill between them: entering the app waits
                  // on the held location request, and the popups would come after it. The config
                  // service stays alive, so that step does finish, but the removed controller must
                  // not go on to the popups.
                  root.setReadySteps({.uploadCrashes = {},
                                      .enterApp = [&config]() -> QCoro::Task<> { co_await config.location(); },
                                      .scheduleActivityPopups = [&t]() -> QCoro::Task<> {
                                          t.m_exits << QStringLiteral("popups");
                                          co_return;
                                      }});
                  CrashGuard::spawn([&root]() -> QCoro::Task<> { co_await root.onReady(); });
              },
              [](TestLifetimes&) { Registry::remove<RootController>(); },
              [](TestLifetimes& t) { QCOMPARE(t.m_exits, QStringList()); }}},
        };
        return table;
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        // The authority is made once for the whole run. Its certificate is added to both HTTP
        // clients, as the requests in these rows may go through either one.
        ApiProvider::instance().addCaCertificates({m_authority.ca()});
        // Retries must come quickly enough to fall within the roughly 400 ms of drain(), or an
        // unwanted one could be missed by the check.
        ApiProvider::instance().setRetryDelay(1ms);
        PlainHttp::addCaCertificates({m_authority.ca()});
        ApiUrl::setHostSettings({});
        // Stays set for the whole run; init() empties the list before each row.
        CrashGuard::setRecorder([this](const QString& error, const QString&) { m_crashes << error; });
    }

    void init() {
        // A new server for each row starts with an empty request log, which the exact counts in
        // the checks rely on.
        m_server = std::make_unique<test::HttpsTestServer>(m_authority.server());
        // Assigned as a whole, so answers inserted by the previous row are gone. These are the
        // defaults the rows build on.
        m_answers = {
            {"/Pc/Authentication/Device/signIn", test::HttpResponse::json(envelope("null", 403))},
            {"/Pc/Authentication/Device/signUp", test::HttpResponse::json(envelope("{\"token\":\"guest-1\"}"))},
            {"/Pc/AppUser/showOne", test::HttpResponse::json(envelope("{\"id\":\"12\",\"username\":\"amy\"}"))},
            {"/Pc/Config/GetList", test::HttpResponse::json(envelope("{}"))},
            {"/Pc/Sensor/pushEvent", test::HttpResponse::json(envelope("null", 500))},
            {"/index/v1App", test::HttpResponse::json("{\"status\":1}")},
            {"/ip/location", test::HttpResponse::json("{\"query\":\"10.0.0.1\"}")},
        };
        m_held.clear();
        // Looks up the answer when a request comes in, so start() can still change m_answers after
        // this point. Whether an answer is held is decided then too.
        m_server->setHandler([this](const test::HttpRequest& r) {
            test::HttpResponse response = m_answers.value(r.path, test::HttpResponse::json(envelope("null", 404)));
            response.held = m_held.contains(r.path);
            return response;
        });
        // The domain pool and the provider outlive a row and still know the last server. Clearing
        // the pool, adding the new host and resetting the base address sends the next requests to
        // the new one.
        ApiUrl::manager().clear();
        ApiUrl::manager().addDomain(m_server->host(), 1);
        ApiProvider::instance().resetBaseUrl();
        m_crashes.clear();
        m_exits.clear();
        test::putStorage(fresh());
    }

    void cleanup() {
        // This order matters. The local object goes first, then drain() lets what is left finish
        // while registry and server still exist, and the server goes last, when nothing in the
        // registry can need it. This also tidies up after a row that failed before its kill.
        m_local.reset();
        drain();
        Registry::clear();
        m_server.reset();
    }

    void diesWithWorkInFlight_data() {
        QTest::addColumn<QString>("name");
        // Only the name is passed as test data; the script itself is looked up again in the test
        // function, so Case needs no registration with Qt's meta types.
        for (const auto& [name, c] : cases()) QTest::newRow(qPrintable(name)) << name;
    }

    void diesWithWorkInFlight() {
        QFETCH(QString, name);
        const Case& c = cases().at(name);
        // Marked before start(), because a request that arrived earlier would be answered at once
        // and the kill would come too late.
        for (const QByteArray& path : c.held) m_held.insert(path);
        c.start(*this);
        // Waits until every request has reached the server, as killing the object earlier would
        // test nothing. At least one is enough, since a request may have been sent more than once.
        // On a timeout the row ends here and cleanup() does the rest.
        for (const QByteArray& path : c.held) QTRY_VERIFY2(count(path) >= 1, path.constData());
        c.kill(*this);
        // Only now do the answers go out, to an object that no longer exists.
        drain();
        // A failed comparison inside the check leaves only that lambda, so the comparison of
        // recorded errors below still runs.
        c.check(*this);
        QCOMPARE(m_crashes, QStringList());
    }
};

VELMORO_TEST_MAIN(TestLifetimes)
#include "tst_lifetimes.moc"
