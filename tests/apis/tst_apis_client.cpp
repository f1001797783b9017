// The service API client against HTTPS servers in this process: envelope, retries, host
// accounting, time-outs, headers, session expiry, logging and the endpoint catalogue.

#include "build_config.h"
#include "common/apis/api.h"
#include "common/apis/api_logger.h"
#include "common/apis/api_paths.h"
#include "common/apis/api_provider.h"
#include "common/apis/auth_interceptor.h"
#include "common/apis/domain_pool.h"
#include "common/services/storage_service.h"
#include "common/stores/user_store.h"
#include "common/widgets/global_loading.h"
#include "global.h"
#include "pages/root/root_controller.h"
#include "pages/root/root_page_setup.h"
#include "pages/side_bar/side_bar_controller.h"
#include "https_test_server.h"
#include "platform/plain_http.h"
#include "support/no_secret_store.h"
#include "support/test_support.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>

using namespace velmoro;
using namespace std::chrono_literals;

using Call = std::function<QCoro::Task<ApiResult>()>;
// catalogue_data() stores its calls in a test-data column, and addColumn and QFETCH pass column
// values through Qt's meta-type system, so the std::function type is made known to it here.
Q_DECLARE_METATYPE(Call)

namespace {
using test::NoSecretStore;

// Shared by all rows of the logging test, which clears it before each capture; the lines of an
// earlier row would otherwise count against a later one.
QStringList s_log;
// qInstallMessageHandler takes a plain function pointer, which can't carry captured state, so the
// lines go to the file-level s_log. The category name is put in front of the text; a null category
// becomes an empty prefix.
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    s_log << QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message;
}

// A body that is empty or isn't a JSON object comes out as an empty object, so a comparison with
// "{}" accepts such a body as well.
QJsonObject bodyOf(const test::HttpRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// Looks the host up in the live pool and returns a copy, so a test has to call it again after a
// request to see new counts. A host that isn't in the pool gives a default-made DomainConfig
// instead of an error.
DomainConfig entry(const QString& host) {
    for (const DomainConfig& d : ApiUrl::manager().domains())
        if (d.domain == host) return d;
    return {};
}
} // namespace

// QtTest runs the private slots in order. The certificate authority, the storage and the
// ApiProvider singleton last for the whole run, while the two servers, the pool, the time-outs and
// the token are set anew by init() before each test and each data row. A test that changes other
// shared state has to put it back itself.
class TestApiClient : public QObject {
    Q_OBJECT

    test::TestAuthority m_authority;
    // Rebuilt by init(), so recorded requests and handlers never carry over from one row to the
    // next. Most tests talk to m_a; m_b is there to show whether a call went somewhere it should
    // not, or to share retries.
    std::unique_ptr<test::HttpsTestServer> m_a;
    std::unique_ptr<test::HttpsTestServer> m_b;
    // Holds the preferences file and the upload sample; QTemporaryDir deletes it with the test
    // object, so a run leaves no settings behind.
    QTemporaryDir m_dir;

    // One instance for the whole process: time-outs, retry delay and the chosen base address
    // survive a test, which is why init() sets them again.
    ApiProvider& api() { return ApiProvider::instance(); }

    // Pool of exactly these hosts (given weights); the first request goes to `first`.
    void usePool(const QList<QPair<QString, int>>& hosts, const QString& first) {
        // The provider keeps the address it once picked. With a single host in the pool the pick
        // is certain, so `first` is fixed as the address before the real pool goes in. The weights
        // then matter only when a later pick is made, as on a retry.
        MultiDomainManager& pool = ApiUrl::manager();
        pool.clear();
        pool.addDomain(first, 1);
        api().resetBaseUrl();
        // Asking for the address is what makes the pick, so this line is more than a check:
        // without it the choice would fall later, among the hosts added below. The /Pc part
        // explains the prefix on the paths that the servers record.
        QCOMPARE(api().baseUrl(), QStringLiteral("https://") + first + QStringLiteral("/Pc"));
        // Empties the pool without calling resetBaseUrl(), so the address picked above stays in
        // force even if `first` is given weight 0 or left out of the new list.
        pool.clear();
        for (const auto& [host, weight] : hosts) pool.addDomain(host, weight);
    }

    // With one host in the pool a retry can only go back to it, so the request and failure counts
    // of that host tell the whole story of a call.
    void useOnly(const QString& host) { usePool({{host, 1}}, host); }

private slots:
    // Runs once, before the first init(). Whatever the later tests take for granted, the trusted
    // authority and the storage, has to be in place when it returns.
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        // ApiProvider and PlainHttp are given the test authority separately. Leave out either call
        // and that client would refuse the HTTPS servers of its tests during the handshake.
        api().addCaCertificates({m_authority.ca()});
        PlainHttp::addCaCertificates({m_authority.ca()});
        ApiUrl::setHostSettings({});
        auto storage = std::make_unique<StorageService>();
        storage->setFilePath(m_dir.filePath(QStringLiteral("prefs.ini")));
        storage->setSecretStore(std::make_unique<NoSecretStore>());
        test::await(storage->init());
        // Ownership passes to the Registry here; the pointer is empty afterwards, so further
        // set-up has to come before this line.
        Registry::put(std::move(storage));
    }

    // The order matters at the end: useOnly() needs the host of m_a, which exists only once the
    // server has been made.
    void init() {
        m_a = std::make_unique<test::HttpsTestServer>(m_authority.server());
        m_b = std::make_unique<test::HttpsTestServer>(m_authority.server());
        // An empty value brings back the default time-outs after a test that shortened them to 300
        // ms.
        api().setTimeouts({});
        // The spacing check of the 503 test relies on this value. Tests that go through all their
        // retries but don't measure the pause set a shorter one.
        api().setRetryDelay(200ms);
        // The storage outlives a test, so a token left by the previous one would otherwise be sent
        // with the next request.
        test::await(StorageStone::setToken(QString()));
        useOnly(m_a->host());
    }

    // Reverse of the order in which putSession() registers them, so the controllers go before the
    // store they are connected to. It runs after every test, including the many that registered
    // none of the three.
    void cleanup() {
        Registry::remove<SideBarController>();
        Registry::remove<RootController>();
        Registry::remove<UserStore>();
    }

    // Columns: the HTTP answer to give (status, reason, body), then the expected code, message and
    // data. A trailing * in msg asks for a prefix match only, since the rest of a parser message
    // is not fixed. The data column is JSON text.
    void envelope_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QByteArray>("data");

        // The service may send its code as text; "200" has to arrive as the number 200.
        QTest::newRow("string code") << 200 << QByteArray("OK") << QByteArray("{\"code\":\"200\",\"msg\":\"ok\",\"data\":{\"a\":1}}")
                                     << 200 << "ok" << QByteArray("{\"a\":1}");
        QTest::newRow("numeric code") << 200 << QByteArray("OK") << QByteArray("{\"code\":403,\"msg\":\"no account\",\"data\":null}")
                                      << 403 << "no account" << QByteArray("null");
        // When msg is missing, message takes its place, and absent data is delivered as null.
        QTest::newRow("message instead of msg") << 200 << QByteArray("OK") << QByteArray("{\"code\":500,\"message\":\"broken\"}")
                                                << 500 << "broken" << QByteArray("null");
        // A missing code gives -1, yet the message and the data are still passed on. That differs
        // from the malformed rows below, which lose both.
        QTest::newRow("no code") << 200 << QByteArray("OK") << QByteArray("{\"msg\":\"hi\",\"data\":[1,2]}") << -1 << "hi"
                                 << QByteArray("[1,2]");
        // The envelope is read for status 200. For the other 2xx answers here the status becomes
        // the code and the reason phrase the message; the next row shows that a code of 200 in a
        // 201 body has no effect.
        QTest::newRow("204 no body") << 204 << QByteArray("No Content") << QByteArray() << 204 << "No Content"
                                     << QByteArray("null");
        QTest::newRow("201 with envelope") << 201 << QByteArray("Created") << QByteArray("{\"code\":200}") << 201
                                           << "Created" << QByteArray("null");
        QTest::newRow("not json") << 200 << QByteArray("OK") << QByteArray("<html>") << -1 << "FormatException*"
                                  << QByteArray("null");
        // Valid JSON, but an envelope has to be an object, so an array is treated like unreadable
        // text.
        QTest::newRow("json array") << 200 << QByteArray("OK") << QByteArray("[1]") << -1 << "FormatException*"
                                    << QByteArray("null");
        QTest::newRow("code not numeric") << 200 << QByteArray("OK") << QByteArray("{\"code\":\"abc\",\"msg\":\"x\"}") << -1
                                          << "FormatException*" << QByteArray("null");
        // 3000000000 is above 2147483647, the largest 32-bit int. It has to be refused as
        // malformed, not cut down to some other code that a caller might act on.
        QTest::newRow("code past int") << 200 << QByteArray("OK") << QByteArray("{\"code\":3000000000,\"msg\":\"x\"}")
                                       << -1 << "FormatException*" << QByteArray("null");
        // The same rule at the other end, with a number far below any int. The data of 1 is
        // dropped too, because a refused envelope yields null.
        QTest::newRow("code below int") << 200 << QByteArray("OK") << QByteArray("{\"code\":-1e300,\"data\":1}")
                                        << -1 << "FormatException*" << QByteArray("null");
        // The code is kept although the message can't be read: the result has code 200 together
        // with a FormatException message and null data. Code alone therefore doesn't tell that the
        // envelope was sound.
        QTest::newRow("message not text keeps code") << 200 << QByteArray("OK") << QByteArray("{\"code\":200,\"msg\":5}")
                                                     << 200 << "FormatException*" << QByteArray("null");
    }

    void envelope() {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(QByteArray, data);
        // The handler refers to the local row values. That works because it runs while await()
        // below turns the event loop, when these locals still exist.
        m_a->setHandler([&](const test::HttpRequest&) { return test::HttpResponse{status, reason, body, false}; });

        const ApiResult result = test::await(api().post(QStringLiteral("/Config/Test")));

        QCOMPARE(result.code, code);
        if (msg.endsWith(QLatin1Char('*')))
            QVERIFY2(result.msg.startsWith(msg.chopped(1)), qPrintable(result.msg));
        else
            QCOMPARE(result.msg, msg);
        // QJsonDocument parses an object or array at the top, not a bare value such as null.
        // Wrapped in brackets, "null" becomes "[null]" and element 0 is the value to compare.
        const QJsonDocument expected = QJsonDocument::fromJson("[" + data + "]");
        QCOMPARE(result.data, expected.array().at(0));
        // One request in every row: an unreadable 200 answer is final and isn't sent again, even
        // where the code is -1 as in a network failure.
        QCOMPARE(m_a->requests().size(), 1);
        QCOMPARE(m_a->requests()[0].path, QByteArray("/Pc/Config/Test"));
        QCOMPARE(m_a->requests()[0].method, QByteArray("POST"));
    }

    // A view of the wrong kind gives an empty object or an empty list. Callers can use dataJson()
    // and dataList() without first checking what the service sent.
    void dataViewsNeverFail() {
        ApiResult result;
        result.data = QJsonArray{1};
        QCOMPARE(result.dataJson(), QJsonObject());
        QCOMPARE(result.dataList(), QJsonArray{1});
        result.data = QJsonValue(QStringLiteral("x"));
        QCOMPARE(result.dataList(), QJsonArray());
    }

    // A 4xx answer blames the request, not the host: it is sent once, the text comes from the
    // body's message, and the failure count stays 0. Contrast the 503 test below.
    void clientErrorIsNotRetried() {
        m_a->setHandler([](const test::HttpRequest&) {
            return test::HttpResponse::json("{\"message\":\"no such thing\"}", 404, "Not Found");
        });
        const ApiResult result = test::await(api().post(QStringLiteral("/Missing")));
        QCOMPARE(result.code, 404);
        QCOMPARE(result.msg, QStringLiteral("no such thing"));
        QCOMPARE(m_a->requests().size(), 1);
        QCOMPARE(entry(m_a->host()).failureCount, 0);
    }

    // With no body to take a message from, the HTTP reason phrase is shown instead.
    void clientErrorWithoutMessageShowsStatusText() {
        m_a->setHandler([](const test::HttpRequest&) { return test::HttpResponse::json("", 403, "Forbidden"); });
        const ApiResult result = test::await(api().post(QStringLiteral("/Forbidden")));
        QCOMPARE(result.code, 403);
        QCOMPARE(result.msg, QStringLiteral("Forbidden"));
    }

    // Three 503 answers: three attempts 200 ms apart, each failure counted on the host that
    // answered it, whichever host a fresh pick would have named.
    void serverErrorsAreRetriedAndCountedOnTheHostsThatAnswered() {
        const auto unavailable = [](const test::HttpRequest&) {
            return test::HttpResponse::json("{\"message\":\"busy\"}", 503, "Service Unavailable");
        };
        m_a->setHandler(unavailable);
        m_b->setHandler(unavailable);
        // Equal weights leave it open which host a retry goes to, so the checks below fix the
        // total of three and compare each host's count with its own requests, not with a set
        // split.
        usePool({{m_a->host(), 1}, {m_b->host(), 1}}, m_a->host());

        const ApiResult result = test::await(api().post(QStringLiteral("/Busy")));

        QCOMPARE(result.code, 503);
        QCOMPARE(result.msg, QStringLiteral("busy"));
        const qsizetype onA = m_a->requests().size();
        const qsizetype onB = m_b->requests().size();
        QCOMPARE(onA + onB, 3);
        QCOMPARE(entry(m_a->host()).failureCount, onA);
        QCOMPARE(entry(m_b->host()).failureCount, onB);
        // The attempts may be spread over both servers, so the arrival times are merged and sorted
        // before the gaps are measured.
        QList<qint64> times;
        for (const auto& r : m_a->requests()) times << r.receivedAtMs;
        for (const auto& r : m_b->requests()) times << r.receivedAtMs;
        std::sort(times.begin(), times.end());
        // Three attempts give two gaps. The bound of 190 leaves 10 ms of slack for timer and clock
        // rounding.
        for (int i = 1; i < times.size(); ++i) QVERIFY2(times[i] - times[i - 1] >= 190, "retries wait 200 ms");
    }

    // Two stages at which a peer can fall silent: after TLS is up and the request has arrived, or
    // straight after the TCP connection, before any TLS answer.
    void timeoutsGiveTimeoutMessage_data() {
        QTest::addColumn<bool>("handshake");
        QTest::newRow("no answer after the request") << true;
        QTest::newRow("no TLS handshake") << false;
    }

    void timeoutsGiveTimeoutMessage() {
        QFETCH(bool, handshake);
        QTcpServer mute; // accepts connections and says nothing
        QList<QTcpSocket*> held;
        // Connections are taken from the queue as they come, but nothing is read or written, so
        // the client waits in its handshake. The sockets are children of the server and are
        // destroyed with it.
        QObject::connect(&mute, &QTcpServer::newConnection, &mute, [&] {
            while (QTcpSocket* s = mute.nextPendingConnection()) held << s;
        });
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        const QString host = handshake ? m_a->host() : QStringLiteral("127.0.0.1:%1").arg(mute.serverPort());
        // The last value, true, makes the server hold its answer back. It plays a part only in the
        // row that uses m_a; in the other row the client talks to the mute listener.
        m_a->setHandler([](const test::HttpRequest&) { return test::HttpResponse{200, "OK", {}, true}; });
        useOnly(host);
        // Three limits of 300 ms; the fourth, the deadline of the whole call, keeps its default so
        // that all three attempts fit in. tricklingServerMeetsTheDeadline() sets that one.
        api().setTimeouts({300ms, 300ms, 300ms});
        api().setRetryDelay(10ms);

        const ApiResult result = test::await(api().post(QStringLiteral("/Slow")));

        QCOMPARE(result.code, -1);
        // The text reads "request timed out". It differs from the "request failed" text of the
        // refused connection below, so the two causes can be told apart although both give -1.
        QCOMPARE(result.msg, QStringLiteral("请求超时"));
        // Without a handshake no HTTP request ever arrives, so there the attempts can be counted
        // only through the failure count.
        if (handshake) QCOMPARE(m_a->requests().size(), 3);
        QCOMPARE(entry(host).failureCount, 3);
        // Each of the three attempts adds one failure, and with three the host counts as
        // unavailable. hostRecoversAfterItsOwnSuccess() stays below that with two.
        QVERIFY(!entry(host).isAvailable);
    }

    // A refused connection fails at once, but is retried and counted like a time-out: three
    // attempts, three failures.
    void refusedPortGivesFailureMessage() {
        const QString dead = QStringLiteral("127.0.0.1:%1").arg(test::refusedPort());
        useOnly(dead);
        api().setRetryDelay(10ms);
        const ApiResult result = test::await(api().post(QStringLiteral("/Nobody")));
        QCOMPARE(result.code, -1);
        QCOMPARE(result.msg, QStringLiteral("请求失败"));
        QCOMPARE(entry(dead).failureCount, 3);
        // The only host of the pool has just become unavailable, so there is no domain left to
        // pick and the manager answers with nullopt.
        QCOMPARE(ApiUrl::manager().getCurrentDomain(), std::nullopt);
    }

    // A certificate problem is not a passing fault, so it is handled apart from other connection
    // errors: no further attempt, and no failure on the host's account.
    void untrustedCertificateIsRefusedWithoutRetry() {
        test::HttpsTestServer stranger(m_authority.stranger());
        useOnly(stranger.host());
        const ApiResult result = test::await(api().post(QStringLiteral("/Stranger")));
        QCOMPARE(result.code, -1);
        QCOMPARE(result.msg, QStringLiteral("请求失败"));
        // The call stops in the handshake, so neither the path nor the headers, token included,
        // reach this server.
        QCOMPARE(stranger.requests().size(), 0);
        QCOMPARE(entry(stranger.host()).failureCount, 0);
    }

    // A dead first host: the retry moves to the live one, which then stays the address.
    void failoverMovesToAnotherHost() {
        const QString dead = QStringLiteral("127.0.0.1:%1").arg(test::refusedPort());
        m_a->setHandler([](const test::HttpRequest&) { return test::HttpResponse::json("{\"code\":200}"); });
        usePool({{dead, 0}, {m_a->host(), 1}}, dead); // weight 0: never picked again

        QCOMPARE(test::await(api().post(QStringLiteral("/One"))).code, 200);
        // One failure for the first attempt; the second attempt already went to m_a. Had the retry
        // stayed with the dead host, the count would be higher.
        QCOMPARE(entry(dead).failureCount, 1);
        QCOMPARE(m_a->requests().size(), 1);

        QCOMPARE(test::await(api().post(QStringLiteral("/Two"))).code, 200);
        // Two requests for two calls: the second call starts at m_a and doesn't try the dead host
        // first.
        QCOMPARE(m_a->requests().size(), 2);
        QCOMPARE(api().baseUrl(), QStringLiteral("https://") + m_a->host() + QStringLiteral("/Pc"));
    }

    // The success lands on the host that answered, not on whatever a new pick names.
    void hostRecoversAfterItsOwnSuccess() {
        m_a->setHandler([](const test::HttpRequest&) { return test::HttpResponse::json("{\"code\":200}"); });
        // Weight 1000 against 1 makes a fresh pick name m_b almost every time, while the address
        // in use is m_a. If the success were booked on a new pick, the counts below would come out
        // the other way round.
        usePool({{m_b->host(), 1000}, {m_a->host(), 1}}, m_a->host());
        // Two failures keep m_a below the three that make a host unavailable. One success then
        // sets its count from 2 straight to 0, while the 1 on m_b stays.
        ApiUrl::manager().recordDomainFailure(m_a->host());
        ApiUrl::manager().recordDomainFailure(m_a->host());
        ApiUrl::manager().recordDomainFailure(m_b->host());

        QCOMPARE(test::await(api().post(QStringLiteral("/Fine"))).code, 200);

        QCOMPARE(entry(m_a->host()).failureCount, 0);
        QCOMPARE(entry(m_b->host()).failureCount, 1);
        QCOMPARE(m_b->requests().size(), 0);
    }

    // An answer of exactly `size` bytes that is still a readable envelope.
    static QByteArray envelopeOfSize(qsizetype size) {
        // The head has 20 bytes and the tail 2, so a size of 400 gets 378 filler letters. A size
        // under 22 would make the filler length negative; the tests ask for 100 and more.
        const QByteArray head = "{\"code\":200,\"data\":\"";
        const QByteArray tail = "\"}";
        return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    }

    void oversizedAnswersAreRefused_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<int>("code");
        // Taken from the provider, so the rows follow when the limit changes. The limit itself is
        // still accepted; one byte more is refused.
        const qsizetype limit = ApiProvider::kMaxAnswerBytes;
        QTest::newRow("at the limit") << limit << true << 200;
        QTest::newRow("declared over the limit") << limit + 1 << true << -1;
        // Without a declared length the size can't be known in advance; the client has to count
        // what arrives and stop once the limit is passed.
        QTest::newRow("streamed past the limit, no length") << limit + 1 << false << -1;
        QTest::newRow("10 MB, no length") << qsizetype(10 * 1024 * 1024) << false << -1;
    }

    // Refused, not retried elsewhere, and the host is not blamed.
    void oversizedAnswersAreRefused() {
        QFETCH(qsizetype, size);
        QFETCH(bool, declared);
        QFETCH(int, code);
        const QByteArray body = envelopeOfSize(size);
        auto answer = [&](const test::HttpRequest&) {
            test::HttpResponse r = test::HttpResponse::json(body);
            r.noLength = !declared;
            return r;
        };
        m_a->setHandler(answer);
        m_b->setHandler(answer);
        // m_b would give the same answer, so a request there could come only from a retry. It is
        // in the pool to let the zero below prove that none was made.
        usePool({{m_a->host(), 1}, {m_b->host(), 1}}, m_a->host());

        const ApiResult result = test::await(api().post(QStringLiteral("/Big")));

        QCOMPARE(result.code, code);
        // 22 is the envelope around the text, 20 bytes before and 2 after, as built by
        // envelopeOfSize(). The comparison shows that an answer at the limit arrives whole.
        if (code == 200) QCOMPARE(result.data.toString().size(), size - 22);
        else QCOMPARE(result.msg, QStringLiteral("请求失败"));
        QCOMPARE(m_a->requests().size(), 1);
        QCOMPARE(m_b->requests().size(), 0);
        // The host did answer, so the refusal is about this one reply, and its failure count stays
        // 0.
        QCOMPARE(entry(m_a->host()).failureCount, 0);
    }

    // Every byte re-arms the idle timers; the deadline of the whole call still ends it, and no
    // retry starts after it.
    void tricklingServerMeetsTheDeadline() {
        m_a->setHandler([](const test::HttpRequest&) {
            test::HttpResponse r = test::HttpResponse::json(envelopeOfSize(400));
            r.trickleMs = 20; // 8 s for the whole answer
            return r;
        });
        // One byte every 20 ms never leaves a gap of 300 ms, so the first three limits can't end
        // the call. The fourth, 1000 ms for the call as a whole, has to.
        api().setTimeouts({300ms, 300ms, 300ms, 1000ms});
        QElapsedTimer clock;
        clock.start();

        const ApiResult result = test::await(api().post(QStringLiteral("/Trickle")));

        // 4 s lies well between the 1 s deadline and the 8 s answer, which leaves room for a slow
        // machine without letting a missing deadline pass.
        QVERIFY2(clock.elapsed() < 4000, "the call ended long before the answer would have");
        QCOMPARE(result.code, -1);
        QCOMPARE(result.msg, QStringLiteral("请求超时"));
        QCOMPARE(m_a->requests().size(), 1);
        // Running into the deadline counts against the host like other time-outs, though only
        // once, as there is just the one attempt.
        QCOMPARE(entry(m_a->host()).failureCount, 1);
    }

    void redirectsAreRefused_data() {
        QTest::addColumn<int>("status");
        for (int status : {301, 302, 303, 307, 308}) QTest::newRow(QByteArray::number(status)) << status;
    }

    // The token never reaches the host a redirect names, and the call is not tried elsewhere.
    void redirectsAreRefused() {
        QFETCH(int, status);
        m_a->setHandler([&](const test::HttpRequest&) {
            test::HttpResponse r = test::HttpResponse::json({}, status, "Moved");
            // m_b would answer with code 200. A redirect that was followed would show twice: in
            // the result code and in the requests of m_b.
            r.headers.append({"Location", "https://" + m_b->host().toLatin1() + "/Pc/Elsewhere"});
            return r;
        });
        m_b->setHandler([](const test::HttpRequest&) { return test::HttpResponse::json("{\"code\":200}"); });
        usePool({{m_a->host(), 1}, {m_b->host(), 1}}, m_a->host());
        test::await(StorageStone::setToken(QStringLiteral("tok-REDIRECT")));

        const ApiResult result = test::await(api().post(QStringLiteral("/AppUser/showOne")));

        // The redirect status itself is the code, with the general "request failed" text, not the
        // reason phrase "Moved".
        QCOMPARE(result.code, status);
        QCOMPARE(result.msg, QStringLiteral("请求失败"));
        QCOMPARE(m_a->requests().size(), 1);
        // Shows that the token really was on the request; without this the empty list of m_b would
        // say little about where the token went.
        QCOMPARE(m_a->requests()[0].headers.value("token"), QByteArray("tok-REDIRECT"));
        QCOMPARE(m_b->requests().size(), 0);
        QCOMPARE(entry(m_a->host()).failureCount, 0);
        // A refused redirect is no sign of an expired session, so the user stays signed in.
        QVERIFY(!StorageStone::token().isEmpty());
    }

    void plainGetLimits_data() {
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("small answer") << 0 << qsizetype(100) << true;
        // 400 bytes at 20 ms each take 8 s, against the 1000 ms that the test gives the GET.
        QTest::newRow("trickled past the time-out") << 20 << qsizetype(400) << false;
        QTest::newRow("over the limit") << 0 << qsizetype(PlainHttp::kMaxAnswerBytes + 1) << false;
    }

    // The status and location checks: the time-out bounds the whole GET, big answers are dropped.
    void plainGetLimits() {
        QFETCH(int, trickleMs);
        QFETCH(qsizetype, size);
        QFETCH(bool, succeeds);
        const QByteArray body = envelopeOfSize(size);
        m_a->setHandler([&](const test::HttpRequest&) {
            test::HttpResponse r = test::HttpResponse::json(body);
            r.trickleMs = trickleMs;
            // The length is left undeclared, so the size limit has to be met by counting received
            // bytes, not by reading a header.
            r.noLength = true;
            return r;
        });
        QElapsedTimer clock;
        clock.start();

        const PlainHttp::Response response =
            test::await(PlainHttp::get(QUrl(QStringLiteral("https://") + m_a->host() + QStringLiteral("/status")), 1000ms));

        QVERIFY(clock.elapsed() < 4000);
        QCOMPARE(response.error.isEmpty(), succeeds);
        // On failure the body is empty, not the part received so far, so a caller can't mistake
        // half an answer for a whole one.
        QCOMPARE(response.body, succeeds ? body : QByteArray());
    }

    // The redirect is handed to the caller as a plain 302 answer, and it is up to the caller what
    // to do with it. Nothing is sent to the host it names.
    void plainGetDoesNotFollowRedirects() {
        m_a->setHandler([&](const test::HttpRequest&) {
            test::HttpResponse r = test::HttpResponse::json({}, 302, "Found");
            r.headers.append({"Location", "https://" + m_b->host().toLatin1() + "/status"});
            return r;
        });
        const PlainHttp::Response response =
            test::await(PlainHttp::get(QUrl(QStringLiteral("https://") + m_a->host() + QStringLiteral("/status"))));
        QCOMPARE(response.status, 302);
        QCOMPARE(m_b->requests().size(), 0);
    }

    void headers_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("signed in") << QStringLiteral("tok-123");
        QTest::newRow("no token") << QString();
    }

    void headers() {
        QFETCH(QString, token);
        test::await(StorageStone::setToken(token));
        // The caller tries to set two headers that belong to the client. "code" must be
        // overwritten, and "Token", spelled with a capital, must give way to the stored token, or
        // vanish when there is none. A header the client doesn't own, x-extra, passes through.
        test::await(api().post(QStringLiteral("/H"), {}, {{"code", "mine"}, {"Token", "forged"}, {"x-extra", "1"}}));
        QCOMPARE(m_a->requests().size(), 1);
        const auto& h = m_a->requests()[0].headers;
        // In the row without a token the header must be absent altogether; a "forged" value coming
        // through would fail here.
        QCOMPARE(h.contains("token"), !token.isEmpty());
        if (!token.isEmpty()) QCOMPARE(h.value("token"), token.toUtf8());
        QCOMPARE(h.value("code"), QByteArray("QZ001"));
        QCOMPARE(h.value("app-ver"), QByteArray(build::kAppVersion) + ".0");
        QCOMPARE(h.value("api-ver"), h.value("app-ver"));
        QCOMPARE(h.value("content-type"), QByteArray("application/json"));
        QCOMPARE(h.value("x-extra"), QByteArray("1"));
    }

    // A token changed during the retry delay goes out with the retry.
    void retryCarriesTheCurrentToken() {
        api().setRetryDelay(1ms);
        test::await(StorageStone::setToken(QStringLiteral("before")));
        m_a->setHandler([this](const test::HttpRequest&) {
            // The request is already in the list when the handler runs: size 1 is the first
            // attempt, which gets a held 503, and anything above is the retry, which gets 200.
            if (m_a->requests().size() > 1) return test::HttpResponse::json("{\"code\":200}");
            test::HttpResponse busy = test::HttpResponse::json("{}", 503, "Service Unavailable");
            busy.held = true;
            return busy;
        });
        // A QCoro task starts running when it is created, so the request is under way before it is
        // awaited. That lets the test act in the middle of the call.
        QCoro::Task<ApiResult> call = api().post(QStringLiteral("/Retried"));
        // Waits, turning the event loop, until the server holds the first answer. Only then is it
        // certain that the first request went out with the old token; changing the token sooner
        // could alter that request too.
        QTRY_COMPARE(m_a->heldCount(), 1);
        test::await(StorageStone::setToken(QStringLiteral("after")));
        m_a->releaseHeld();
        QCOMPARE(test::await(std::move(call)).code, 200);
        QCOMPARE(m_a->requests().size(), 2);
        QCOMPARE(m_a->requests()[0].headers.value("token"), QByteArray("before"));
        QCOMPARE(m_a->requests()[1].headers.value("token"), QByteArray("after"));
    }

    // The device sign-in gets a token; carrying one the service rejected would get it refused.
    void deviceSignInGoesWithoutTheToken() {
        // With a token in storage the absence of the header means that these two calls leave it
        // out on purpose. The "code" header must still be there, so the other headers aren't
        // dropped along with it.
        test::await(StorageStone::setToken(QStringLiteral("rejected")));
        test::await(Api::deviceSignIn(QStringLiteral("guid")));
        test::await(Api::deviceSignUp(QStringLiteral("guid")));
        QCOMPARE(m_a->requests().size(), 2);
        for (const test::HttpRequest& r : m_a->requests()) {
            QVERIFY(!r.headers.contains("token"));
            QCOMPARE(r.headers.value("code"), QByteArray("QZ001"));
        }
    }

    // The session store and the root page as start-up connects them, with the token
    // "old-token" of a phone user or a device. The store's worker is off: no device sign-in
    // follows the sign-out, these tests look at the one request.
    UserStore& putSession(bool phoneUser, bool entered) {
        test::await(StorageStone::setToken(QStringLiteral("old-token")));
        // The two kinds of user differ in nothing but the mobile field: filled for a phone user,
        // empty for a device. Token and user info are stored before the store is made, since
        // onInit() and onReady() start from them.
        test::await(StorageStone::setUserInfo(phoneUser ? QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}")
                                                        : QStringLiteral("{\"id\":\"9\",\"mobile\":\"\"}")));
        UserStore& store = Registry::put(std::make_unique<UserStore>(nullptr));
        Global::connectSession(store);
        store.onInit();
        test::await(store.onReady());
        store.onClose();
        store.setAppEntered(entered);
        RootController& root = Registry::put(std::make_unique<RootController>(nullptr));
        root.onInit();
        // Puts the account page into the history so that there is something to go back to. The
        // "clear" step of the session tests is this history becoming empty, and without this line
        // it could not happen.
        root.selectAccount();
        RootPageSetup::connectSession(store, root);
        Registry::put(std::make_unique<SideBarController>(nullptr));
        return store;
    }

    void sessionExpiry_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("entered");
        QTest::addColumn<bool>("phoneUser");
        QTest::addColumn<bool>("hasChannels");
        // The signals expected, in order. "loading" is 1 or 0 for whether the global loading
        // display was still visible when the token changed: a sign-out takes it down first, a
        // renewal in place leaves it up.
        QTest::addColumn<QStringList>("steps");

        const QByteArray code401 = "{\"code\":401,\"msg\":\"expired\"}";
        // The first channel shows on the category page.
        const QStringList signOut{"logout:loading=0", "clear", "channel", "category"};
        QTest::newRow("envelope 401, phone user") << 200 << code401 << true << true << true << signOut;
        QTest::newRow("string code 401") << 200 << QByteArray("{\"code\":\"401\"}") << true << true << true << signOut;
        QTest::newRow("HTTP 401, phone user") << 401 << QByteArray("{\"message\":\"expired\"}") << true << true << true
                                              << signOut;
        QTest::newRow("no channels: category page") << 200 << code401 << true << true << false
                                                    << QStringList{"logout:loading=0", "clear", "category"};
        // The device account comes back with the same identifier: nothing to leave or clear.
        QTest::newRow("device session: renewed in place") << 200 << code401 << true << false << true
                                                          << QStringList{"renew:loading=1"};
        // Until the app has been entered, a 401 is only reported to the caller: no sign-out, no
        // renewal and no change of page, for either kind of user.
        QTest::newRow("before entering the app") << 200 << code401 << false << true << true << QStringList{};
        QTest::newRow("device, before entering the app") << 200 << code401 << false << false << true << QStringList{};
        QTest::newRow("code 200") << 200 << QByteArray("{\"code\":200}") << true << true << true << QStringList{};
    }

    void sessionExpiry() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, entered);
        QFETCH(bool, phoneUser);
        QFETCH(bool, hasChannels);
        QFETCH(QStringList, steps);
        UserStore& store = putSession(phoneUser, entered);
        m_a->setHandler([&](const test::HttpRequest& r) {
            // The renewal of a device session sends its own sign-in request to the same server. It
            // must get a new token, not the row's 401, for the session to be renewed.
            if (r.path.endsWith("/Authentication/Device/signIn"))
                return test::HttpResponse::json("{\"code\":200,\"data\":{\"token\":\"device-2\"}}");
            return test::HttpResponse::json(body, status, status == 200 ? "OK" : "Unauthorized");
        });
        QStringList seen;
        // Connected after putSession(), so the changes made while setting up are not recorded and
        // `seen` holds just what the 401 brings about.
        connect(&store, &UserStore::tokenChanged, this, [&](const QString& token) {
            seen << (token.isEmpty() ? QStringLiteral("logout:loading=%1") : QStringLiteral("renew:loading=%1"))
                        .arg(GlobalLoading::instance().isVisible());
        });
        RootController& root = RootController::to();
        connect(&root, &RootController::canPreviousChanged, this, [&] {
            if (!root.canPrevious()) seen << QStringLiteral("clear"); // the account page left the history
        });
        connect(&root, &RootController::pageIndexChanged, this, [&] {
            if (root.pageIndex() == RootPageIndex::Category) seen << QStringLiteral("category");
        });
        SideBarController& sideBar = SideBarController::to();
        // The channels go in before the signal below is connected, so a selection made by filling
        // the list isn't taken for a step of the sign-out.
        if (hasChannels)
            sideBar.setChannels({Channel::fromJson(QJsonObject{{"pid", 1}, {"name", "电影"}}),
                                 Channel::fromJson(QJsonObject{{"pid", 2}, {"name", "电视剧"}})});
        connect(&sideBar, &SideBarController::selectedChannelChanged, this, [&] {
            if (sideBar.selectedChannel() && sideBar.selectedChannel()->pid == 1) seen << QStringLiteral("channel");
        });
        // Shown before the call so that the steps can tell whether the display was taken down or
        // left alone.
        GlobalLoading::show();

        const ApiResult result = test::await(api().post(QStringLiteral("/AppUser/Any")));

        // The caller gets its answer once the session and the root page have done their part.
        QCOMPARE(result.code, status == 401 ? 401 : QJsonDocument::fromJson(body)["code"].toVariant().toInt());
        QCOMPARE(seen, steps);
        // Nothing happened: the old token stays. A phone user was signed out: no token. A device
        // was renewed: the token from the sign-in handler. The storage and the store must agree on
        // it.
        const QString token = steps.isEmpty() ? QStringLiteral("old-token")
                              : phoneUser     ? QString()
                                              : QStringLiteral("device-2");
        QCOMPARE(StorageStone::token(), token);
        QCOMPARE(store.token(), token);
        int sent = 0;
        // Counts the original path only, as a renewal adds a sign-in request of its own. The total
        // of 1 shows that the failed call isn't repeated with the new token.
        for (const test::HttpRequest& r : m_a->requests()) sent += r.path == "/Pc/AppUser/Any";
        QCOMPARE(sent, 1);
        GlobalLoading::dismiss();
    }

    // A 401 judges the token its request carried: an answer to a request sent before the
    // current session began leaves that session alone.
    void expiryOfAnEarlierToken_data() {
        // sentWith is the token stored when the request leaves, current the one stored when the
        // 401 arrives. The session ends only if the two are the same.
        QTest::addColumn<QString>("sentWith");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("same token") << "phone-1" << "phone-1" << true;
        QTest::newRow("signed in again meanwhile") << "phone-1" << "phone-2" << false;
        QTest::newRow("sent before any sign-in") << "" << "phone-2" << false;
        QTest::newRow("sent before a sign-out") << "phone-1" << "" << false;
    }
    void expiryOfAnEarlierToken() {
        QFETCH(QString, sentWith);
        QFETCH(QString, current);
        QFETCH(bool, signsOut);
        m_a->setHandler([](const test::HttpRequest&) {
            test::HttpResponse expired = test::HttpResponse::json("{\"code\":401}");
            expired.held = true;
            return expired;
        });
        UserStore& store = putSession(true, true);
        QSignalSpy logouts(&store, &UserStore::expiredSessionEnding);
        // Replaces the "old-token" of putSession() before the request leaves, so the request
        // carries the token of the row.
        test::await(StorageStone::setToken(sentWith));
        QCoro::Task<ApiResult> call = api().post(QStringLiteral("/AppUser/Any"));
        // The answer is held until the token has been switched, which fixes the order that
        // matters: request sent, session changed, 401 received.
        QTRY_COMPARE(m_a->heldCount(), 1);
        test::await(StorageStone::setToken(current));
        m_a->releaseHeld();

        QCOMPARE(test::await(std::move(call)).code, 401);
        // For the row without a token the header is missing, and its value reads as empty, which
        // equals the empty sentWith.
        QCOMPARE(m_a->requests()[0].headers.value("token"), sentWith.toUtf8());
        QCOMPARE(logouts.size(), signsOut ? 1 : 0);
        QCOMPARE(StorageStone::token(), signsOut ? QString() : current);
    }

    // Secrets in headers and bodies, both ways, never reach the log, bodies shown or not.
    void loggerNeverPrintsSecrets_data() {
        // Requests and bodies are logged under two categories. The first row turns on the request
        // log alone, the second both, since masking matters most once bodies are printed.
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("bodies");
        QTest::newRow("requests only") << "velmoro.api.log.debug=true" << false;
        QTest::newRow("bodies asked for") << "velmoro.api.log.debug=true\nvelmoro.api.body.debug=true" << true;
    }
    void loggerNeverPrintsSecrets() {
        QFETCH(QString, rules);
        QFETCH(bool, bodies);
        m_a->setHandler([](const test::HttpRequest& r) {
            if (r.path.endsWith("/signIn"))
                return test::HttpResponse::json("{\"code\":200,\"data\":{\"token\":\"srv-TOKEN-456\",\"name\":\"n\"}}");
            return test::HttpResponse::json("{\"code\":200,\"data\":{\"mobile\":\"13911112222\","
                                            "\"app_user_mobile\":\"13933334444\",\"nick\":\"shown-NICK\"}}");
        });
        test::await(StorageStone::setToken(QStringLiteral("tok-SECRET-123")));
        QLoggingCategory::setFilterRules(rules);
        s_log.clear();
        // The handler is in place only around the two calls and is put back before the checks, so
        // that a failing check prints in the usual way and isn't swallowed by s_log.
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        const ApiResult result = test::await(Api::mobileSignIn(QStringLiteral("13800138000"), QStringLiteral("86"),
                                                                QStringLiteral("987654"), QStringLiteral("device-XYZ")));
        test::await(api().post(QStringLiteral("/Echo"),
                               {{"uid", "machine-UID-789"}, {"contact_number", "13955556666"}, {"content", "shown-TEXT"}}));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        // Masking must touch the printed copy alone: the caller still receives the real token.
        QCOMPARE(result.dataJson().value(QStringLiteral("token")).toString(), QStringLiteral("srv-TOKEN-456"));
        const QString log = s_log.join(QLatin1Char('\n'));
        // Proves that something was logged. With an empty log the search for secrets below would
        // pass without testing anything.
        QVERIFY2(log.contains(QStringLiteral("/Pc/Mobile/signIn")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("<-- 200")));
        for (const char* secret : {"tok-SECRET-123", "srv-TOKEN-456", "987654", "13800138000", "device-XYZ",
                                   "13911112222", "13933334444", "machine-UID-789", "13955556666"})
            QVERIFY2(!log.contains(QLatin1String(secret)), secret);
        // The harmless texts must appear exactly when bodies were asked for. This shows that
        // bodies were printed in the second row, and that masking picks out fields instead of
        // blanking the body.
        for (const char* plain : {"shown-NICK", "shown-TEXT"}) QVERIFY2(log.contains(QLatin1String(plain)) == bodies, plain);
    }

    // Rows hold functions, not tasks. A task would start its request as soon as the row was made,
    // while QtTest builds the rows before the init() that creates the row's server.
    void catalogue_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("play list") << Call([] { return Api::getOnePlayList(QStringLiteral("42")); })
                                   << ApiPaths::getOnePlayList << QByteArray("{\"vod_id\":\"42\",\"pageSize\":2000,\"page\":1}");
        QTest::newRow("episode detail") << Call([] { return Api::vurlDetailShowOne(QStringLiteral("42"), 7); })
                                        << ApiPaths::vurlDetailShowOne << QByteArray("{\"vod_id\":\"42\",\"vurl_id\":7}");
        // A channel of null leaves micro_type out of the body. Compare "category without pid"
        // below, where the missing value is sent as null.
        QTest::newRow("short videos, no channel") << Call([] { return Api::microGetList(QJsonValue(), 12, 3); })
                                                  << ApiPaths::microGetList << QByteArray("{\"pageSize\":12,\"page\":3}");
        QTest::newRow("short videos, channel") << Call([] { return Api::microGetList(5, 12, 1); }) << ApiPaths::microGetList
                                               << QByteArray("{\"micro_type\":5,\"pageSize\":12,\"page\":1}");
        QTest::newRow("skip marks: the other as 0")
            << Call([] { return Api::userVodEditOrAddOne(QStringLiteral("42"), 95, 0); }) << ApiPaths::userVodEditOrAddOne
            << QByteArray("{\"vod_id\":\"42\",\"start_at\":95,\"end_at\":0}");
        QTest::newRow("channels") << Call([] { return Api::indexPid(); }) << ApiPaths::indexPid
                                  << QByteArray("{\"app_id\":1,\"type\":1,\"phone_type\":6}");
        // Filters that aren't set travel as null, while lang and class have fixed values of 0 and
        // an empty text.
        QTest::newRow("search") << Call([] { return Api::searchGetConditionList({QStringLiteral("k"), 1, {}, {}, {}}, 2); })
                                << ApiPaths::searchGetConditionList
                                << QByteArray("{\"keywords\":\"k\",\"area\":1,\"year\":null,\"tid\":null,\"sort\":null,\"lang\":0,\"class\":\"\",\"page\":2,\"pageSize\":10}");
        QTest::newRow("hot words") << Call([] { return Api::searchShowHots(); }) << ApiPaths::searchShowHots
                                   << QByteArray("{\"page\":1,\"limit\":10}");
        QTest::newRow("device sign-in") << Call([] { return Api::deviceSignIn(QStringLiteral("guid")); })
                                        << ApiPaths::deviceSignIn << QByteArray("{\"phone_type\":6,\"uid\":\"guid\"}");
        // The values are given by position, so 3600 has to end up as totaltime and 61 as nowtime;
        // swapping the two numbers in the code would still compile.
        QTest::newRow("history add")
            << Call([] {
                   return Api::userHistoryAdd({QStringLiteral("9"), QStringLiteral("T"), 3600, 61, QStringLiteral("第1集"), 33,
                                               QStringLiteral("https://v/1.m3u8")});
               })
            << ApiPaths::userHistoryAdd
            << QByteArray("{\"app_id\":1,\"phone_type\":6,\"vod_id\":\"9\",\"play_title\":\"T\",\"totaltime\":3600,\"nowtime\":61,\"episode\":\"第1集\",\"vurl_id\":33,\"play_url\":\"https://v/1.m3u8\"}");
        // The ids are a JSON array written out as text, so the body holds the string "[17]", not a
        // list with the number 17.
        QTest::newRow("history delete: ids as text") << Call([] { return Api::userHistoryDelete(QStringLiteral("17")); })
                                                     << ApiPaths::userHistoryDelete
                                                     << QByteArray("{\"app_id\":1,\"phone_type\":6,\"ids\":\"[17]\"}");
        QTest::newRow("collections") << Call([] { return Api::userCollectNewIndex(2); }) << ApiPaths::userCollectNewIndex
                                     << QByteArray("{\"app_id\":1,\"phone_type\":6,\"t_id\":2,\"page\":1,\"page_size\":10000}");
        QTest::newRow("invite records") << Call([] { return Api::inviteRecord(2, 20); }) << ApiPaths::inviteRecord
                                        << QByteArray("{\"page\":2,\"page_size\":20}");
        QTest::newRow("category without pid") << Call([] { return Api::categoryList(std::nullopt); })
                                              << ApiPaths::categoryList << QByteArray("{\"pid\":null}");
        // As with the ids, the properties are one string holding JSON, which is why the quotes
        // inside are escaped twice here.
        QTest::newRow("event: properties as text")
            << Call([] { return Api::pushEvent(QStringLiteral("AppStart"), QStringLiteral("u1"), {{"a", 1}}); })
            << ApiPaths::pushEvent
            << QByteArray("{\"event\":\"AppStart\",\"phone_key\":\"u1\",\"properties\":\"{\\\"a\\\":1}\"}");
        QTest::newRow("version") << Call([] { return Api::versionNewIndex(); }) << ApiPaths::versionNewIndex
                                 << QByteArray("{\"app_uid\":1,\"device_type\":6}");
        // A call without parameters is expected to match an empty JSON object.
        QTest::newRow("no body") << Call([] { return Api::configList(); }) << ApiPaths::configGetList << QByteArray("{}");
    }

    void catalogue() {
        QFETCH(Call, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        test::await(call());
        QCOMPARE(m_a->requests().size(), 1);
        QCOMPARE(QString::fromUtf8(m_a->requests()[0].path), QStringLiteral("/Pc") + path);
        // Compared as parsed objects, so the order of the keys doesn't matter, but a missing key,
        // an extra one or a number sent as text fails the row.
        QCOMPARE(bodyOf(m_a->requests()[0]), QJsonDocument::fromJson(body).object());
    }

    void phoneSignInCarriesItsTwoHeaders() {
        test::await(Api::mobileSignIn(QStringLiteral("1"), QStringLiteral("86"), QStringLiteral("2"), QString()));
        const auto& h = m_a->requests().value(0).headers;
        QCOMPARE(h.value("phone-code"), QByteArray("BI3792"));
        QCOMPARE(h.value("app-ver"), AuthInterceptor::appVersion());
        // QJsonObject::keys() is sorted, hence the alphabetical list. It is the full set: the
        // empty last argument doesn't remove a key from the body.
        QCOMPARE(bodyOf(m_a->requests()[0]).keys(),
                 (QStringList{"code", "new_key", "number", "passcode", "phone_type"}));
    }

    void uploadIsMultipart() {
        QFile file(m_dir.filePath(QStringLiteral("shot.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PNGDATA-1234");
        // Closing writes the buffered bytes to disk; feedUpload() is given only the name and has
        // to find the full content there.
        file.close();
        m_a->setHandler([](const test::HttpRequest&) {
            return test::HttpResponse::json("{\"code\":200,\"data\":{\"url_pic\":\"https://x/p.png\"}}");
        });
        const ApiResult result = test::await(Api::feedUpload(file.fileName()));
        QCOMPARE(result.dataJson().value(QStringLiteral("url_pic")).toString(), QStringLiteral("https://x/p.png"));
        const test::HttpRequest& request = m_a->requests().value(0);
        QCOMPARE(request.path, QByteArray("/Pc") + ApiPaths::feedUpload);
        // Only the start is compared, because the boundary after it is not fixed. The field name
        // "pic" and the bare file name, without its directory, are checked in the body.
        QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data"));
        QVERIFY(request.body.contains("name=\"pic\"; filename=\"shot.png\""));
        QVERIFY(request.body.contains("PNGDATA-1234"));
    }

    // The missing file is noticed before anything is sent, and it reaches the caller as an
    // ordinary result with -1 and the general failure text, so no separate error handling is
    // needed.
    void missingUploadFileFailsWithoutSending() {
        const ApiResult result = test::await(Api::feedUpload(m_dir.filePath(QStringLiteral("absent.png"))));
        QCOMPARE(result.code, -1);
        QCOMPARE(result.msg, QStringLiteral("请求失败"));
        QCOMPARE(m_a->requests().size(), 0);
    }

    // Each path is spelled once in the sources: screens and services go through Api.
    void everyPathIsSpelledOnce() {
        // The test reads the source tree itself, so it needs to know where that is; without the
        // variable it is skipped, not failed.
        const QString root = qEnvironmentVariable("VELMORO_SOURCE_DIR");
        if (root.isEmpty()) QSKIP("VELMORO_SOURCE_DIR not set (run through ctest)");
        QFile pathsFile(root + QStringLiteral("/app/common/apis/api_paths.h"));
        QVERIFY(pathsFile.open(QIODevice::ReadOnly));
        const QString pathsText = QString::fromUtf8(pathsFile.readAll());
        QStringList paths;
        // Takes the text between the quotes of a constant: = "/Mobile/signIn"; gives
        // /Mobile/signIn. A constant that doesn't begin with a slash or isn't written in this form
        // on one line is not found.
        auto it = QRegularExpression(QStringLiteral("= \"(/[^\"]+)\";")).globalMatch(pathsText);
        while (it.hasNext()) paths << it.next().captured(1);
        // Guards the pattern above: if it stopped matching, the loop at the end would have nothing
        // to check and would pass. Adding or removing a path constant means changing this number
        // too.
        QCOMPARE(paths.size(), 51);
        QString sources;
        QDirIterator files(root + QStringLiteral("/app"), {"*.cpp", "*.h", "*.qml", "*.js"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (f.open(QIODevice::ReadOnly)) sources += QString::fromUtf8(f.readAll());
        }
        // Comments may name a path; code may not repeat it.
        sources.remove(QRegularExpression(QStringLiteral("(^|\\s)//[^\\n]*"), QRegularExpression::MultilineOption));
        // The one permitted hit is the definition in api_paths.h. The quotes are part of the
        // search, so a path that is merely the beginning of a longer one isn't counted twice.
        for (const QString& path : paths)
            QVERIFY2(sources.count(QLatin1Char('"') + path + QLatin1Char('"')) == 1, qPrintable(path));
    }
};

// The moc include after it is needed because a class with Q_OBJECT is defined in this .cpp file;
// its generated code has to be compiled together with the class.
VELMORO_TEST_MAIN(TestApiClient)
#include "tst_apis_client.moc"
