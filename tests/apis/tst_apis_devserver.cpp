// One pass against the local HTTPS stand-in, when it was built: real certificates from its
// data folder, device sign-up and sign-in, and failover away from a port that is down.

#include "common/apis/api.h"
#include "common/apis/api_provider.h"
#include "common/apis/domain_pool.h"
#include "support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace velmoro;
using namespace std::chrono_literals;

class TestDevServer : public QObject {
    Q_OBJECT
    QProcess m_server;
    QTemporaryDir m_dir;
    QStringList m_hosts;

private slots:
    void initTestCase() {
        const QString binary = qEnvironmentVariable("VELMORO_BINARY_DIR") + QStringLiteral("/bin/velmoro-devserver");
        if (!QFile::exists(binary)) QSKIP("velmoro-devserver was not built");
        const QString portFile = m_dir.filePath(QStringLiteral("ports.json"));
        m_server.start(binary, {"--ports", "0,0,0,0", "--aux-port", "0", "--port-file", portFile, "--data-dir",
                                m_dir.filePath(QStringLiteral("data")), "--fault", "api2:down"});
        QVERIFY(m_server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(portFile) && QFile(portFile).size() > 0, 20000);
        QFile f(portFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (const QJsonValue& port : QJsonDocument::fromJson(f.readAll())[QStringLiteral("api")].toArray())
            m_hosts << QStringLiteral("127.0.0.1:%1").arg(port.toInt());
        QCOMPARE(m_hosts.size(), 4);
        QVERIFY(ApiProvider::instance().addCaFile(m_dir.filePath(QStringLiteral("data/ca.pem"))));
        ApiProvider::instance().setRetryDelay(50ms);
    }

    void cleanupTestCase() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (m_server.waitForFinished(5000)) return;
        m_server.kill();
        m_server.waitForFinished(2000);
    }

    void signUpThenSignInAfterFailover() {
        MultiDomainManager& pool = ApiUrl::manager();
        pool.clear();
        pool.addDomain(m_hosts[1], 1); // the port that is down goes first
        ApiProvider::instance().resetBaseUrl();
        ApiProvider::instance().baseUrl();
        pool.clear();
        pool.addDomain(m_hosts[1], 0);
        pool.addDomain(m_hosts[0], 1);

        const ApiResult up = test::await(Api::deviceSignUp(QStringLiteral("tst-apis-device")));
        QCOMPARE(up.code, 200);
        QVERIFY(!up.dataJson().value(QStringLiteral("token")).toString().isEmpty());
        QCOMPARE(pool.domains()[0].failureCount, 1);

        const ApiResult in = test::await(Api::deviceSignIn(QStringLiteral("tst-apis-device")));
        QCOMPARE(in.code, 200);
        QVERIFY(!in.dataJson().value(QStringLiteral("token")).toString().isEmpty());
    }
};

VELMORO_TEST_MAIN(TestDevServer)
#include "tst_apis_devserver.moc"
