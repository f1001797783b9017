// The account pages follow the session: signing out empties the collections and the history
// tab, signing in fills them again for the new account, and answers asked for the previous
// session never land in the next one.
#include "apis/https_test_server.h"
#include "common/apis/api_provider.h"
#include "common/apis/domain_pool.h"
#include "common/services/history_service.h"
#include "common/stores/collect_store.h"
#include "common/stores/history_store.h"
#include "common/stores/invite_store.h"
#include "common/stores/user_store.h"
#include "global.h"
#include "pages/history/history_controller.h"
#include "pages/message/message_controller.h"
#include "services/services_fixture.h"
#include "support/held_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace velmoro;
using namespace std::chrono_literals;

namespace {
// The data is inserted as it is, so it has to be valid JSON already: envelope("[]") gives
// {"code":200,"msg":"m","data":[]}. The code is a field of the body, which is how the tests let a
// request fail.
QByteArray envelope(const QByteArray& data, int code = 200) {
    return "{\"code\":" + QByteArray::number(code) + ",\"msg\":\"m\",\"data\":" + data + "}";
}

// Suspends once before answering, so the caller has to cope with a result that comes later, as
// from a real request. The data is taken by value because the coroutine outlives the call's
// arguments.
QCoro::Task<ApiResult> soon(QJsonValue data) {
    co_await test::later();
    co_return test::answer(200, data);
}

// The answer waits at the gate of the session it was asked in (by the token the request carries).
QCoro::Task<ApiResult> bySession(test::Gate& phone, test::Gate& device, const QJsonValue& forPhone,
                                 const QJsonValue& forDevice) {
    // The token is read when the request is made, not when the gate opens. A request made under
    // phone-1 thus stays at the phone gate even after the token has become device-2; an empty
    // token counts as the device.
    return StorageStone::token().startsWith(QLatin1String("phone")) ? phone.answer(200, forPhone)
                                                                      : device.answer(200, forDevice);
}

// Turns of the event loop: a dropped answer leaves nothing to wait for.
void settle() {
    // Waits first for the requests counted by ApiProvider. Answers from a gate are not among them,
    // so the extra turns let the coroutines behind those run to their end before a test checks
    // that nothing has changed.
    QTRY_COMPARE(ApiProvider::instance().callsInFlight(), 0);
    for (int i = 0; i < 30; ++i) test::await(test::later());
}
} // namespace

// Runs the real session code against a local HTTPS server. Tests about late answers hold a reply
// back, either at a gate in a replaced effect or in the server, change the session and then let
// the reply go.
class TestAccountSession : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created once for the whole run, because its certificate authority is added to the
    // ApiProvider instance that all the tests share.
    test::TestAuthority m_authority;
    // Made anew for each test, so the recorded requests and held answers belong to the current
    // test alone.
    std::unique_ptr<test::HttpsTestServer> m_server;
    int m_serial = 0;
    // Answers a test puts before the fixture's.
    std::function<std::optional<test::HttpResponse>(const test::HttpRequest&)> m_override;

    // True when at least one request went to exactly this path since the server of this test was
    // made; the order and the number do not matter.
    bool asked(const QByteArray& path) const {
        return std::any_of(m_server->requests().begin(), m_server->requests().end(),
                           [&](const test::HttpRequest& r) { return r.path == path; });
    }

    // A phone user's stored session, connected as start-up connects it.
    UserStore& phoneUser() {
        // Token and record are stored before the store exists, so the session starts from them. It
        // is connected before onInit, so that what the store announces while starting is already
        // followed.
        test::await(StorageStone::setToken(QStringLiteral("phone-1")));
        test::await(StorageStone::setUserInfo(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}")));
        UserStore& users = Registry::put(std::make_unique<UserStore>(nullptr));
        Global::connectSession(users);
        users.onInit();
        test::await(users.onReady());
        return users;
    }

    // Signs the phone user out while its answers wait; the device account's answers come in
    // first, the phone user's last (late answers landed over the new session's).
    void signOutThenRelease(UserStore& users, test::Gate& phone, test::Gate& device) {
        // Awaiting logout does not cover the device's sign-in, so the new token is waited for
        // separately. Releasing answers before it has arrived would test the gap between the
        // sessions instead of the new session.
        test::await(users.logout());
        QTRY_COMPARE(users.token(), QStringLiteral("device-2"));
        device.open();
        // The device's results have to be fully taken in before the phone user's are released. In
        // the reverse order a wrongly accepted phone answer could be overwritten by the device's,
        // and the test would pass.
        settle();
        phone.release();
        settle();
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        ApiProvider::instance().addCaCertificates({m_authority.ca()});
        // The answers with code 500 may be retried, and a short delay keeps those tests quick.
        ApiProvider::instance().setRetryDelay(1ms);
        ApiUrl::setHostSettings({});
    }

    void init() {
        m_server = std::make_unique<test::HttpsTestServer>(m_authority.server());
        // Phone accounts have one collected video of each kind and one history record; the
        // device account has none.
        m_override = {};
        // The override is looked up on every request, so a test can set it after init has run.
        // Where it gives nullopt, the answers below still apply.
        m_server->setHandler([this](const test::HttpRequest& r) {
            if (m_override)
                if (std::optional<test::HttpResponse> answer = m_override(r)) return *answer;
            // The account is told by the token's prefix alone, so phone-1 and phone-2 are the same
            // user signed in twice.
            const bool phone = r.headers.value("token").startsWith("phone");
            if (r.path == "/Pc/Authentication/Device/signIn")
                return test::HttpResponse::json(envelope("{\"token\":\"device-2\"}"));
            if (r.path == "/Pc/AppUser/showOne") {
                return test::HttpResponse::json(
                    envelope(phone ? "{\"id\":\"9\",\"mobile\":\"138\"}" : "{\"id\":\"3\",\"mobile\":\"\"}"));
            }
            if (r.path == "/Pc/UserCollect/newIndex") {
                // Each kind gets a video of its own, derived from the requested t_id: kind 64 is
                // answered with id 64 and vod_id 1064. The tests can thus tell from an id which
                // kind was fetched.
                const int kind = QJsonDocument::fromJson(r.body).object().value("t_id").toInt();
                const QByteArray list = phone ? "[{\"id\":" + QByteArray::number(kind) + ",\"vod_id\":" +
                                                    QByteArray::number(1000 + kind) + "}]"
                                              : "[]";
                return test::HttpResponse::json(envelope("{\"list\":" + list + "}"));
            }
            if (r.path == "/Pc/UserHistory/index") {
                return test::HttpResponse::json(envelope(
                    phone ? "{\"list\":[{\"id\":\"1\",\"vod_id\":\"5\",\"vod_name\":\"v\",\"nowtime\":\"10\"}]}"
                          : "{\"list\":[]}"));
            }
            // An unexpected path gets an answer with an error code, so the request ends and does
            // not keep settle waiting.
            return test::HttpResponse::json(envelope("null", 404));
        });
        // The domain list and the provider outlive a test, so the previous server is dropped, the
        // new one added, and the base URL reset afterwards for the provider to choose again.
        ApiUrl::manager().clear();
        ApiUrl::manager().addDomain(m_server->host(), 1);
        ApiProvider::instance().resetBaseUrl();
        // A storage file of its own for each test, so no token or history of an earlier session is
        // read at the start.
        test::putStorage(m_dir.filePath(QStringLiteral("p%1.ini").arg(++m_serial)));
    }
    void cleanup() { Registry::clear(); }

    void signOutEmptiesSignInRefills() {
        test::await(StorageStone::setToken(QStringLiteral("phone-1")));
        test::await(StorageStone::setUserInfo(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}")));
        Registry::put(std::make_unique<HistoryStore>()).loadHistory();
        Registry::put(std::make_unique<HistoryService>());
        UserStore& users = Registry::put(std::make_unique<UserStore>(nullptr));
        CollectStore& collections = Registry::put(std::make_unique<CollectStore>(nullptr));
        // The session is connected once the stores are in the registry; the history controller
        // joins later and must follow the sign-out just the same.
        Global::connectSession(users);
        users.onInit();
        test::await(users.onReady());
        QVERIFY(users.isUser());
        test::await(collections.syncFromRemote()); // as entering the application does
        // One video for each of the five kinds.
        QCOMPARE(collections.allCollections().size(), 5);
        HistoryController& history = Registry::put(std::make_unique<HistoryController>(nullptr));
        history.onInit();
        QTRY_COMPARE(history.historiesModel()->count(), 1);

        test::await(users.logout());
        // Checked without waiting: the lists have to be empty as soon as logout is done, not when
        // the device's answers replace them. They are checked again once the device is signed in,
        // as its own fetches must not bring anything back.
        QCOMPARE(collections.allCollections().size(), 0);
        QCOMPARE(history.historiesModel()->count(), 0);
        QTRY_COMPARE(users.token(), QStringLiteral("device-2"));
        QTRY_VERIFY(!history.isBusy());
        QCOMPARE(collections.allCollections().size(), 0);
        QCOMPARE(history.historiesModel()->count(), 0);

        // The login data holds just a token; the user record comes from the server's answer for
        // that token.
        test::await(users.login(QJsonObject{{"token", "phone-2"}}));
        QVERIFY(users.isUser());
        QTRY_COMPARE(collections.allCollections().size(), 5);
        // 1064 is 1000 plus kind 64, so the refill has covered that kind and not just reached the
        // right total.
        QVERIFY(collections.isCollected(QStringLiteral("1064")));
        QTRY_COMPARE(history.historiesModel()->count(), 1);
    }

    // The history page's answer for the phone user arrives after the sign-out: neither the grid
    // nor the local history (in memory and saved) gets its records.
    void lateHistoryOfASignedOutUserStaysOut() {
        test::Gate phone, device;
        HistoryStore& local = Registry::put(std::make_unique<HistoryStore>());
        local.loadHistory();
        HistoryService& service = Registry::put(std::make_unique<HistoryService>());
        HistoryService::Remote remote;
        // The episode has the same name as the entry in the play list below, so the fake data is
        // consistent and the record is not left out for want of a matching episode.
        const QJsonObject record{{"id", "1"}, {"vod_id", "5"}, {"vod_name", "v"}, {"episode", "第1集"}, {"nowtime", "10"}};
        remote.index = [&phone, &device, record](int) {
            return bySession(phone, device, QJsonObject{{"list", QJsonArray{record}}}, QJsonObject{{"list", QJsonArray{}}});
        };
        remote.vodInfo = [](QString id) { return soon(QJsonObject{{"vodInfo", QJsonObject{{"vod_id", id}}}}); };
        remote.playList = [](QString) {
            return soon(QJsonObject{{"urls", QJsonArray{QJsonObject{{"name", "第1集"}, {"vurl_id", 11}}}}});
        };
        service.setRemote(remote);
        UserStore& users = phoneUser();
        HistoryController& history = Registry::put(std::make_unique<HistoryController>(nullptr));
        history.onInit();
        // The request has to be waiting at the gate before the sign-out. Otherwise it might be
        // made in the new session, and there would be no late answer to test.
        QTRY_COMPARE(phone.waiting(), 1);

        signOutThenRelease(users, phone, device);
        // Reads the saved text itself, since an empty list in memory would not show that the old
        // record had been written to storage.
        QCOMPARE(StorageService::to().getString(StorageKeys::videoHistory), QStringLiteral("[]"));
        QCOMPARE(local.count(), 0);
        QCOMPARE(history.historiesModel()->count(), 0);
        // Dropping the late answer must still end the busy state, or the page would go on loading.
        QVERIFY(!history.isBusy());
    }

    // A profile answer for the signed-out phone user is neither shown nor saved, so it does not
    // come back at the next start when the device cannot sign in.
    void lateProfileOfASignedOutUserIsNotKept() {
        // The device's sign-in fails, so no new account replaces the old one and a profile wrongly
        // kept would stay visible. The phone user's profile is held in the server until the test
        // releases it.
        m_override = [](const test::HttpRequest& r) -> std::optional<test::HttpResponse> {
            if (r.path == "/Pc/Authentication/Device/signIn") return test::HttpResponse::json(envelope("null", 500));
            if (r.path == "/Pc/AppUser/showOne" && r.headers.value("token").startsWith("phone")) {
                test::HttpResponse held = test::HttpResponse::json(envelope("{\"id\":\"9\",\"mobile\":\"138\"}"));
                held.held = true;
                return held;
            }
            return std::nullopt;
        };
        // The path is taken now because the restart below has to open the same file after the
        // registry, and the storage service with it, has been cleared.
        const QString file = StorageService::to().filePath();
        UserStore& users = phoneUser();
        users.reloadUserInfo();
        // The profile request must have reached the server under the phone token before that token
        // is cleared.
        QTRY_COMPARE(m_server->heldCount(), 1);
        test::await(users.logout());
        QTRY_VERIFY(asked("/Pc/Authentication/Device/signIn"));
        // Falling to one means that the failed sign-in, with any retries, is over.
        QTRY_COMPARE(ApiProvider::instance().callsInFlight(), 1); // the profile alone
        m_server->releaseHeld();
        settle();
        QCOMPARE(users.userInfo(), User{});
        QCOMPARE(StorageStone::userInfo(), QString());

        // Restarted: the stored session has no user, and the device still cannot sign in.
        QVERIFY(test::await(StorageService::to().setString(QStringLiteral("written"), QStringLiteral("1"))));
        // The write awaited just before gives the file content of this session, and clearing the
        // registry then ends the old stores. What the new store finds can only come from the file.
        Registry::clear();
        test::putStorage(file);
        UserStore& again = Registry::put(std::make_unique<UserStore>(nullptr));
        again.onInit();
        test::await(again.onReady());
        QCOMPARE(again.token(), QString());
        QCOMPARE(again.userInfo(), User{});
    }

    void lateCollectionsOfASignedOutUserStayOut() {
        test::Gate phone, device;
        CollectStore& collections = Registry::put(std::make_unique<CollectStore>(nullptr));
        CollectStore::Effects effects;
        effects.fetch = [&phone, &device](int tId) {
            const QJsonObject mine{{"id", tId}, {"vod_id", 1000 + tId}};
            return bySession(phone, device, QJsonObject{{"list", QJsonArray{mine}}}, QJsonObject{{"list", QJsonArray{}}});
        };
        collections.setEffects(effects);
        UserStore& users = phoneUser();
        // The task is kept instead of awaited here, because its answers wait at the gate and
        // awaiting it would hold up the test. It is awaited after the release, so that the sync
        // has ended before the checks.
        QCoro::Task<> syncing = collections.syncFromRemote();
        // One request for each of the five kinds, all made under the phone token.
        QTRY_COMPARE(phone.waiting(), 5);
        signOutThenRelease(users, phone, device);
        test::await(std::move(syncing));
        QCOMPARE(collections.allCollections().size(), 0);
        QVERIFY(!collections.isCollected(QStringLiteral("1001")));
    }

    void lateInviteCodeOfASignedOutUserStaysOut() {
        test::Gate phone, device;
        InviteStore& invites = Registry::put(std::make_unique<InviteStore>(nullptr));
        InviteStore::Effects effects;
        effects.fetchInfo = [&phone, &device] {
            return bySession(phone, device, QJsonObject{{"invite_code", "PHONE"}}, QJsonObject{{"invite_code", "DEVICE"}});
        };
        invites.setEffects(effects);
        UserStore& users = phoneUser();
        QCoro::Task<bool> fetching = invites.fetchInviteInfo();
        QTRY_COMPARE(phone.waiting(), 1);
        signOutThenRelease(users, phone, device);
        test::await(std::move(fetching));
        // Both sessions have a code, so this shows two things: the device's own code was fetched,
        // and PHONE, arriving after it, did not replace it.
        QCOMPARE(invites.inviteCode(), QStringLiteral("DEVICE"));
    }

    void lateMessagePageOfASignedOutUserStaysOut() {
        test::Gate phone, device;
        UserStore& users = phoneUser();
        MessageController& messages = Registry::put(std::make_unique<MessageController>(nullptr));
        MessageController::Effects effects;
        effects.fetch = [&phone, &device](int) {
            const QJsonObject mine{{"sys_title", "for the phone user"}};
            return bySession(phone, device, QJsonObject{{"list", QJsonArray{mine}}}, QJsonObject{{"list", QJsonArray{}}});
        };
        messages.setEffects(effects);
        // The controller asks for its messages on starting, while the phone user is still signed
        // in.
        messages.onInit();
        QTRY_COMPARE(phone.waiting(), 1);
        signOutThenRelease(users, phone, device);
        QCOMPARE(messages.messagesModel()->count(), 0);
        QVERIFY(!messages.isBusy());
    }

    // The clearing of a sign-out ends with the device signing in; a phone sign-in that finished
    // meanwhile keeps its token.
    void signInDuringTheSignOutKeepsItsToken_data() {
        QTest::addColumn<bool>("holdDeviceSignIn");
        // In this row the sign-out stops at a clearing step, before the device's sign-in is sent;
        // in the other that request is already at the server and its token comes late.
        QTest::newRow("while the clearing steps run") << false;
        QTest::newRow("while the device signs in") << true;
    }
    void signInDuringTheSignOutKeepsItsToken() {
        QFETCH(bool, holdDeviceSignIn);
        // One of the two places holds in each row: the gate when the argument is true, the
        // server's answer when it is false.
        test::Gate steps(!holdDeviceSignIn);
        m_override = [holdDeviceSignIn](const test::HttpRequest& r) -> std::optional<test::HttpResponse> {
            if (!holdDeviceSignIn || r.path != "/Pc/Authentication/Device/signIn") return std::nullopt;
            test::HttpResponse held = test::HttpResponse::json(envelope("{\"token\":\"device-2\"}"));
            held.held = true;
            return held;
        };
        UserStore& users = phoneUser();
        users.addTokenClearedStep([&steps] { return steps.pass(); });
        test::await(users.logout());
        // Makes sure the sign-out is standing at the chosen point before the phone user signs in
        // on top of it.
        if (holdDeviceSignIn) QTRY_COMPARE(m_server->heldCount(), 1);
        else QTRY_COMPARE(steps.waiting(), 1);

        test::await(users.login(QJsonObject{{"token", "phone-2"}}));
        QVERIFY(users.isUser());
        // Both are released in either row; the one that held nothing has nothing to let go.
        steps.release();
        m_server->releaseHeld();
        settle();
        QCOMPARE(users.token(), QStringLiteral("phone-2"));
        // The stored token is checked too, because a late device-2 written to storage alone would
        // show up only at the next start.
        QCOMPARE(StorageStone::token(), QStringLiteral("phone-2"));
        QVERIFY(users.isUser());
        // When the sign-in came during the clearing steps, the device's request must not be sent
        // at all; in the other row it had gone out before.
        QCOMPARE(asked("/Pc/Authentication/Device/signIn"), holdDeviceSignIn);
    }

    // A failed fetch keeps a kind's list only within the session that filled it: the phone
    // user who signs in on top of a device account with collections does not see them.
    void failedFetchKeepsNoListOfAnotherSession() {
        // A device session with no stored user record; the server's answer for its token has an
        // empty mobile.
        test::await(StorageStone::setToken(QStringLiteral("device-1")));
        m_override = [](const test::HttpRequest& r) -> std::optional<test::HttpResponse> {
            if (r.path != "/Pc/UserCollect/newIndex") return std::nullopt;
            // The phone user's fetches all fail, so no new list arrives to replace the device's.
            // If the collections become empty, it is because the session changed.
            if (r.headers.value("token").startsWith("phone")) return test::HttpResponse::json(envelope("null", 500));
            return test::HttpResponse::json(envelope("{\"list\":[{\"id\":1,\"vod_id\":77}]}"));
        };
        UserStore& users = Registry::put(std::make_unique<UserStore>(nullptr));
        CollectStore& collections = Registry::put(std::make_unique<CollectStore>(nullptr));
        Global::connectSession(users);
        users.onInit();
        test::await(users.onReady());
        test::await(collections.syncFromRemote());
        QVERIFY(collections.isCollected(QStringLiteral("77")));

        // Signs in without a logout before it, so the clearing of a sign-out cannot be what
        // empties the lists.
        test::await(users.login(QJsonObject{{"token", "phone-2"}}));
        QTRY_VERIFY(!collections.isCollected(QStringLiteral("77")));
        settle();
        // Checked again after everything has settled, as a failed fetch that ends late could still
        // put the old list back.
        QCOMPARE(collections.allCollections().size(), 0);
    }
};

VELMORO_TEST_MAIN(TestAccountSession)
#include "tst_account_session.moc"
