/*
 * Tests the application's start-up and local storage, plus small helpers for window size, display
 * choice, focus and crash recording. The storage tests run a real StorageService on an INI file in
 * a temporary directory, with an in-memory credential store in place of the desktop's. Several of
 * them close one StorageService and open a second on the same path and credential map, so that
 * what they check comes from disk or from the credential store and not from memory. Registry,
 * Platform and CrashGuard are process-wide, so tests that change them put them back before the
 * next one runs.
 */
#include "common/apis/api_exception.h"
#include "common/apis/auth_interceptor.h"
#include "common/stores/user_store.h"
#include "common/services/storage_service.h"
#include "common/services/crash_reporter_service.h"
#include "crash_guard.h"
#include "common/utils/window_utils.h"
#include "global.h"
#include "platform/platform.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>
#include <QTimer>
#include <QQmlComponent>
#include <QQuickView>
#include <QCoro/QCoroTimer>

using namespace velmoro;

namespace {
// An in-memory credential store; `available` false behaves like a desktop without one,
// `refusing` like one that reads but fails every write and delete.
struct Keychain {
    // FakeSecretStore keeps pointers to both members, so one Keychain can serve several stores in
    // turn, and a test can flip `refusing` after the store has been handed over.
    QMap<QString, QString> values;
    bool refusing = false;
};

class FakeSecretStore : public SecretStore {
public:
    // Borrows the map without owning it, so the map must be alive whenever the store reads or
    // writes. `m_refusing` stays null here, which means that writes are not refused while the
    // store is available.
    explicit FakeSecretStore(bool available, QMap<QString, QString>* backing)
        : m_available(available)
        , m_backing(backing) {}
    FakeSecretStore(bool available, Keychain* keychain)
        : m_available(available)
        , m_backing(&keychain->values)
        , m_refusing(&keychain->refusing) {}
    QCoro::Task<std::optional<QString>> read(const QString& key) override {
        // No value means there is no credential store at all. An available store without the key
        // answers with a null string inside the optional, so the two cases stay distinct.
        if (!m_available) co_return std::nullopt;
        co_return m_backing->value(key);
    }
    QCoro::Task<bool> write(const QString& key, const QString& value) override {
        // A refused write leaves the earlier entry in the map. tokenLastWriteWins depends on this:
        // the outdated "old" is still there to be read at the next start.
        if (!m_available || refusing()) co_return false;
        m_backing->insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(const QString& key) override {
        if (!m_available || refusing()) co_return false;
        m_backing->remove(key);
        co_return true;
    }

private:
    // The null check covers stores built from a bare map. The flag is read through the pointer at
    // each call, so a change made by the test takes effect at the next write or remove.
    bool refusing() const { return m_refusing && *m_refusing; }
    bool m_available;
    QMap<QString, QString>* m_backing;
    const bool* m_refusing = nullptr;
};

// Quotes, a semicolon and CJK text: what INI escaping gets wrong first.
const QString kTrickyJson = QString::fromUtf8("[{\"vod_id\":1,\"title\":\"他说 \\\"好\\\"; a=b\"}]");

// Gives a null string when the file can't be opened, so a test can poll for content before the
// file exists and simply see no match.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}
} // namespace

class TestFoundation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the directories below `m_dir`, which all tests share, so that one test or data row
    // does not open the preferences of another.
    int m_serial = 0;

    // Opens a store on `path`, or on a new numbered directory when the path is empty. Passing the
    // same path and map again stands for an application restart; the earlier store must be
    // destroyed first so that its queued writes are on disk.
    std::unique_ptr<StorageService> openStorage(bool credentialStore, QMap<QString, QString>* backing,
                                                QString path = {}) {
        auto storage = std::make_unique<StorageService>();
        // The path and the credential store are set before init, because the values are read
        // synchronously right after it, including a token that exists only in the credential
        // store.
        storage->setFilePath(path.isEmpty() ? m_dir.filePath(QStringLiteral("s%1/prefs.ini").arg(++m_serial)) : path);
        storage->setSecretStore(std::make_unique<FakeSecretStore>(credentialStore, backing));
        test::await(storage->init());
        return storage;
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. Without it a registered
    // StorageService would stay, and the next put of one would throw as a duplicate.
    void cleanup() { Registry::clear(); }

    // Up to 1400 wide the display size is used as it is. Above that both sides become 80 percent,
    // capped at 1400 by 1080: 1920x1080 gives 1536x864 and so 1400x864, while 2560x1440 gives
    // 2048x1152 and so 1400x1080. Fractions are cut off: 1401 gives 1120.8 and so 1120.
    void windowSize_data() {
        QTest::addColumn<QSize>("display");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1280x800 is used whole") << QSize(1280, 800) << QSize(1280, 800);
        QTest::newRow("1400 wide is used whole, even when tall") << QSize(1400, 2000) << QSize(1400, 2000);
        QTest::newRow("1920x1080 caps the width") << QSize(1920, 1080) << QSize(1400, 864);
        QTest::newRow("2560x1440 caps both") << QSize(2560, 1440) << QSize(1400, 1080);
        QTest::newRow("1401 wide scales") << QSize(1401, 900) << QSize(1120, 720);
    }
    void windowSize() {
        QFETCH(QSize, display);
        QFETCH(QSize, expected);
        QCOMPARE(Global::windowSizeFor(display), expected);
    }

    // The two displays lie side by side: the first covers x 0 to 1919, the second starts at x
    // 1920. The expected number is the index in that list, and 0 is also the answer for a point on
    // neither display.
    void chooseDisplay_data() {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside the second") << QPoint(2000, 100) << 1;
        QTest::newRow("left edge belongs to the display") << QPoint(1920, 0) << 1;
        QTest::newRow("right edge is exclusive") << QPoint(1919, 1079) << 0;
        QTest::newRow("below every display gives the first") << QPoint(100, 5000) << 0;
        QTest::newRow("left of every display gives the first") << QPoint(-50, 10) << 0;
    }
    void chooseDisplay() {
        QFETCH(QPoint, position);
        QFETCH(int, expected);
        const QList<DisplayInfo> displays{{QPoint(0, 0), QSize(1920, 1080)}, {QPoint(1920, 0), QSize(2560, 1440)}};
        QCOMPARE(Global::chooseDisplay(position, displays), expected);
    }

    void registryRejectsDuplicatesAndKeepsOrder() {
        Registry::put(std::make_unique<StorageService>());
        QVERIFY(StorageService::isRegistered());
        // The rejected put must leave the first entry alone: the order checked next still holds
        // the name once.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, Registry::put(std::make_unique<StorageService>()));
        QCOMPARE(Registry::order(), QStringList{QStringLiteral("velmoro::StorageService")});
        Registry::clear();
        QVERIFY(!StorageService::isRegistered());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, StorageService::to());
    }

    // Start-up registers exactly the listed services, then the listed stores, in that order:
    // a class built but not listed, listed but not built, or put out of its place fails.
    void startupRegistersInOrder() {
        // Services are registered and awaited before the stores, which gives the order compared
        // below: the whole service list followed by the whole store list.
        test::await(Global::getPutServices());
        Global::getPut();
        QCOMPARE(Registry::order(), Global::serviceOrder() + Global::storeOrder());
        // The HTTP layer tells the session store of a rejected token.
        QCOMPARE(AuthInterceptor::session(), static_cast<ExpiringSession*>(&UserStore::to()));

        // Start-up connects the crash guard to the crash file (the guard knows no services).
        QFile::remove(CrashReporterService::to().filePath());
        // The crash file was removed just before, so the text found in it can come only from this
        // throw. It is read back without waiting, so the record has to be on disk when run
        // returns.
        CrashGuard::run([] { throw std::runtime_error("after start-up"); });
        QFile file(CrashReporterService::to().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("after start-up"));
        // The recorder installed at start-up is dropped here, before cleanup clears the registry
        // that holds the crash reporter.
        CrashGuard::setRecorder({});
    }

    // On a new file both first-time flags read true, a string key gives the caller's default, and
    // without a default it gives an empty string.
    void storageDefaults() {
        QMap<QString, QString> keychain;
        auto storage = openStorage(false, &keychain);
        QCOMPARE(storage->getBool(StorageKeys::isFirstOpen), true);
        QCOMPARE(storage->getBool(StorageKeys::isFirstTimePushEvent), true);
        QCOMPARE(storage->getString(StorageKeys::sensorEventQueue, QStringLiteral("[]")), QStringLiteral("[]"));
        for (const char* key : {StorageKeys::token, StorageKeys::userInfo, StorageKeys::videoHistory,
                                StorageKeys::locale, StorageKeys::adShowCounts}) {
            QCOMPARE(storage->getString(key), QString());
        }
    }

    void storageRoundTripsAcrossReopen() {
        QMap<QString, QString> keychain;
        const QString path = m_dir.filePath(QStringLiteral("roundtrip/prefs.ini"));
        {
            auto storage = openStorage(true, &keychain, path);
            const QString json = kTrickyJson;
            QVERIFY(test::await(storage->setString(StorageKeys::videoHistory, json)));
            // False is written because the default is true: reading false after the reopen shows
            // that the value was really stored.
            QVERIFY(test::await(storage->setBool(StorageKeys::isFirstOpen, false)));
            QVERIFY(test::await(storage->setString(StorageKeys::locale, QStringLiteral("zh_TW"))));
            QVERIFY(test::await(storage->remove(StorageKeys::locale)));
            QVERIFY(test::await(storage->remove(StorageKeys::resourceLink))); // absent: still fine
        }
        // The first store was destroyed at the end of the block above, so everything read here has
        // been through the file and its escaping.
        auto reopened = openStorage(true, &keychain, path);
        QCOMPARE(reopened->getString(StorageKeys::videoHistory),
                 kTrickyJson);
        QCOMPARE(reopened->getBool(StorageKeys::isFirstOpen), false);
        QCOMPARE(reopened->getString(StorageKeys::locale), QString());
        QVERIFY(!readFile(path).contains(QStringLiteral("resource_link")));
    }

    void storageWritesQueuedWithoutWaitingLandInOrder() {
        // Playback saves without waiting; reads see the change at once, and closing the store
        // (quitting the app) still puts every change on disk, the last one winning.
        QMap<QString, QString> keychain;
        const QString path = m_dir.filePath(QStringLiteral("queued/prefs.ini"));
        {
            auto storage = openStorage(true, &keychain, path);
            for (int i = 0; i < 50; ++i) {
                // The task object is destroyed at the end of each pass, when its write may still
                // be queued. The write must survive that, while the new value is already visible
                // to getString.
                QCoro::Task<bool> save = storage->setString(StorageKeys::videoHistory, QString::number(i));
                Q_UNUSED(save); // dropped: not waited for
                QCOMPARE(storage->getString(StorageKeys::videoHistory), QString::number(i));
            }
            QCoro::Task<bool> flag = storage->setBool(StorageKeys::isFirstOpen, false);
            Q_UNUSED(flag);
            // This key was never set in this file, so a queued remove of an absent key must not
            // disturb the writes around it.
            QCoro::Task<bool> gone = storage->remove(StorageKeys::locale);
            Q_UNUSED(gone);
        }
        auto reopened = openStorage(true, &keychain, path);
        // The loop queued "0" to "49" under one key. Any other number here would mean that writes
        // were lost or landed out of order.
        QCOMPARE(reopened->getString(StorageKeys::videoHistory), QStringLiteral("49"));
        QCOMPARE(reopened->getBool(StorageKeys::isFirstOpen), false);
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void storageOpensOnce() {
        QMap<QString, QString> keychain;
        auto storage = openStorage(false, &keychain);
        // openStorage has already run init, so this is the second call. The exception travels
        // through the task and is thrown again by await.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, test::await(storage->init()));
    }

    // Locks a killed run left beside the file. A torn one (killed between its creation and its
    // contents) would hold every write for QLockFile's 30 s; a whole one of a dead process is
    // QSettings' own business, unless the helper lock it takes to clear it is torn too.
    void leftLocksDoNotHoldWrites_data() {
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<QByteArray>("rmlock"); // null: none
        // Laid out as QLockFile writes it: process id, application name, host name. The host must
        // be this machine's, because QLockFile can check whether a process is alive only on its
        // own host.
        const QByteArray dead = "2147483000\nVelmoro_Media\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n";
        QTest::newRow("empty lock") << QByteArray("") << QByteArray();
        QTest::newRow("lock of a dead run") << dead << QByteArray();
        QTest::newRow("dead lock, empty rmlock") << dead << QByteArray("");
    }
    void leftLocksDoNotHoldWrites() {
        QFETCH(QByteArray, lock);
        QFETCH(QByteArray, rmlock);
        const QString path = m_dir.filePath(QStringLiteral("locks-%1/prefs.ini").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const auto put = [](const QString& file, const QByteArray& content) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        // The locks are in place before the store opens, as they would be at the first start after
        // a killed run.
        put(path + QStringLiteral(".lock"), lock);
        // A null array means no file, while an empty one means an empty file. Testing isEmpty
        // instead would drop the torn helper lock from the last row.
        if (!rmlock.isNull()) put(path + QStringLiteral(".lock.rmlock"), rmlock);
        QMap<QString, QString> keychain;
        auto storage = openStorage(true, &keychain, path);
        QCoro::Task<bool> save = storage->setString(StorageKeys::locale, QStringLiteral("zh_TW"));
        // Watched on disk rather than awaited: a held write would hang the test for 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(path).contains(QStringLiteral("zh_TW")), 10000);
        // The text is already in the file by now; this also checks that the save reported success.
        // A task can only be moved, hence the std::move.
        QVERIFY(test::await(std::move(save)));
    }

    void logoutKeepsAvatarAndLeavesEmptyStrings() {
        QMap<QString, QString> keychain;
        // StorageStone's static calls take no store, so the store is registered first; cleanup
        // removes it again.
        Registry::put(openStorage(false, &keychain));
        test::await(StorageStone::setToken(QStringLiteral("tok-123")));
        test::await(StorageStone::setUserInfo(QStringLiteral(R"({"id":"9"})")));
        test::await(StorageStone::setUserAvatar(QStringLiteral("assets/images/icon_avatar_2.png")));
        test::await(StorageService::to().setString(StorageKeys::videoHistory, QStringLiteral("[1]")));
        test::await(StorageStone::logout());
        QCOMPARE(StorageStone::token(), QString());
        QCOMPARE(StorageStone::userInfo(), QString());
        QCOMPARE(StorageStone::userAvatar(), QStringLiteral("assets/images/icon_avatar_2.png"));
        QCOMPARE(StorageService::to().getString(StorageKeys::videoHistory), QStringLiteral("[1]"));
        // Empty, not absent: the default of an absent key must not show through.
        QCOMPARE(StorageService::to().getString(StorageKeys::userInfo, QStringLiteral("absent")), QString());
    }

    void tokenStaysOutOfTheFileWithACredentialStore() {
        QMap<QString, QString> keychain;
        const QString path = m_dir.filePath(QStringLiteral("secret/prefs.ini"));
        {
            auto storage = openStorage(true, &keychain, path);
            QVERIFY(storage->secretStoreInUse());
            QVERIFY(test::await(storage->setString(StorageKeys::token, QStringLiteral("very-secret-token"))));
            QVERIFY(test::await(storage->setString(StorageKeys::userInfo, QStringLiteral("{}"))));
            QCOMPARE(storage->getString(StorageKeys::token), QStringLiteral("very-secret-token"));
        }
        // The file is read after the store has closed, so a token written late by the queue would
        // be seen too.
        QVERIFY(!readFile(path).contains(QStringLiteral("very-secret-token")));
        QCOMPARE(keychain.value(QStringLiteral("token")), QStringLiteral("very-secret-token"));
        auto reopened = openStorage(true, &keychain, path);
        QCOMPARE(reopened->getString(StorageKeys::token), QStringLiteral("very-secret-token"));
    }

    // The first run has no credential store, so the token lands in the INI file and the map stays
    // empty. The second run has one, and its init must move the token: the file and the map are
    // checked straight after it, with no further write to trigger the move.
    void tokenFallsBackToFileAndMovesToCredentialStoreLater() {
        QMap<QString, QString> keychain;
        const QString path = m_dir.filePath(QStringLiteral("fallback/prefs.ini"));
        {
            auto storage = openStorage(false, &keychain, path);
            QVERIFY(!storage->secretStoreInUse());
            QVERIFY(test::await(storage->setString(StorageKeys::token, QStringLiteral("file-token"))));
        }
        QVERIFY(readFile(path).contains(QStringLiteral("file-token")));
        auto migrated = openStorage(true, &keychain, path);
        QCOMPARE(migrated->getString(StorageKeys::token), QStringLiteral("file-token"));
        QVERIFY(!readFile(path).contains(QStringLiteral("file-token")));
        QCOMPARE(keychain.value(QStringLiteral("token")), QStringLiteral("file-token"));
    }

    // At rest the last completed token write wins, whichever place took it: a write the
    // credential store refused must not lose to the store's older entry at the next start.
    void tokenLastWriteWins_data() {
        // The credential store holds "old" before the first write of each row. With "!mid" then
        // "new", the refused "mid" is kept outside the store, then "new" is accepted; the restart
        // must give "new" and not the left-over "mid".
        QTest::addColumn<QStringList>("writes"); // "value", "" to sign out, "-" remove; "!" first: refused
        QTest::addColumn<bool>("storeAtRestart");
        QTest::addColumn<QString>("token");
        QTest::newRow("stored") << QStringList{"new"} << true << "new";
        QTest::newRow("refused sign-in kept") << QStringList{"!new"} << true << "new";
        QTest::newRow("refused sign-out kept") << QStringList{"!"} << true << "";
        QTest::newRow("refused remove kept") << QStringList{"!-"} << true << "";
        QTest::newRow("store back after a refusal") << QStringList{"!mid", "new"} << true << "new";
        QTest::newRow("sign-out after a refusal") << QStringList{"!mid", ""} << true << "";
        QTest::newRow("refused, no store at restart") << QStringList{"!new"} << false << "new";
    }
    // Applies the writes of a row to one store, closes it, then opens a second on the same file
    // and Keychain and compares the token that won. It builds its stores by hand because
    // openStorage takes only the map and could not pass on the refusals.
    void tokenLastWriteWins() {
        QFETCH(QStringList, writes);
        QFETCH(bool, storeAtRestart);
        QFETCH(QString, token);
        Keychain keychain;
        keychain.values.insert(QStringLiteral("token"), QStringLiteral("old"));
        const QString path = m_dir.filePath(QStringLiteral("last%1/prefs.ini").arg(++m_serial));
        {
            auto storage = std::make_unique<StorageService>();
            storage->setFilePath(path);
            storage->setSecretStore(std::make_unique<FakeSecretStore>(true, &keychain));
            test::await(storage->init());
            QCOMPARE(storage->getString(StorageKeys::token), QStringLiteral("old"));
            // Each write is copied, because the leading mark is cut off before the value is used.
            for (QString write : writes) {
                keychain.refusing = write.startsWith(QLatin1Char('!'));
                if (keychain.refusing) write.remove(0, 1);
                if (write == QLatin1String("-"))
                    test::await(storage->remove(StorageKeys::token));
                else
                    test::await(storage->setString(StorageKeys::token, write));
                // The running store shows the new value even when the credential store refused it;
                // the restart below checks that it was also kept.
                QCOMPARE(storage->getString(StorageKeys::token), write == QLatin1String("-") ? QString() : write);
            }
        }
        // The credential store accepts writes again, so the init below can move a token kept in
        // the file, or delete the old entry after a refused sign-out.
        keychain.refusing = false;
        auto storage = std::make_unique<StorageService>();
        storage->setFilePath(path);
        storage->setSecretStore(std::make_unique<FakeSecretStore>(storeAtRestart, &keychain));
        test::await(storage->init());
        QCOMPARE(storage->getString(StorageKeys::token), token);
        // Without a credential store at restart the token has to stay in the file and the map
        // still holds "old", so the checks below do not apply.
        if (!storeAtRestart) return;
        // Moved into the credential store; nothing of it stays in the file.
        QCOMPARE(keychain.values.value(QStringLiteral("token")), token);
        // value() gives an empty string for a missing key as well, so only contains shows that
        // signing out removed the entry and did not leave an empty one.
        QCOMPARE(keychain.values.contains(QStringLiteral("token")), !token.isEmpty());
        // Looks for the word "token" and not the value, so a key or note about the token left
        // behind in the file would fail too.
        QVERIFY(!readFile(path).contains(QStringLiteral("token")));
    }

    // Without a credential store the token is in this file, so group and others must not reach it.
    // The second write shows that the permissions survive a rewrite, and the folder is checked
    // because execute permission on it is what lets others enter.
    void preferencesAreOwnerOnly() {
        QMap<QString, QString> keychain;
        const QString path = m_dir.filePath(QStringLiteral("perm/sub/prefs.ini"));
        auto storage = openStorage(false, &keychain, path);
        QVERIFY(test::await(storage->setString(StorageKeys::token, QStringLiteral("t"))));
        QVERIFY(test::await(storage->setString(StorageKeys::locale, QStringLiteral("zh_CN"))));
        const auto filePerms = QFileInfo(path).permissions();
        QCOMPARE(filePerms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        const auto dirPerms = QFileInfo(QFileInfo(path).absolutePath()).permissions();
        QCOMPARE(dirPerms & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    void windowSizeLookUps() {
        // Starts from no installed view, whatever ran before; the width must then be 0 and not an
        // error.
        Platform::uninstall();
        QCOMPARE(test::await(WindowUtils::getScreenWidth()), 0.0);
        QQuickView view;
        view.resize(640, 360);
        Platform::install(&view);
        QCOMPARE(test::await(WindowUtils::getScreenWidth()), 640.0);
        QCOMPARE(test::await(WindowUtils::getScreenHeight()), 360.0);
        // The view is local to this test, so it is uninstalled before it is destroyed.
        Platform::uninstall();
    }

    void hideKeyboardTakesFocusFromTextFields() {
        QQuickView view;
        view.setSource(QUrl(QStringLiteral("data:text/plain,import QtQuick; Item { width: 200; height: 100; "
                                           "TextInput { objectName: 'field'; width: 100; height: 20 } }")));
        // The error list is empty when loading succeeds; value(0) then gives a default error where
        // at(0) would be out of range.
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* field = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("field"));
        QVERIFY(field);
        field->forceActiveFocus();
        // An item has active focus only once its window is active, which may come after the call,
        // so this is waited for. The loss of focus below is checked at once and must happen inside
        // hideKeyboard.
        QTRY_VERIFY(field->hasActiveFocus());
        WindowUtils::hideKeyboard(field);
        QVERIFY(!field->hasActiveFocus());
    }

    void crashHandlerRecordsOnlyWhatItShould() {
        QStringList recorded;
        CrashGuard::setRecorder({});
        // Before the crash reporter exists nothing is recorded, and nothing escapes.
        CrashGuard::run([] { throw std::runtime_error("early"); });
        CrashGuard::setRecorder([&](const QString& error, const QString&) { recorded << error; });
        CrashGuard::run([] { throw std::runtime_error("boom"); });
        // An ApiException is caught like the others but not recorded, which is why the list
        // expected below has no entry for it.
        CrashGuard::run([] { throw ApiException("请求失败"); });
        // The throw comes after a suspension, so it surfaces from the event loop when spawn has
        // already returned. The lambda captures nothing, so its coroutine does not depend on the
        // temporary closure still being alive when it resumes.
        CrashGuard::spawn([]() -> QCoro::Task<> {
            QTimer timer;
            timer.start(1);
            co_await timer;
            throw std::runtime_error("late");
        });
        QTRY_COMPARE(recorded, (QStringList{QStringLiteral("boom"), QStringLiteral("late")}));
        // The recorder holds a reference to the local list, so it must be gone before this
        // function returns.
        CrashGuard::setRecorder({});
    }
};

VELMORO_TEST_MAIN(TestFoundation)
#include "tst_foundation.moc"
