// The account page, the settings tab and the downloads page built from their QML: what a
// viewer sees for each kind of user and what a click does.
#include "common/routers/app_navigator.h"
#include "common/services/localization_service.h"
#include "common/services/storage_service.h"
#include "common/stores/download_store.h"
#include "common/stores/invite_store.h"
#include "common/stores/user_config_store.h"
#include "common/stores/user_store.h"
#include "pages/account/account_controller.h"
#include "pages/history/history_controller.h"
#include "pages/invite/invite_controller.h"
#include "pages/setting/setting_controller.h"
#include "support/api_answers.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>

using namespace velmoro;
using namespace velmoro::test;

namespace {
// What the page asked for, shared with the controller's effects.
struct Asked {
    int logins = 0;
    int logouts = 0;
};

// Gives an empty string for a null item, so an item that was not found fails the comparison that
// follows instead of crashing the test.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

// Searches depth first for an exact match of the whole text. An item without a text property reads
// as an empty string, and a hidden match does not end the search: its children and the items after
// it are still looked at.
bool showsText(QQuickItem* root, const QString& text) {
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && shown(child)) return true;
        if (showsText(child, text)) return true;
    }
    return false;
}
// The shown item whose text is `text`.
QQuickItem* itemWithText(QQuickItem* root, const QString& text) {
    // An item is tested before its own children, so with several matches the first one in
    // childItems order wins. The result is null when nothing matches, which the caller has to
    // check before clicking.
    for (QQuickItem* child : root->childItems()) {
        if (child->property("text").toString() == text && shown(child)) return child;
        if (QQuickItem* found = itemWithText(child, text)) return found;
    }
    return nullptr;
}
} // namespace

// Each test first calls signedIn to fill the registry and then builds its page, because the page's
// controllers and stores have to exist by then. The page is a local of the test, so it is gone
// before cleanup empties the registry under it.
class TestAccountPages : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the storage files within the one temporary folder: the first session uses s1.ini,
    // the second s2.ini. What one test stores is therefore not loaded by the next.
    int m_serial = 0;
    // Replaced on every signedIn, so the counts start from zero in each test. The effects hold
    // their own shared pointer to it rather than reaching through this member.
    std::shared_ptr<Asked> m_asked;

    // The session as it starts with a stored token and user record: no request is made.
    void signedIn(const QString& userJson) {
        // Storage comes first because the localization, the token and the stores below work on it.
        // It is initialised before it enters the registry.
        auto storage = std::make_unique<StorageService>();
        storage->setFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_serial)));
        await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
        await(StorageStone::setToken(QStringLiteral("t")));
        // An empty string leaves the user record out altogether while the token is still stored;
        // userStillLoading depends on that state.
        if (!userJson.isEmpty()) await(StorageStone::setUserInfo(userJson));
        UserStore& users = Registry::put(std::make_unique<UserStore>(nullptr));
        // The token and the record have to be stored before this point, since the store starts its
        // session here; onReady is awaited so that the pages find a settled session.
        users.onInit();
        await(users.onReady());
        Registry::put(std::make_unique<UserConfigStore>()).loadConfig();
        Registry::put(std::make_unique<DownloadStore>(nullptr)).loadDownloadPath();
        Registry::put(std::make_unique<InviteStore>(nullptr));
        Registry::put(std::make_unique<InviteController>(nullptr));
        Registry::put(std::make_unique<HistoryController>(nullptr));
        SettingController& settings = Registry::put(std::make_unique<SettingController>(nullptr));
        // The switches change the local store only: the service is not part of this test.
        settings.setEffects({.updateAutoSkip = [](bool v) -> QCoro::Task<> {
                                 // The new config is a copy of the current one with a single value
                                 // changed, so the other switch keeps its setting.
                                 // phoneUserSettings checks exactly that.
                                 UserConfigStore::to().updateConfig(UserConfigStore::to().userConfig().withAutoSkip(v));
                                 co_return;
                             },
                             .updateAutoPlayNext = [](bool v) -> QCoro::Task<> {
                                 UserConfigStore::to().updateConfig(UserConfigStore::to().userConfig().withAutoPlayNext(v));
                                 co_return;
                             }});
        m_asked = std::make_shared<Asked>();
        AccountController& account = Registry::put(std::make_unique<AccountController>(nullptr));
        AccountController::Effects effects;
        effects.openLogin = [asked = m_asked] { ++asked->logins; };
        effects.logout = [asked = m_asked] { ++asked->logouts; };
        effects.reloadUserInfo = []() -> QCoro::Task<> { co_return; };
        // The footer text is fixed here and looked up again in deviceUserHeader, so the two
        // strings have to change together.
        effects.fetchFooter = []() -> QCoro::Task<ApiResult> {
            co_return answer(200, QJsonObject{{"copyright", "© Velmoro"}});
        };
        // The effects are replaced before onInit, so that whatever the controller asks for while
        // starting already reaches the fakes.
        account.setEffects(std::move(effects));
        account.onInit();
        await(account.onReady());
    }

private Q_SLOTS:
    // Runs after every test and every data row, also after a failed one, so no controller or store
    // is carried over into the next session.
    void cleanup() { Registry::clear(); }

    // A device user: name and UID, the bind link, "登录"; tabs other than history ask for login.
    void deviceUserHeader() {
        signedIn(QStringLiteral("{\"id\":\"12\",\"username\":\"amy\",\"mobile\":\"\"}"));
        ShownPage page("AccountPage", QSize(1280, 860));
        QVERIFY(page.item);
        // Retries until the name is there; the checks after it can then read the page directly.
        QTRY_VERIFY(shown(named(page.item.get(), QStringLiteral("accountName"))));
        QCOMPARE(textOf(named(page.item.get(), QStringLiteral("accountName"))), QStringLiteral("amy"));
        QCOMPARE(textOf(named(page.item.get(), QStringLiteral("accountUid"))), QStringLiteral("UID账号: 12"));
        QVERIFY(shown(named(page.item.get(), QStringLiteral("accountBind"))));
        QVERIFY(showsText(page.item.get(), QStringLiteral("登录")));
        QVERIFY(!shown(named(page.item.get(), QStringLiteral("accountQrTile"))));
        QVERIFY(showsText(page.item.get(), QStringLiteral("© Velmoro")));
        QVERIFY(shown(named(page.item.get(), QStringLiteral("historyPage"))));

        // The click counts as a request to log in and the current tab stays History, so the page
        // must refuse the change and not merely cover it with a login.
        page.click(named(page.item.get(), QStringLiteral("accountTab1")));
        QCOMPARE(m_asked->logins, 1);
        QCOMPARE(AccountController::to().currentTab(), AccountController::History);
        QVERIFY(shown(named(page.item.get(), QStringLiteral("historyPage"))));
        page.click(named(page.item.get(), QStringLiteral("accountSignButton")));
        // The tab click before has already counted one login, so the sign button brings the total
        // to two.
        QCOMPARE(m_asked->logins, 2);
        QCOMPARE(m_asked->logouts, 0);
        QVERIFY(page.clean());
    }

    // A device user whose record has not come yet: no half-filled "UID账号: " and no name.
    void userStillLoading() {
        // The token is stored without a user record, which leaves the store loading for as long as
        // the page is looked at.
        signedIn(QString());
        ShownPage page("AccountPage", QSize(1280, 860));
        QVERIFY(page.item);
        QVERIFY(UserStore::to().isUserLoading());
        QVERIFY(!shown(named(page.item.get(), QStringLiteral("accountName"))));
        QVERIFY(!shown(named(page.item.get(), QStringLiteral("accountUid"))));
        QVERIFY(!shown(named(page.item.get(), QStringLiteral("accountBind"))));
        QVERIFY(page.clean());
    }

    // A phone user: "登出" signs out; the settings tab opens and its switches work.
    void phoneUserSettings() {
        signedIn(QStringLiteral("{\"id\":\"9\",\"username\":\"bo\",\"mobile\":\"138\"}"));
        ShownPage page("AccountPage", QSize(1280, 860));
        QVERIFY(page.item);
        QTRY_VERIFY(showsText(page.item.get(), QStringLiteral("登出")));
        QVERIFY(!shown(named(page.item.get(), QStringLiteral("accountBind"))));

        page.click(named(page.item.get(), QStringLiteral("accountTab4")));
        // The same kind of tab click that asked a device user to log in must not do so for a phone
        // user.
        QCOMPARE(m_asked->logins, 0);
        QTRY_VERIFY(shown(named(page.item.get(), QStringLiteral("settingPage"))));
        QQuickItem* skipRow = named(page.item.get(), QStringLiteral("autoSkipRow"));
        // Both on for a new user; a click turns one off and its label follows.
        QVERIFY(showsText(skipRow, QStringLiteral("开启")));
        QQuickItem* skipSwitch = nullptr;
        // Finds the switch by its class name, which needs no private Qt Quick header. Only direct
        // children of the row are looked at, so wrapping the switch in another item would leave
        // skipSwitch null.
        for (QQuickItem* child : skipRow->childItems())
            if (child->inherits("QQuickSwitch")) skipSwitch = child;
        QVERIFY(skipSwitch);
        page.click(skipSwitch);
        // The toggle goes through a coroutine effect, so the store's value and the label bound to
        // it are waited for.
        QTRY_VERIFY(!UserConfigStore::to().autoSkip());
        QTRY_VERIFY(showsText(skipRow, QStringLiteral("关闭")));
        // The other switch is checked both in the store and on screen, as a mix-up of the two rows
        // could show in either.
        QVERIFY(UserConfigStore::to().autoPlayNext());
        QVERIFY(showsText(named(page.item.get(), QStringLiteral("autoPlayNextRow")), QStringLiteral("开启")));

        page.click(named(page.item.get(), QStringLiteral("accountSignButton")));
        QCOMPARE(m_asked->logouts, 1);
        QVERIFY(page.clean());
    }

    // The settings tab opens the downloads page.
    void settingsOpenDownloads() {
        signedIn(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}"));
        ShownPage page("SettingPage", QSize(1000, 600));
        QVERIFY(page.item);
        // The spy has to exist before the click, because it records only signals emitted after its
        // creation.
        QSignalSpy pushed(&AppNavigator::instance(), &AppNavigator::pushRequested);
        page.click(named(page.item.get(), QStringLiteral("openDownloads")));
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.first().first().toString(), QStringLiteral("/download"));
        QVERIFY(page.clean());
    }

    // The downloads page: the folder in use, its problem when it has one, the empty state, back.
    void downloadsPage() {
        signedIn(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}"));
        ShownPage page("DownloadPage", QSize(1000, 600));
        QVERIFY(page.item);
        // The new storage file holds no download path, so the store falls back to the Downloads
        // folder under the home directory.
        QCOMPARE(textOf(named(page.item.get(), QStringLiteral("downloadFolder"))), QDir::homePath() + QStringLiteral("/Downloads"));
        QVERIFY(!shown(named(page.item.get(), QStringLiteral("downloadFolderIssue"))));
        QVERIFY(showsText(page.item.get(), QStringLiteral("暂无下载记录")));
        QVERIFY(shown(named(page.item.get(), QStringLiteral("downloadFolderChange"))));

        // A stored folder that cannot be made again is named with its problem.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        // Opening for writing creates a regular file. A path below it, blocker/sub, can therefore
        // not be made as a folder, whatever the permissions are.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        await(StorageStone::setDownloadPath(blocker + QStringLiteral("/sub")));
        // Writing to the storage does not reach the store that is already running; loading again
        // makes it read the new path while the page is open.
        DownloadStore::to().loadDownloadPath();
        QTRY_VERIFY(shown(named(page.item.get(), QStringLiteral("downloadFolderIssue"))));
        QCOMPARE(textOf(named(page.item.get(), QStringLiteral("downloadFolderIssue"))),
                 QStringLiteral("下载目录不存在"));
        const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        DownloadStore::to().chooseFolder(QUrl::fromLocalFile(chosen));
        // Once the chosen path is displayed the problem must be gone as well, so the check after
        // this one does not wait.
        QTRY_COMPARE(textOf(named(page.item.get(), QStringLiteral("downloadFolder"))), chosen);
        QVERIFY(!shown(named(page.item.get(), QStringLiteral("downloadFolderIssue"))));

        QSignalSpy popped(&AppNavigator::instance(), &AppNavigator::popRequested);
        page.click(named(page.item.get(), QStringLiteral("downloadBack")));
        QCOMPARE(popped.count(), 1);
        QVERIFY(page.clean());
    }

    // A click anywhere on a history tile continues watching, except on its delete button, which
    // only deletes.
    void historyTileOpensTheVideo_data() {
        QTest::addColumn<QString>("target"); // the text clicked
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("deleted");
        // The texts are what the tile makes of the record below: the episode 第3集 gets a prefix,
        // and nowtime 125 is 2 * 60 + 5 seconds, shown as 02:05.
        QTest::newRow("title") << QStringLiteral("长安") << 1 << 0;
        QTest::newRow("episode") << QStringLiteral("看至第3集") << 1 << 0;
        QTest::newRow("position") << QStringLiteral("02:05") << 1 << 0;
        QTest::newRow("delete") << QStringLiteral("删除") << 0 << 1;
    }
    void historyTileOpensTheVideo() {
        QFETCH(QString, target);
        QFETCH(int, opened);
        QFETCH(int, deleted);
        signedIn(QStringLiteral("{\"id\":\"9\",\"mobile\":\"138\"}"));
        // The counters are shared with the effects, which stay in the controller until cleanup,
        // after this function's locals are gone.
        auto asked = std::make_shared<QList<QVariantMap>>();
        auto deletions = std::make_shared<int>(0);
        HistoryController::Effects effects;
        // The argument is ignored, so whichever page is asked for, the answer is this one record.
        effects.syncFromRemote = [](int) -> QCoro::Task<QList<History>> {
            co_return QList<History>{History::fromJson(QJsonObject{
                {"id", "7"}, {"vod_id", "42"}, {"vod_name", "长安"}, {"episode", "第3集"}, {"nowtime", "125"}})};
        };
        effects.deleteHistory = [deletions](QString, QString) -> QCoro::Task<> {
            ++*deletions;
            co_return;
        };
        effects.openVideo = [asked](QVariantMap args) { *asked << args; };
        effects.showSpinner = [] {};
        effects.hideSpinner = [] {};
        effects.successToast = [](QString) {};
        effects.errorToast = [](QString) {};
        // The effects have to be in place before refresh, which would otherwise ask through the
        // controller's own ones.
        HistoryController::to().setEffects(std::move(effects));
        HistoryController::to().refresh();
        ShownPage page("HistoryPage", QSize(1200, 800));
        QVERIFY(page.item);
        // The click is delivered through the window, so the window has to be exposed first; the
        // tile then appears when the refreshed list arrives.
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QTRY_VERIFY(showsText(page.item.get(), QStringLiteral("长安")));
        QQuickItem* clicked = itemWithText(page.item.get(), target);
        QVERIFY2(clicked, qPrintable(target));
        page.click(clicked);
        // Press and release are delivered at once: a tap has been seen or not by now.
        QTRY_COMPARE(*deletions, deleted);
        QCOMPARE(asked->size(), opened);
        // The video is opened by vod_id, 42, and not by the history record's own id, 7. The guard
        // keeps first() off an empty list in the delete row.
        if (opened) QCOMPARE(asked->first().value(QStringLiteral("id")).toString(), QStringLiteral("42"));
        QVERIFY(page.clean());
    }
};

VELMORO_TEST_MAIN(TestAccountPages)
#include "tst_account_pages.moc"
