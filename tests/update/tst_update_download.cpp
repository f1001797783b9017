// The installer download over real HTTPS: saved under the name its address ends with, opened,
// then the quit; without a length the bar stays still; "取消" stops it and leaves no file; an
// http address is never fetched; a failed download never leaves a file under the final name.
#include "apis/https_test_server.h"
#include "common/services/cross_platform_updater.h"
#include "common/services/version_check_service.h"
#include "common/widgets/update_alert_controller.h"
#include "platform/plain_http.h"
#include "support/api_answers.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

using namespace velmoro;

namespace {
// A fixed pattern, so sent and saved bytes can be compared: 0, 31, 62 and so on, with index 9
// giving 279 % 251 = 28. It repeats every 251 bytes, which does not line up with blocks of a power
// of two, so a lost or doubled block shows up in the comparison.
QByteArray payload(int size) {
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31) % 251);
    return data;
}
} // namespace

// Network and file writing are real; the updater's effects on the machine are replaced. It saves
// into m_folder, and opening a file or quitting is noted in m_opened and m_exits. The tests call
// the updater directly or go through the alert, a single object that lives across tests and
// therefore has to be brought back to rest in cleanup.
class TestUpdateDownload : public QObject {
    Q_OBJECT
    test::TestAuthority m_authority;
    std::unique_ptr<test::HttpsTestServer> m_server;
    // Read by the handler when a request arrives, so it must be set before the download starts.
    // init does not reset it: a test assigns a whole new answer, or the held and trickle settings
    // of the one before would carry over.
    test::HttpResponse m_answer;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Owned by the Registry. It dangles from cleanup's Registry::clear until the next init.
    CrossPlatformUpdater* m_updater = nullptr;
    QStringList m_opened;
    // Exit codes asked for. An empty list means the updater did not try to quit.
    QList<int> m_exits;
    bool m_openWorks = true;

    QUrl address(const QString& path) const { return QUrl(QStringLiteral("https://") + m_server->host() + path); }
    // Hidden files count too, so a partial download left under a dotted name would be seen.
    QStringList files() const { return QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        PlainHttp::addCaCertificates({m_authority.ca()});
    }

    void init() {
        m_server = std::make_unique<test::HttpsTestServer>(m_authority.server());
        m_server->setHandler([this](const test::HttpRequest&) { return m_answer; });
        m_folder = std::make_unique<QTemporaryDir>();
        m_opened.clear();
        m_exits.clear();
        m_openWorks = true;
        auto updater = std::make_unique<CrossPlatformUpdater>(nullptr);
        // The effects are replaced before the updater is registered, so nothing that finds it
        // there can reach the real folder, opener or exit.
        updater->effects().targetFolder = [this] { return m_folder->path(); };
        updater->effects().openFile = [this](const QString& path, QString* error) {
            m_opened << path;
            if (!m_openWorks) *error = QStringLiteral("no application for this file");
            return m_openWorks;
        };
        updater->effects().exit = [this](int code) { m_exits << code; };
        m_updater = &Registry::put(std::move(updater));
    }

    void cleanup() {
        // Declining releases a version check still waiting for an answer, and the cancel ends a
        // transfer a failed test may have left running. Both come before Registry::clear because
        // the updater must still exist for the cancel to reach it, and the server goes last.
        UpdateAlertController::instance().answerUpdate(false);
        UpdateAlertController::instance().cancelDownload();
        Registry::clear();
        m_server.reset();
    }

    void downloadsOpensAndQuits_data() {
        QTest::addColumn<bool>("noLength");
        QTest::newRow("with a length") << false;
        QTest::newRow("without a length") << true;
    }
    void downloadsOpensAndQuits() {
        QFETCH(bool, noLength);
        // 307,200 bytes, compared in full after saving.
        const QByteArray body = payload(300 * 1024);
        m_answer = test::HttpResponse{200, "OK", body};
        m_answer.noLength = noLength;
        QList<double> progress;
        const CrossPlatformUpdater::Result result = test::await(m_updater->downloadAndInstall(
            [&](double f) { progress << f; }, address(QStringLiteral("/download/Velmoro-1.3.0.tar.gz"))));
        QVERIFY2(result.ok, qPrintable(result.error));
        const QString path = QDir(m_folder->path()).filePath(QStringLiteral("Velmoro-1.3.0.tar.gz"));
        QCOMPARE(result.path, path);
        // The complete list, so a temporary file left beside the installer would fail this.
        QCOMPARE(files(), QStringList{QStringLiteral("Velmoro-1.3.0.tar.gz")});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);
        QCOMPARE(m_opened, QStringList{path});
        // Checked without waiting: downloadAndInstall returns its result after the exit effect has
        // run.
        QCOMPARE(m_exits, QList<int>{0});
        if (noLength) {
            // With no total there is no fraction to report, so the callback stays uncalled instead
            // of getting a guess.
            QVERIFY(progress.isEmpty());
        } else {
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last(), 1.0);
            // Equal neighbours are allowed; a step backwards is not.
            QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        }
    }

    // Through the alert: without a length the status stays "正在下载更新..." and the bar at 0
    // until the download completes.
    void alertWithoutLength() {
        m_answer = test::HttpResponse{200, "OK", payload(64 * 1024)};
        m_answer.noLength = true;
        // The server keeps the reply back until releaseHeld, so the state in mid-download can be
        // checked without racing the transfer.
        m_answer.held = true;
        UpdateAlertController& alert = UpdateAlertController::instance();
        UpdateAlertController::showDownload(address(QStringLiteral("/download/a.tar.gz")));
        QVERIFY(alert.downloadVisible());
        QTRY_COMPARE(m_server->heldCount(), 1);
        QCOMPARE(alert.statusKey(), QStringLiteral("正在下载更新..."));
        QCOMPARE(alert.progress(), 0.0);
        m_server->releaseHeld();
        QTRY_COMPARE(m_exits, QList<int>{0});
        QCOMPARE(alert.statusKey(), QStringLiteral("正在下载更新..."));
        // Completion does not make the bar jump to full when the length was unknown.
        QCOMPARE(alert.progress(), 0.0);
    }

    void alertShowsPercentAndFailure() {
        m_answer = test::HttpResponse{200, "OK", payload(256 * 1024)};
        // The transfer succeeds and the opener fails, so the failure text below comes from the
        // step after the download.
        m_openWorks = false;
        UpdateAlertController& alert = UpdateAlertController::instance();
        UpdateAlertController::showDownload(address(QStringLiteral("/download/b.tar.gz")));
        QCOMPARE(alert.statusKey(), QStringLiteral("正在下载更新..."));
        QTRY_COMPARE(alert.statusKey(), QStringLiteral("下载失败: 错误"));
        // It came down whole before the opening failed: kept, and no quit.
        QCOMPARE(alert.progress(), 1.0);
        QCOMPARE(alert.percent(), 100);
        QVERIFY(alert.downloadVisible());
        QCOMPARE(files(), QStringList{QStringLiteral("b.tar.gz")});
        QVERIFY(m_exits.isEmpty());
    }

    // "取消" mid-download: stopped, no file under any name, nothing opened, no quit.
    void cancelMidDownload() {
        m_answer = test::HttpResponse{200, "OK", payload(4000)};
        m_answer.trickleMs = 5; // twenty seconds for all of it
        UpdateAlertController& alert = UpdateAlertController::instance();
        UpdateAlertController::showDownload(address(QStringLiteral("/download/c.tar.gz")));
        // One percent is 40 of the 4000 bytes, reached after some 200 ms at 5 ms a byte, so the
        // cancel lands far from the end.
        QTRY_VERIFY(alert.percent() >= 1);
        QVERIFY(m_updater->isDownloading());
        QVERIFY(!files().contains(QStringLiteral("c.tar.gz"))); // not under its name while partial
        alert.cancelDownload();
        QVERIFY(!alert.downloadVisible());
        // The alert closes at once, while the transfer winds down and removes its partial file in
        // later turns of the event loop; hence the waiting checks.
        QTRY_VERIFY(!m_updater->isDownloading());
        QTRY_COMPARE(files(), QStringList());
        // Waits past the delay before a quit, so one already scheduled would have shown up in
        // m_exits.
        QTest::qWait(CrossPlatformUpdater::kQuitDelayMs + 200);
        QCOMPARE(m_opened, QStringList());
        QCOMPARE(m_exits, QList<int>());
    }

    // The direct call reports the cancel as such.
    void cancelReported() {
        m_answer = test::HttpResponse{200, "OK", payload(4000)};
        m_answer.trickleMs = 5;
        // Fires inside the event loop that await runs, about 100 ms into a twenty-second transfer.
        // With m_updater as context the timer is dropped if the updater goes first.
        QTimer::singleShot(100, m_updater, [this] { m_updater->cancel(); });
        // The empty first argument is the progress callback, which may be left out.
        const CrossPlatformUpdater::Result result =
            test::await(m_updater->downloadAndInstall({}, address(QStringLiteral("/download/d.tar.gz"))));
        // A cancel is neither success nor failure: ok is false as well, and the failure test below
        // expects cancelled to be false.
        QVERIFY(result.cancelled);
        QVERIFY(!result.ok);
        QCOMPARE(files(), QStringList());
    }

    void refusedAndFailedDownloads_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("requests");
        // Zero requests: the scheme is turned down before anything is sent.
        QTest::newRow("http address") << "http" << 200 << false << 0;
        QTest::newRow("not found") << "https" << 404 << false << 1;
        QTest::newRow("cut short") << "https" << 200 << true << 1;
    }
    void refusedAndFailedDownloads() {
        QFETCH(QString, scheme);
        QFETCH(int, status);
        QFETCH(bool, cut);
        QFETCH(int, requests);
        m_answer = test::HttpResponse{status, "X", payload(10000)};
        if (cut) { // promises more than it sends, then closes
            // The body is 10,000 bytes under a promise of 20,000. noLength keeps the server from
            // adding a correct length of its own.
            m_answer.headers = {{"Content-Length", "20000"}};
            m_answer.noLength = true;
        }
        QUrl url = address(QStringLiteral("/download/e.tar.gz"));
        url.setScheme(scheme);
        const CrossPlatformUpdater::Result result = test::await(m_updater->downloadAndInstall({}, url));
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(static_cast<int>(m_server->requests().size()), requests);
        // Empty means no partial file either, not just none under the final name.
        QCOMPARE(files(), QStringList());
        QCOMPARE(m_opened, QStringList());
        QCOMPARE(m_exits, QList<int>());
    }

    void fileNames_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("last segment") << "https://h.example/download/Velmoro-1.3.0.tar.gz" << "Velmoro-1.3.0.tar.gz";
        QTest::newRow("query ignored") << "https://h.example/d/a.dmg?x=1" << "a.dmg";
        QTest::newRow("no name") << "https://h.example/" << "velmoro-update";
        QTest::newRow("hidden name") << "https://h.example/.profile" << "velmoro-update";
        // %2E%2E decodes to "..", so the name has to be judged after decoding; like .profile it
        // starts with a dot and gives way to the fallback.
        QTest::newRow("escaped parent") << "https://h.example/d/%2E%2E" << "velmoro-update";
    }
    void fileNames() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(CrossPlatformUpdater::fileNameFor(QUrl(url)), name);
    }

    // Whatever the address, the name is one plain entry of the folder.
    void fileNamesStayInTheFolder() {
        // %2F decodes to a slash and %5C to a backslash. Either would let one path segment turn
        // into several folders once decoded.
        for (const char* url : {"https://h.example/d/..%2F..%2Fevil", "https://h.example/d/a%5C..%5Cb",
                                "https://h.example/d/..", "https://h.example/d/%2Fetc%2Fpasswd"}) {
            const QString name = CrossPlatformUpdater::fileNameFor(QUrl(QString::fromLatin1(url)));
            // Barring a leading dot also rules out "." and "..". The address is the failure
            // message, so the log names the case.
            QVERIFY2(!name.contains(u'/') && !name.contains(u'\\') && !name.startsWith(u'.') && !name.isEmpty(), url);
        }
    }

    // A mandatory update accepted and downloading: coming back to the window shows the download
    // as it goes instead of offering the update again, and "立即更新" once more starts no second
    // transfer into the same file.
    void oneDownloadAtATime() {
        m_answer = test::HttpResponse{200, "OK", payload(64 * 1024)};
        m_answer.held = true;
        int transfers = 0;
        // Replaces the effect set in init. The updater asks for the folder once per download it
        // starts, which makes this a count of transfers.
        m_updater->effects().targetFolder = [this, &transfers] {
            ++transfers;
            return m_folder->path();
        };
        const QUrl url = address(QStringLiteral("/download/f.tar.gz"));
        VersionCheckService checker(nullptr);
        checker.effects().fetch = [url]() -> QCoro::Task<ApiResult> {
            QJsonObject offer{{"update_details", "修复"}, {"versions_name", "1.3.0"}, {"versions", 10300},
                              {"size", "1 MB"},       {"download", url.toString()}, {"is_update", true}};
            co_return test::answer(200, QJsonObject{{"mac", offer}});
        };
        checker.effects().currentVersion = [] { return QStringLiteral("1.2.3.0"); };
        // A clock that stands still, so no time passes between the checks in this test.
        checker.effects().nowMs = [] { return qint64(1'000'000); };
        int checksDone = 0;
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine. check
        // must therefore stay a named local that outlives the tasks; checksDone rises when a check
        // has finished, not when it starts.
        auto check = [&]() -> QCoro::Task<> {
            co_await checker.checkVersion();
            ++checksDone;
        };

        UpdateAlertController& alert = UpdateAlertController::instance();
        // Stops inside checkVersion until the alert is answered, so the test goes on with the
        // question open.
        QCoro::Task<> first = check();
        QTRY_VERIFY(alert.updateVisible());
        QVERIFY(alert.mandatory());
        alert.answerUpdate(true);
        QTRY_COMPARE(checksDone, 1);
        QVERIFY(alert.downloadVisible());
        QTRY_COMPARE(m_server->heldCount(), 1);

        // The window comes back: a check within the hour, the update still mandatory.
        QCoro::Task<> second = check();
        // Finishes without an answer from the user, because the running download keeps the
        // question from being asked.
        QTRY_COMPARE(checksDone, 2);
        QVERIFY(!alert.updateVisible());
        QVERIFY(alert.downloadVisible());
        QCOMPARE(alert.statusKey(), QStringLiteral("正在下载更新..."));

        UpdateAlertController::showDownload(url); // "立即更新" again
        QCOMPARE(transfers, 1);
        QVERIFY(alert.downloadVisible());
        m_server->releaseHeld();
        QTRY_COMPARE(m_exits, QList<int>{0});
        QCOMPARE(m_opened, QStringList{QDir(m_folder->path()).filePath(QStringLiteral("f.tar.gz"))});
        QCOMPARE(static_cast<int>(m_server->requests().size()), 1);

        // Once it has ended, a check offers the mandatory update again.
        QCoro::Task<> third = check();
        QTRY_VERIFY(alert.updateVisible());
        // Needed for the third check to finish, which must happen before checker, a local it uses,
        // is destroyed.
        alert.answerUpdate(false);
        QTRY_COMPARE(checksDone, 3);
    }
};

VELMORO_TEST_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
