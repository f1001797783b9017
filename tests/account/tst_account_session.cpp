// The account pages follow the session: signing out empties the collections and the history
// tab, signing in fills them again for the new account.
#include "apis/https_test_server.h"
#include "common/apis/api_provider.h"
#include "common/apis/domain_pool.h"
#include "common/services/history_service.h"
#include "common/stores/collect_store.h"
#include "common/stores/history_store.h"
#include "common/stores/user_store.h"
#include "global.h"
#include "pages/history/history_controller.h"
#include "services/services_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace velmoro;
using namespace std::chrono_literals;

namespace {
QByteArray envelope(const QByteArray& data, int code = 200) {
    return "{\"code\":" + QByteArray::number(code) + ",\"msg\":\"m\",\"data\":" + data + "}";
}
} // namespace

class TestAccountSession : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    test::TestAuthority m_authority;
    std::unique_ptr<test::HttpsTestServer> m_server;
    int m_serial = 0;

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        ApiProvider::instance().addCaCertificates({m_authority.ca()});
        ApiProvider::instance().setRetryDelay(1ms);
        ApiUrl::setHostSettings({});
    }

    void init() {
        m_server = std::make_unique<test::HttpsTestServer>(m_authority.server());
        // Phone accounts have one collected video of each kind and one history record; the
        // device account has none.
        m_server->setHandler([](const test::HttpRequest& r) {
            const bool phone = r.headers.value("token").startsWith("phone");
            if (r.path == "/Pc/Authentication/Device/signIn")
                return test::HttpResponse::json(envelope("{\"token\":\"device-2\"}"));
            if (r.path == "/Pc/AppUser/showOne") {
                return test::HttpResponse::json(
                    envelope(phone ? "{\"id\":\"9\",\"mobile\":\"138\"}" : "{\"id\":\"3\",\"mobile\":\"\"}"));
            }
            if (r.path == "/Pc/UserCollect/newIndex") {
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
            return test::HttpResponse::json(envelope("null", 404));
        });
        ApiUrl::manager().clear();
        ApiUrl::manager().addDomain(m_server->host(), 1);
        ApiProvider::instance().resetBaseUrl();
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
        Global::connectSession(users);
        users.onInit();
        test::await(users.onReady());
        QVERIFY(users.isUser());
        test::await(collections.syncFromRemote()); // as entering the application does
        QCOMPARE(collections.allCollections().size(), 5);
        HistoryController& history = Registry::put(std::make_unique<HistoryController>(nullptr));
        history.onInit();
        QTRY_COMPARE(history.historiesModel()->count(), 1);

        test::await(users.logout());
        QCOMPARE(collections.allCollections().size(), 0);
        QCOMPARE(history.historiesModel()->count(), 0);
        QTRY_COMPARE(users.token(), QStringLiteral("device-2"));
        QTRY_VERIFY(!history.isBusy());
        QCOMPARE(collections.allCollections().size(), 0);
        QCOMPARE(history.historiesModel()->count(), 0);

        test::await(users.login(QJsonObject{{"token", "phone-2"}}));
        QVERIFY(users.isUser());
        QTRY_COMPARE(collections.allCollections().size(), 5);
        QVERIFY(collections.isCollected(QStringLiteral("1064")));
        QTRY_COMPARE(history.historiesModel()->count(), 1);
    }
};

VELMORO_TEST_MAIN(TestAccountSession)
#include "tst_account_session.moc"
