// The settings switches and the download folder on a real store on disk: what they keep,
// where, and that it is still there after a restart on the same storage.
#include "common/services/cross_platform_updater.h"
#include "common/services/storage_service.h"
#include "common/services/user_config_service.h"
#include "common/stores/download_store.h"
#include "common/stores/user_config_store.h"
#include "common/widgets/loading.h"
#include "pages/setting/setting_controller.h"
#include "services/services_fixture.h"
#include "support/api_answers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>
#include <unistd.h>

using namespace velmoro;

namespace {
// What the preference service sent, shared with requests that may outlive a test.
struct Sent {
    QList<QJsonObject> bodies;
};
} // namespace

class TestAccountPrefs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;
    int m_serial = 0;

    // A start of the client on the storage file of this test case: the stores load from it.
    void start(int sendCode = 200, std::shared_ptr<Sent> sent = std::make_shared<Sent>()) {
        test::putStorage(m_file);
        Registry::put(std::make_unique<UserConfigStore>()).loadConfig();
        UserConfigService& prefs = Registry::put(std::make_unique<UserConfigService>());
        prefs.setRequests([]() -> QCoro::Task<ApiResult> { co_return test::answer(500); },
                          [sent, sendCode](QJsonObject body) -> QCoro::Task<ApiResult> {
                              sent->bodies << body;
                              co_return test::answer(sendCode);
                          });
        Registry::put(std::make_unique<DownloadStore>(nullptr)).loadDownloadPath();
        Registry::put(std::make_unique<SettingController>(nullptr));
    }
    // Quits: the storage drains its writes to the file before it goes.
    void stop() { Registry::clear(); }

    static QJsonObject storedConfig() {
        return QJsonDocument::fromJson(StorageService::to().getString(QStringLiteral("user_config")).toUtf8()).object();
    }

private Q_SLOTS:
    void init() { m_file = m_dir.filePath(QStringLiteral("prefs%1.ini").arg(++m_serial)); }
    void cleanup() { Registry::clear(); }

    // Each switch goes to the service and to "user_config" on disk, leaves the other alone,
    // and is still set after a restart, also when the service refuses it.
    void switchesSurviveARestart_data() {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<int>("sendCode");
        QTest::newRow("skip intro/outro") << true << 200;
        QTest::newRow("play next") << false << 200;
        QTest::newRow("skip, service refuses") << true << 500;
        QTest::newRow("play next, service refuses") << false << 500;
    }
    void switchesSurviveARestart() {
        QFETCH(bool, skip);
        QFETCH(int, sendCode);
        const QString key = skip ? QStringLiteral("auto_skip_intro_outro") : QStringLiteral("auto_play_next");
        const QString other = skip ? QStringLiteral("auto_play_next") : QStringLiteral("auto_skip_intro_outro");
        auto flip = [skip](bool value) {
            skip ? SettingController::to().toggleAutoSkip(value) : SettingController::to().toggleAutoPlayNext(value);
        };
        auto chosen = [skip] { return skip ? SettingController::to().autoSkip() : SettingController::to().autoPlayNext(); };
        auto unchosen = [skip] { return skip ? SettingController::to().autoPlayNext() : SettingController::to().autoSkip(); };
        auto sent = std::make_shared<Sent>();
        start(sendCode, sent);
        // Both on for a new user.
        QVERIFY(chosen() && unchosen());
        QSignalSpy changed(&SettingController::to(), &SettingController::userConfigChanged);

        flip(false);
        QTRY_COMPARE(chosen(), false);
        QCOMPARE(unchosen(), true);
        QVERIFY(changed.count() >= 1); // what the switches' bindings follow
        QCOMPARE(sent->bodies.size(), 1);
        QCOMPARE(sent->bodies.first().value(key), QJsonValue(QStringLiteral("0"))); // the service's own form
        QCOMPARE(sent->bodies.first().value(other), QJsonValue(QStringLiteral("1")));
        QTRY_COMPARE(storedConfig().value(key), QJsonValue(QStringLiteral("0")));
        stop();

        start();
        QCOMPARE(chosen(), false);
        QCOMPARE(unchosen(), true);
        // On again is kept as well.
        flip(true);
        QTRY_COMPARE(storedConfig().value(key), QJsonValue(QStringLiteral("1")));
        stop();
        start();
        QVERIFY(chosen() && unchosen());
    }

    // First start: HOME + "/Downloads" (made when missing), stored for the next start; without
    // HOME the temporary folder.
    void defaultFolder_data() {
        QTest::addColumn<bool>("withHome");
        QTest::newRow("HOME") << true;
        QTest::newRow("no HOME") << false;
    }
    void defaultFolder() {
        QFETCH(bool, withHome);
        const QByteArray home = qgetenv("HOME");
        auto restore = qScopeGuard([home] { qputenv("HOME", home); });
        if (!withHome) qunsetenv("HOME");
        const QString expected = withHome ? QString::fromLocal8Bit(home) + QStringLiteral("/Downloads") : QDir::tempPath();
        QCOMPARE(DownloadStore::defaultDownloadPath(), expected);

        start();
        QCOMPARE(DownloadStore::to().downloadPath(), expected);
        QCOMPARE(DownloadStore::to().folderIssue(), QString());
        QVERIFY(QFileInfo(expected).isDir());
        QTRY_COMPARE(StorageStone::downloadPath(), expected);
        stop();
        restore.dismiss();
        qputenv("HOME", home);
        test::putStorage(m_file);
        QCOMPARE(StorageStone::downloadPath(), expected);
    }

    // A chosen folder is the one downloads (the updater's included) use, also after a restart.
    void chosenFolderPersists() {
        start();
        const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        QSignalSpy changed(&DownloadStore::to(), &DownloadStore::downloadPathChanged);
        QCOMPARE(test::await(DownloadStore::to().setFolder(chosen + QStringLiteral("/"))), DownloadStore::Usable);
        QCOMPARE(DownloadStore::to().downloadPath(), chosen);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(CrossPlatformUpdater::defaultTargetFolder(), chosen);
        stop();

        start();
        QCOMPARE(DownloadStore::to().downloadPath(), chosen);
        QCOMPARE(DownloadStore::to().folderIssue(), QString());
    }

    // A folder that cannot take files is refused with its reason; the folder in use stays.
    void unusableChoiceIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DownloadStore::FolderCheck>("expected");
        const QString file = m_dir.filePath(QStringLiteral("plain-file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QTest::newRow("a file, not a folder") << file << DownloadStore::Missing;
        QTest::newRow("cannot be made") << file + QStringLiteral("/sub") << DownloadStore::Missing;
        QTest::newRow("relative") << QStringLiteral("Downloads") << DownloadStore::NotLocal;
        QTest::newRow("empty") << QString() << DownloadStore::NotLocal;
        // Permission bits do not stop root: /proc takes no new files from anyone.
        if (geteuid() == 0) {
            QTest::newRow("read-only") << QStringLiteral("/proc") << DownloadStore::NotWritable;
        } else {
            const QString locked = m_dir.filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(locked));
            QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
            QTest::newRow("read-only") << locked << DownloadStore::NotWritable;
        }
    }
    void unusableChoiceIsRefused() {
        QFETCH(QString, path);
        QFETCH(DownloadStore::FolderCheck, expected);
        start();
        const QString before = DownloadStore::to().downloadPath();
        QSignalSpy changed(&DownloadStore::to(), &DownloadStore::downloadPathChanged);
        QCOMPARE(test::await(DownloadStore::to().setFolder(path)), expected);
        QCOMPARE(DownloadStore::to().downloadPath(), before);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(StorageStone::downloadPath(), before);
        QCOMPARE(DownloadStore::to().folderIssue(), QString());
        QVERIFY(!DownloadStore::issueKey(expected).isEmpty());
    }

    // A stored folder not there at start is kept but flagged, and not made again: its parent
    // may be writable while its own disk is unplugged, and a folder made in its place would
    // catch downloads on the wrong disk. Only the default folder is made. Choosing a folder
    // clears the flag.
    void storedFolderGoneSince_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("issue");
        QTest::addColumn<bool>("made");
        const QString drive = m_dir.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(drive)); // the mount point's parent stays, writable
        const QString blocked = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QTest::newRow("drive gone") << drive + QStringLiteral("/usb/Downloads") << QStringLiteral("下载目录不存在") << false;
        QTest::newRow("folder removed") << drive + QStringLiteral("/Films") << QStringLiteral("下载目录不存在") << false;
        QTest::newRow("cannot be made") << blocked + QStringLiteral("/sub") << QStringLiteral("下载目录不存在") << false;
        QTest::newRow("default removed") << DownloadStore::defaultDownloadPath() << QString() << true;
    }
    void storedFolderGoneSince() {
        QFETCH(QString, stored);
        QFETCH(QString, issue);
        QFETCH(bool, made);
        QVERIFY(DownloadStore::defaultDownloadPath().startsWith(QDir::tempPath())); // the test's own HOME
        QDir(DownloadStore::defaultDownloadPath()).removeRecursively();
        test::putStorage(m_file);
        test::await(StorageStone::setDownloadPath(stored));
        stop();
        start();
        QCOMPARE(DownloadStore::to().downloadPath(), stored);
        QCOMPARE(DownloadStore::to().folderIssue(), issue);
        QCOMPARE(QFileInfo(stored).isDir(), made);
        QCOMPARE(StorageStone::downloadPath(), stored);
        if (made) return;
        // Downloads do not make it either.
        QVERIFY(CrossPlatformUpdater::defaultTargetFolder() != stored);
        const QString chosen = m_dir.filePath(QStringLiteral("chosen-%1").arg(m_serial));
        QSignalSpy flagged(&DownloadStore::to(), &DownloadStore::folderIssueChanged);
        QCOMPARE(test::await(DownloadStore::to().setFolder(chosen)), DownloadStore::Usable);
        QVERIFY(QFileInfo(chosen).isDir()); // a folder just chosen is made
        QCOMPARE(DownloadStore::to().folderIssue(), QString());
        QCOMPARE(flagged.count(), 1);
    }

    // The downloads page's picker: the outcome reaches the user as a toast.
    void pickedFolderIsToasted_data() {
        QTest::addColumn<QUrl>("picked");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a folder") << QUrl::fromLocalFile(m_dir.path()) << QStringLiteral("下载目录已更改") << true;
        QTest::newRow("not on this computer") << QUrl(QStringLiteral("https://a.test/dl")) << QStringLiteral("请选择本机上的文件夹") << false;
        QTest::newRow("cannot be made") << QUrl::fromLocalFile(QStringLiteral("/proc/velmoro")) << QStringLiteral("下载目录不存在且无法创建") << false;
    }
    void pickedFolderIsToasted() {
        QFETCH(QUrl, picked);
        QFETCH(QString, toast);
        QFETCH(bool, taken);
        start();
        const QString before = DownloadStore::to().downloadPath();
        DownloadStore::to().chooseFolder(picked);
        QTRY_COMPARE(Loading::instance().text(), toast);
        QCOMPARE(Loading::instance().kind(), taken ? int(Loading::Success) : int(Loading::Error));
        QCOMPARE(DownloadStore::to().downloadPath(), taken ? picked.toLocalFile() : before);
        Loading::dismiss();
    }
};

VELMORO_TEST_MAIN(TestAccountPrefs)
#include "tst_account_prefs.moc"
