// One pass against the local HTTPS stand-in, when it was built: real certificates from its
// data folder, device sign-up and sign-in, failover away from a port that is down, and the
// renewal of a revoked device token.

#include "common/apis/api.h"
#include "common/apis/api_provider.h"
#include "common/apis/domain_pool.h"
#include "common/services/storage_service.h"
#include "common/stores/user_store.h"
#include "global.h"
#include "support/no_secret_store.h"
#include "support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTimer>

using namespace velmoro;
using namespace std::chrono_literals;

namespace {
using test::NoSecretStore;
} // namespace

// The tests share one server process, started in initTestCase, with the ports read back from it.
// The host pool and ApiProvider are shared too, so both tests clear the pool and reset the base
// address before their first API call.
class TestDevServer : public QObject {
    Q_OBJECT
    QProcess m_server;
    QTemporaryDir m_dir;
    // Kept in the order of the port file's "api" array: the tests use index 1 as the port that is
    // down (see the --fault argument) and index 0 as one that answers.
    QStringList m_hosts;
    int m_auxPort = 0;

    // An administration call on the auxiliary port; answers the HTTP status.
    int admin(const QString& path, const QJsonObject& body) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_auxPort).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The certificate authority is added to this request's configuration only; ApiProvider is
        // given the same file separately in initTestCase.
        ssl.addCaCertificates(QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("data/ca.pem"))));
        request.setSslConfiguration(ssl);
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
        // A reply that had already finished would not emit finished again, and the loop would then
        // sit until the timer ends it.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // After ten seconds without an answer the loop ends anyway. The status attribute is
            // then unset and toInt() gives 0, so a caller expecting 200 fails instead of hanging.
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private slots:
    void initTestCase() {
        const QString binary = qEnvironmentVariable("VELMORO_BINARY_DIR") + QStringLiteral("/bin/velmoro-devserver");
        if (!QFile::exists(binary)) QSKIP("velmoro-devserver was not built");
        const QString portFile = m_dir.filePath(QStringLiteral("ports.json"));
        // Port 0 leaves the choice of a free port open, so the real numbers are known only from
        // the port file.
        m_server.start(binary, {"--ports", "0,0,0,0", "--aux-port", "0", "--port-file", portFile, "--data-dir",
                                m_dir.filePath(QStringLiteral("data")), "--fault", "api2:down"});
        QVERIFY(m_server.waitForStarted());
        // The file can exist before its content is written, hence the check on its size as well.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(portFile) && QFile(portFile).size() > 0, 20000);
        QFile f(portFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (const QJsonValue& port : QJsonDocument::fromJson(f.readAll())[QStringLiteral("api")].toArray())
            m_hosts << QStringLiteral("127.0.0.1:%1").arg(port.toInt());
        QCOMPARE(m_hosts.size(), 4);
        // The first readAll() left the position at the end; without going back, the second would
        // read nothing and the port would become 0.
        f.seek(0);
        m_auxPort = QJsonDocument::fromJson(f.readAll())[QStringLiteral("aux")].toInt();
        // Needed before the first API call, and possible only now: the data folder lies in a fresh
        // temporary directory, so the server has to be running first.
        QVERIFY(ApiProvider::instance().addCaFile(m_dir.filePath(QStringLiteral("data/ca.pem"))));
        ApiProvider::instance().setRetryDelay(50ms);
    }

    void cleanupTestCase() {
        // Also covers the skipped run, where no process was started.
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        // Five seconds for an orderly exit, then the process is killed so that it does not outlive
        // the test.
        if (m_server.waitForFinished(5000)) return;
        m_server.kill();
        m_server.waitForFinished(2000);
    }

    void signUpThenSignInAfterFailover() {
        MultiDomainManager& pool = ApiUrl::manager();
        pool.clear();
        pool.addDomain(m_hosts[1], 1); // the port that is down goes first
        ApiProvider::instance().resetBaseUrl();
        // Called for its effect: with a single host in the pool, the address can only name the
        // port that is down.
        ApiProvider::instance().baseUrl();
        pool.clear();
        // The new weights steer the next pick: 0 against 1 leaves the working host as the one to
        // switch to. The down host is added first so that its entry is at index 0 for the check
        // below.
        pool.addDomain(m_hosts[1], 0);
        pool.addDomain(m_hosts[0], 1);

        const ApiResult up = test::await(Api::deviceSignUp(QStringLiteral("tst-apis-device")));
        QCOMPARE(up.code, 200);
        QVERIFY(!up.dataJson().value(QStringLiteral("token")).toString().isEmpty());
        // One failure on the down host proves that sign-up really tried it before it succeeded
        // elsewhere.
        QCOMPARE(pool.domains()[0].failureCount, 1);

        const ApiResult in = test::await(Api::deviceSignIn(QStringLiteral("tst-apis-device")));
        QCOMPARE(in.code, 200);
        QVERIFY(!in.dataJson().value(QStringLiteral("token")).toString().isEmpty());
    }

    // A revoked device token is replaced in place, and the device account comes back with the
    // same identifier (what lets the viewer keep page, history and preferences).
    void revokedDeviceTokenIsRenewed() {
        MultiDomainManager& pool = ApiUrl::manager();
        pool.clear();
        pool.addDomain(m_hosts[0], 1);
        ApiProvider::instance().resetBaseUrl();
        auto storage = std::make_unique<StorageService>();
        // The file path and the secret store are set before init(), and the finished service is in
        // the registry before the user store is created.
        storage->setFilePath(m_dir.filePath(QStringLiteral("prefs.ini")));
        storage->setSecretStore(std::make_unique<NoSecretStore>());
        test::await(storage->init());
        Registry::put(std::move(storage));
        UserStore& store = Registry::put(std::make_unique<UserStore>(nullptr));
        Global::connectSession(store);
        store.onInit();
        store.setAppEntered(true);
        test::await(store.onReady());
        QVERIFY(test::await(store.getProfile()));
        // Token and identifier are copied before the revocation, so the later comparisons are
        // against the old session.
        const QString first = store.token();
        const std::optional<QString> id = store.userInfo().id;
        QVERIFY(!first.isEmpty() && id);

        QCOMPARE(admin(QStringLiteral("/admin/revoke"), {{"token", first}}), 200);
        // The call that meets the revoked token still reports failure; the new token arrives
        // afterwards, which is why the next check polls.
        QVERIFY(!test::await(store.getProfile()));

        // Both conditions matter: an empty token also differs from the first one, but it is not a
        // renewal.
        QTRY_VERIFY(!store.token().isEmpty() && store.token() != first);
        QVERIFY(test::await(store.getProfile()));
        QCOMPARE(store.userInfo().id, id);
        // The registry outlives this function, so the store and the storage are dropped here,
        // while the temporary folder still exists.
        Registry::clear();
    }
};

VELMORO_TEST_MAIN(TestDevServer)
#include "tst_apis_devserver.moc"
