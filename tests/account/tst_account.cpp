// The account screens' rules: sign-in fields and requests, the account tabs, the history tab
// and the collections.
#include "common/models/collection.h"
#include "common/stores/collect_store.h"
#include "pages/account/account_controller.h"
#include "pages/auth/country_codes.h"
#include "pages/auth/login_controller.h"
#include "pages/collection/collection_controller.h"
#include "pages/history/history_controller.h"
#include "pages/language/language_controller.h"
#include "common/widgets/loading.h"
#include "support/api_answers.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QRegularExpressionValidator>
#include <QTimer>

using namespace velmoro;
using velmoro::test::answer;
using velmoro::test::later;

namespace {
// The sign-in's service and surroundings.
struct LoginService {
    QList<QStringList> generated; // number, code
    QList<QStringList> signedIn;  // number, code, passcode, new_key
    // Copied into the reply rather than moved out, so one setting serves repeated requests. A test
    // may change it after the fixture is built, because it is read when the request is answered.
    ApiResult generateAnswer = answer(200);
    ApiResult signInAnswer = answer(200, QJsonObject{{"token", "phone-1"}});
    QList<QJsonObject> handedToSession;
    QStringList toasts;
    // Up on show and down on hide: 0 after a request means the two were balanced, 1 a spinner left
    // standing, -1 a hide without a show.
    int spinner = 0;
    int closed = 0;

    // The lambdas hold a pointer to this service, so it must outlive the controller that gets
    // them. Arguments are taken by value because a coroutine may be suspended after its caller's
    // references are gone. Captures stay in the stored lambda, not in the coroutine, so effects
    // must not be replaced while a request is waiting.
    LoginController::Effects effects() {
        return {.generate = [this](QString number, QString code) -> QCoro::Task<ApiResult> {
                    // Recorded before the wait, so a request counts as sent even while its answer
                    // is still outstanding.
                    generated.append({number, code});
                    co_await later();
                    co_return ApiResult(generateAnswer);
                },
                .signIn = [this](QString number, QString code, QString passcode,
                                 QString newKey) -> QCoro::Task<ApiResult> {
                    signedIn.append({number, code, passcode, newKey});
                    co_await later();
                    co_return ApiResult(signInAnswer);
                },
                .deviceId = [] { return QStringLiteral("dev-9"); },
                .login = [this](QJsonObject data) { handedToSession << data; },
                .showSpinner = [this] { ++spinner; },
                .hideSpinner = [this] { --spinner; },
                .toast = [this](QString t) { toasts << t; },
                .successToast = [this](QString t, bool blocking) { toasts << (blocking ? "ok-blocking:" : "ok:") + t; },
                .errorToast = [this](QString t) { toasts << "error:" + t; },
                .closeDialog = [this] { ++closed; }};
    }
};

// A controller wired to its recording service, with a phone and code that pass the checks unless a
// test gives others.
struct LoginFixture {
    // Must stay above the controller: members are destroyed in reverse order, so the service is
    // still there while the controller goes away.
    LoginService service;
    LoginController login{nullptr};
    LoginFixture(const QString& phone = QStringLiteral("912345678"), const QString& code = QStringLiteral("123456")) {
        login.setEffects(service.effects());
        login.setPhoneNumber(phone);
        login.setCode(code);
    }
};

// A missing id stays missing, which is how the tests build records the service gave no id. The
// name is "v" plus the video id, so video "2" is called "v2".
History history(std::optional<QString> id, QString vodId) {
    History h;
    h.id = std::move(id);
    h.vodId = std::move(vodId);
    // Reads the member, not the parameter, which was moved from two lines above.
    h.vodName = QStringLiteral("v") + h.vodId.value();
    return h;
}

// The first number is the record's own id, the second the video's. They differ on purpose in the
// tests, so mixing them up shows. Either can be missing.
CollectionList collected(std::optional<qint64> id, std::optional<qint64> vodId) {
    CollectionList c;
    c.id = id;
    c.vodId = vodId;
    c.vodName = QStringLiteral("name");
    return c;
}

// Wraps records the way the service answers a list request, with total as the number of records in
// it.
QJsonObject page(const QList<CollectionList>& list) {
    QJsonArray items;
    for (const CollectionList& c : list) items.append(c.toJson());
    return QJsonObject{{"total", items.size()}, {"list", items}};
}

// The collection service: lists by kind, what was added and deleted.
struct CollectService {
    // Keyed by the kind's number. A kind without an entry is answered with an empty list and not
    // with an error, because value() returns a default for a missing key.
    QHash<int, QList<CollectionList>> lists;
    // Kinds in the order they were asked for. Tests clear it after the first sync, so that what is
    // left comes from the change under test.
    QList<int> fetched;
    // Video id and type. The type is kept as a JSON value so that a null can be told from a text.
    QList<std::pair<int, QJsonValue>> added;
    QStringList deleted;
    // Answers both adding and removing. It is separate from fetchCode so that a change can succeed
    // while the reload after it fails.
    ApiResult changeAnswer = answer(200);
    int fetchCode = 200;
    // Read through the lambda at each call, so a test can turn the user into a device user after
    // the store was filled.
    bool isUser = true;
    QStringList toasts;
    int spinner = 0;

    CollectStore::Effects effects() {
        return {.fetch = [this](int tId) -> QCoro::Task<ApiResult> {
                    fetched << tId;
                    co_await later();
                    // List and code are looked up after the wait, so the answer shows the service
                    // as it is then, not as it was when asked.
                    co_return answer(fetchCode, page(lists.value(tId)));
                },
                .add = [this](int vodId, QJsonValue type) -> QCoro::Task<ApiResult> {
                    added.append({vodId, type});
                    co_await later();
                    co_return ApiResult(changeAnswer);
                },
                .remove = [this](QString id) -> QCoro::Task<ApiResult> {
                    deleted << id;
                    co_await later();
                    co_return ApiResult(changeAnswer);
                },
                .isUser = [this] { return isUser; },
                .showSpinner = [this] { ++spinner; },
                .hideSpinner = [this] { --spinner; },
                .successToast = [this](QString t) { toasts << "ok:" + t; },
                .errorToast = [this](QString t) { toasts << "error:" + t; }};
    }
};
} // namespace

// Qt Test runs a function once for each row of the function with the same name and "_data". The
// type in QFETCH must be the one given to addColumn, and a row must fill the columns in their
// order.
class TestAccount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and each data row. collectionCards puts its store in the
    // registry, which would otherwise carry over into the next test. That test's controller is a
    // local and is already gone by then.
    void cleanup() { Registry::clear(); }

    // ---- sign-in ----

    // What each field takes while typing: digits only, 11 and 6 at most.
    void fieldsTakeDigitsOnly_data() {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("phone digits") << true << "13800138000" << true;
        QTest::newRow("phone 12th digit") << true << "138001380001" << false;
        QTest::newRow("phone letter") << true << "138a" << false;
        QTest::newRow("phone plus") << true << "+8613" << false;
        QTest::newRow("code 6") << false << "123456" << true;
        QTest::newRow("code 7th digit") << false << "1234567" << false;
        QTest::newRow("code letter") << false << "12b" << false;
    }
    void fieldsTakeDigitsOnly() {
        QFETCH(bool, phone);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The validator matches the whole text, so a 12th digit cannot pass on the strength of the
        // first 11. Intermediate and Invalid both count as not accepted here.
        QRegularExpressionValidator field(phone ? LoginController::phoneInputPattern() : LoginController::codeInputPattern());
        int pos = 0;
        QCOMPARE(field.validate(typed, pos) == QValidator::Acceptable, accepted);
    }

    // The bounds are 9 and 16 characters, and signs count: "+(852)1234-56789" has 12 digits but 16
    // characters. This check is wider than the input field, which takes digits alone and stops at
    // 11.
    void phoneValidity_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        QTest::newRow("8 digits") << "12345678" << false;
        QTest::newRow("9 digits") << "123456789" << true;
        QTest::newRow("11 digits") << "13800138000" << true;
        QTest::newRow("16 with code") << "+(852)1234-56789" << true;
        QTest::newRow("17 characters") << "12345678901234567" << false;
        // Nine characters, so it is the letters and not the length that refuse it.
        QTest::newRow("letters") << "1234abcd9" << false;
        QTest::newRow("empty") << "" << false;
    }
    void phoneValidity() {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QCOMPARE(LoginController::isValidPhone(phone), valid);
    }

    // An 8-digit phone: the red note, no login, and the code button only toasts.
    void shortPhoneIsRefused() {
        // The fixture's code is filled in, so the phone alone is what keeps the login disabled.
        LoginFixture f(QStringLiteral("12345678"));
        QVERIFY(f.login.phoneNoteShown());
        QVERIFY(!f.login.isLoginEnabled());
        test::await(f.login.onGetCode());
        QCOMPARE(f.service.toasts, QStringList{"请输入正确的手机号"});
        QVERIFY(f.service.generated.isEmpty());

        // An empty field is not marked as wrong, but asking for a code still gets a toast, with a
        // different text from the one for a bad number.
        LoginFixture empty(QString{});
        QVERIFY(!empty.login.phoneNoteShown());
        test::await(empty.login.onGetCode());
        QCOMPARE(empty.service.toasts, QStringList{"请输入手机号"});
    }

    void loginNeedsAValidPhoneAndACode() {
        LoginFixture f(QStringLiteral("912345678"), QString{});
        QVERIFY(!f.login.isLoginEnabled());
        // One digit is enough to enable the login: the button looks for a code, not for a complete
        // one.
        f.login.setCode(QStringLiteral("1"));
        QVERIFY(f.login.isLoginEnabled());
    }

    // 59s after a send, one second less each tick, then ready again; clicks in between send nothing.
    void resendCountdown() {
        // The ticks are made by hand, so the minute passes without waiting for the real timer.
        LoginFixture f;
        test::await(f.login.onGetCode());
        QCOMPARE(f.service.generated.size(), 1);
        QCOMPARE(f.service.toasts, QStringList{"ok:验证码发送成功"});
        QCOMPARE(f.service.spinner, 0);
        QCOMPARE(f.login.codeButtonText(), QStringLiteral("59s"));
        QVERIFY(f.login.timerRunning());
        // The send shows 59, and 58 ticks bring it to 1. The tick after that ends the countdown
        // instead of showing 0s.
        for (int i = 0; i < 58; ++i) f.login.tick();
        QCOMPARE(f.login.codeButtonText(), QStringLiteral("1s"));
        // Still counting at 1s, so this click must not reach the service and the number of sends
        // stays at 1.
        test::await(f.login.onGetCode());
        QCOMPARE(f.service.generated.size(), 1);
        f.login.tick();
        QCOMPARE(f.login.codeButtonText(), QStringLiteral("获取验证码"));
        QVERIFY(!f.login.timerRunning());
        // The count goes back to 59 for the next round. The same 59 showed as "59s" while the
        // timer ran, so the button's text depends on the timer as well as the number.
        QCOMPARE(f.login.codeCountdown(), 59);
        test::await(f.login.onGetCode());
        QCOMPARE(f.service.generated.size(), 2);
    }

    void failedSendLeavesTheButtonReady_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("toast");
        // With no answer, code -1, the fixed text is shown even though the reply carries "too
        // often". A refusal from the service, code 500, shows the service's own message.
        QTest::newRow("no answer") << -1 << "error:短信验证码发送失败，请稍后重试";
        QTest::newRow("refused") << 500 << "error:too often";
    }
    void failedSendLeavesTheButtonReady() {
        QFETCH(int, code);
        QFETCH(QString, toast);
        LoginFixture f;
        f.service.generateAnswer = answer(code, QJsonValue::Null, QStringLiteral("too often"));
        test::await(f.login.onGetCode());
        QCOMPARE(f.service.toasts, QStringList{toast});
        // The countdown starts on success alone. If it started with the click, a failed send would
        // block the next try for 59 seconds.
        QVERIFY(!f.login.timerRunning());
        QCOMPARE(f.login.codeButtonText(), QStringLiteral("获取验证码"));
    }

    // The chosen country's calling code goes with both requests.
    void chosenCountryCodeInBothRequests() {
        LoginFixture f;
        QCOMPARE(f.login.countryCode(), QStringLiteral("+86"));
        // The region is chosen before either request, and the phone number itself stays as typed:
        // the calling code travels as a separate field.
        f.login.selectCountry(QStringLiteral("HK"));
        QCOMPARE(f.login.countryCode(), QStringLiteral("+852"));
        test::await(f.login.onGetCode());
        test::await(f.login.onLogin());
        // value(0) gives an empty list if nothing was sent, so the comparison fails in the normal
        // way where at(0) would stop the whole run.
        QCOMPARE(f.service.generated.value(0), (QStringList{"912345678", "+852"}));
        // The last entry is the device's id, which the controller fetches through the deviceId
        // effect and sends along as the new key.
        QCOMPARE(f.service.signedIn.value(0), (QStringList{"912345678", "+852", "123456", "dev-9"}));
    }

    // The order matters as well as the content: CN and TW lead the list. The search takes a name
    // or a calling code with its plus sign.
    void countryList() {
        const QList<Country> all = CountryCodes::all();
        QVERIFY(all.size() > 200);
        QCOMPARE(all.at(0).region, QStringLiteral("CN"));
        QCOMPARE(all.at(0).callingCode, QStringLiteral("+86"));
        QCOMPARE(all.at(0).name, QStringLiteral("中国"));
        QCOMPARE(all.at(1).region, QStringLiteral("TW"));
        QCOMPARE(all.at(1).callingCode, QStringLiteral("+886"));
        const QList<Country> found = CountryCodes::search(QStringLiteral("香港"));
        QVERIFY(!found.isEmpty());
        QCOMPARE(found.at(0).callingCode, QStringLiteral("+852"));
        QCOMPARE(CountryCodes::search(QStringLiteral("+852")).value(0).region, QStringLiteral("HK"));
    }

    void successfulLoginHandsOverAndCloses() {
        LoginFixture f;
        test::await(f.login.onLogin());
        // The session gets the answer's data object as it came, not just the token.
        QCOMPARE(f.service.handedToSession, (QList<QJsonObject>{QJsonObject{{"token", "phone-1"}}}));
        QCOMPARE(f.service.toasts, QStringList{"ok-blocking:登录成功"});
        QCOMPARE(f.service.spinner, 0);
        QCOMPARE(f.service.closed, 0); // a second later
        // The close comes from a timer, so this keeps the event loop running until it has
        // happened. The fixture must live until then, since the timer's effect writes into its
        // service.
        QTRY_COMPARE(f.service.closed, 1);
    }

    // A refused sign-in, no answer, or an answer without a token: the dialog stays with what
    // was typed and the session is not touched.
    void failedLoginKeepsTheDialog_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("toast");
        // The same message is attached to the reply in each row, but this is the one row where it
        // may be shown. The others get the fixed text, as a missing or unusable token is not
        // something the service explained.
        QTest::newRow("refused") << 400 << QJsonValue() << "error:验证码错误";
        QTest::newRow("no answer") << -1 << QJsonValue() << "error:登录失败，请稍后重试";
        QTest::newRow("no token") << 200 << QJsonValue(QJsonObject{{"uid", 3}}) << "error:登录失败，请稍后重试";
        // A number is not converted to text: a token of 12 counts as no token.
        QTest::newRow("token not text") << 200 << QJsonValue(QJsonObject{{"token", 12}}) << "error:登录失败，请稍后重试";
        QTest::newRow("empty token") << 200 << QJsonValue(QJsonObject{{"token", ""}}) << "error:登录失败，请稍后重试";
    }
    void failedLoginKeepsTheDialog() {
        QFETCH(int, code);
        QFETCH(QJsonValue, data);
        QFETCH(QString, toast);
        LoginFixture f;
        f.service.signInAnswer = answer(code, data, QStringLiteral("验证码错误"));
        test::await(f.login.onLogin());
        QCOMPARE(f.service.toasts, QStringList{toast});
        QVERIFY(f.service.handedToSession.isEmpty());
        QCOMPARE(f.service.spinner, 0);
        QTest::qWait(0);
        QCOMPARE(f.service.closed, 0);
        // What was typed survives the failure, so the user can correct the code without entering
        // the phone again.
        QCOMPARE(f.login.phoneNumber(), QStringLiteral("912345678"));
        QCOMPARE(f.login.code(), QStringLiteral("123456"));
    }

    // ---- account tabs ----

    void accountTabs_data() {
        QTest::addColumn<bool>("isUser");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("logins");
        using A = AccountController;
        // History is the one tab here that a device user can open. Another choice leaves history
        // showing and opens the login once, while a phone user goes straight to the tab.
        QTest::newRow("device, history") << false << int(A::History) << int(A::History) << 0;
        QTest::newRow("device, collections") << false << int(A::Collection) << int(A::History) << 1;
        QTest::newRow("device, movie seek") << false << int(A::MovieSeek) << int(A::History) << 1;
        QTest::newRow("device, settings") << false << int(A::Settings) << int(A::History) << 1;
        QTest::newRow("phone, collections") << true << int(A::Collection) << int(A::Collection) << 0;
        QTest::newRow("phone, messages") << true << int(A::Message) << int(A::Message) << 0;
    }
    void accountTabs() {
        QFETCH(bool, isUser);
        QFETCH(int, tab);
        QFETCH(int, shown);
        QFETCH(int, logins);
        AccountController account(nullptr);
        int loginsOpened = 0;
        // effects() gives access to the controller's own set, so one effect can be replaced
        // without filling in the rest.
        account.effects().isUser = [isUser] { return isUser; };
        account.effects().openLogin = [&] { ++loginsOpened; };
        account.selectTab(tab);
        QCOMPARE(account.currentTabValue(), shown);
        QCOMPARE(loginsOpened, logins);
    }

    // Choosing a tab again refreshes only when forced (opening the page); the page opens on
    // the tab it is given, history without one.
    void tabsChosenAgain() {
        AccountController account(nullptr);
        QStringList refreshed;
        account.effects().isUser = [] { return true; };
        account.effects().refreshHistory = [&] { refreshed << "history"; };
        account.effects().resetMovieSeek = [&] { refreshed << "seek"; };
        account.effects().reloadMessages = [&] { refreshed << "messages"; };
        // A coroutine with nothing to do, finished as soon as it is called.
        account.effects().reloadUserInfo = []() -> QCoro::Task<> { co_return; };
        account.selectTab(AccountController::Message);
        account.selectTab(AccountController::Message);
        QCOMPARE(refreshed, QStringList{"messages"});
        // The tab is already messages, yet opening the page refreshes it, which the plain second
        // choice above did not.
        test::await(account.init(QVariantMap{{"tab", "message"}}));
        QCOMPARE(refreshed, (QStringList{"messages", "messages"}));
        test::await(account.init(QVariantMap{{"tab", "movieSeek"}}));
        QCOMPARE(account.currentTab(), AccountController::MovieSeek);
        test::await(account.init(QVariant()));
        QCOMPARE(account.currentTab(), AccountController::History);
        // One entry each from the first choice and the three page openings: messages, messages,
        // seek, history. The repeated choice adds none.
        QCOMPARE(refreshed, (QStringList{"messages", "messages", "seek", "history"}));
    }

    // An answer without the text and a refused request both leave the footer empty, so the page
    // never shows an error in its place.
    void footer_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("copyright") << 200 << QJsonValue(QJsonObject{{"copyright", "© Velmoro"}}) << "© Velmoro";
        QTest::newRow("no copyright") << 200 << QJsonValue(QJsonObject{}) << "";
        QTest::newRow("refused") << 500 << QJsonValue() << "";
    }
    void footer() {
        QFETCH(int, code);
        QFETCH(QJsonValue, data);
        QFETCH(QString, text);
        AccountController account(nullptr);
        account.effects().fetchFooter = [code, data]() -> QCoro::Task<ApiResult> { co_return answer(code, data); };
        test::await(account.onReady());
        QCOMPARE(account.footerText(), text);
    }

    // ---- language ----

    void languageAppliesOnlyOnConfirm() {
        LanguageController language(nullptr);
        // Stands in for the application's language. The applyLocale effect here records the locale
        // and changes nothing, so the test moves this by hand before opening the dialog again.
        LanguageType current = LanguageType::zh;
        QStringList applied;
        int closed = 0;
        language.setEffects({.currentLanguage = [&] { return current; },
                             .applyLocale = [&](QString locale) { applied << locale; },
                             .closeDialog = [&] { ++closed; }});
        language.open();
        language.select(int(LanguageType::tw));
        language.close();
        QVERIFY(applied.isEmpty());
        // Closing drops the choice: the controller is back at the current language, not at the one
        // selected.
        QCOMPARE(language.language(), LanguageType::zh);
        language.open();
        language.select(int(LanguageType::tw));
        language.confirm();
        QCOMPARE(applied, QStringList{"zh_TW"});
        current = LanguageType::tw;
        language.open();
        language.select(int(LanguageType::zh));
        language.confirm();
        QCOMPARE(applied, (QStringList{"zh_TW", "zh_CN"}));
        // One plain close and two confirms: confirming closes the dialog too.
        QCOMPARE(closed, 3);
    }

    // ---- history tab ----

    void historyColumns_data() {
        // The rows agree with width / 180 rounded up: 900 gives 5, 1700 gives 9.4 and so 10. A
        // window narrower than a tile still gets one column, since a grid of zero columns could
        // show nothing.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("900") << 900.0 << 5;
        QTest::newRow("180") << 180.0 << 1;
        QTest::newRow("narrower than a tile") << 100.0 << 1;
        QTest::newRow("1700") << 1700.0 << 10;
    }
    void historyColumns() {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(HistoryController::columns(width), columns);
    }

    // Deleting sends the record's id ("" without one) and, once done, removes every shown
    // record with the same id; a refusal shows the service's message and keeps them.
    void deleteHistory_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("refused") << true;
    }
    void deleteHistory() {
        QFETCH(bool, refused);
        HistoryController controller(nullptr);
        QList<QStringList> deletions;
        QStringList toasts;
        int spinner = 0;
        // The first and third records both lack an id, so they count as having the same one.
        // Deleting the first must take the third with it and leave the record with id "7".
        const QList<History> shown{history(std::nullopt, "1"), history(QStringLiteral("7"), "2"),
                                   history(std::nullopt, "3")};
        controller.setEffects(
            {.syncFromRemote = [&](int limit) -> QCoro::Task<QList<History>> {
                 // Another limit gets an empty list, so the count of 3 further down also proves
                 // that the tab asks for 20.
                 if (limit != 20) co_return QList<History>();
                 co_return QList<History>(shown);
             },
             .deleteHistory = [&](QString id, QString vodId) -> QCoro::Task<> {
                 deletions.append({id, vodId});
                 co_await later();
                 // Thrown after the wait, so the exception reaches the controller through its
                 // co_await, as a failed request would.
                 if (refused) throw std::runtime_error("busy");
             },
             .openVideo = {},
             .showSpinner = [&] { ++spinner; },
             .hideSpinner = [&] { --spinner; },
             .successToast = [&](QString t) { toasts << "ok:" + t; },
             .errorToast = [&](QString t) { toasts << "error:" + t; }});
        test::await(controller.onRefresh());
        QCOMPARE(controller.historiesModel()->count(), 3);
        test::await(controller.onDeleteHistory(shown.at(0)));
        QCOMPARE(deletions, (QList<QStringList>{{"", "1"}}));
        // Checked for both rows: the spinner must also go away when the deletion throws.
        QCOMPARE(spinner, 0);
        if (refused) {
            // The service threw just "busy"; the "Exception: " in front is added on the
            // controller's side and is part of the expected text.
            QCOMPARE(toasts, QStringList{"error:Exception: busy"});
            QCOMPARE(controller.items(), shown);
        } else {
            QCOMPARE(toasts, QStringList{"ok:删除成功"});
            QCOMPARE(controller.items(), QList<History>{shown.at(1)});
            QCOMPARE(controller.historiesModel()->rows().value(0).vodName, QStringLiteral("v2"));
        }
    }

    void historyTileTexts() {
        HistoryController controller(nullptr);
        History h = history(QStringLiteral("1"), "5");
        // Seconds kept as text: 125 is 2 * 60 + 5 and shows as "02:05". A record without a time
        // shows an empty text, not "00:00".
        h.nowtime = QStringLiteral("125");
        h.episode = QStringLiteral("第3集");
        History noTime = history(QStringLiteral("2"), "6");
        QVariantMap opened;
        controller.setEffects({.syncFromRemote = [&](int) -> QCoro::Task<QList<History>> {
                                   co_return QList<History>{h, noTime};
                               },
                               .deleteHistory = {},
                               .openVideo = [&](QVariantMap args) { opened = args; },
                               .showSpinner = {},
                               .hideSpinner = {},
                               .successToast = {},
                               .errorToast = {}});
        test::await(controller.onRefresh());
        QCOMPARE(controller.historiesModel()->rows().at(0).nowTime, QStringLiteral("02:05"));
        QCOMPARE(controller.historiesModel()->rows().at(0).episode, QStringLiteral("第3集"));
        QCOMPARE(controller.historiesModel()->rows().at(1).nowTime, QString());
        // Continue watching: the record goes along, so the player starts at its episode.
        controller.onSelectHistory(0);
        // This is the video's id, "5", not the record's id, "1".
        QCOMPARE(opened.value("id").toString(), QStringLiteral("5"));
        QCOMPARE(opened.value("entrance").toString(), QStringLiteral("观看历史"));
        QCOMPARE(opened.value("history").value<History>(), h);
    }

    // ---- collections ----

    void collectionRecords() {
        // The keys are the service's, spelled exactly as here, vod_scroe and vod_continu included.
        // Correcting one in the model would break both reading and writing.
        const QJsonObject json{{"id", 3},          {"vod_id", 10},      {"addtime", 1700000000}, {"vod_pic", "p"},
                               {"vod_name", "n"},   {"vod_total", 12},   {"vod_scroe", "8.1"},   {"vod_continu", 1},
                               {"d_type", 2},       {"new_continue", "更新至5集"}, {"t_id", 64}, {"is_end", false}};
        const CollectionList record = CollectionList::fromJson(json);
        QCOMPARE(record.toJson(), json);
        // Twelve keys in and twelve out. A field added to the model changes this number and the
        // sample above together.
        QCOMPARE(record.toJson().keys().size(), 12);
        QCOMPARE(CollectionList::fromJson(record.toJson()), record);
        const Collection page = Collection::fromJson(QJsonObject{{"total", 1}, {"list", QJsonArray{json}}});
        QCOMPARE(page.list, QList<CollectionList>{record});
        // A missing list is read as an empty one, while a field of the wrong type, such as "10"
        // for a number, throws.
        QVERIFY(Collection::fromJson({}).list.isEmpty());
        QVERIFY(page.toString().startsWith("Collection(total: 1,totalPage: null,list: [CollectionList("));
        QVERIFY_THROWS_EXCEPTION(DecodeError, CollectionList::fromJson(QJsonObject{{"vod_id", "10"}}));
    }

    // The numbers have a gap, 4 and then 64, so code must go through all() and not count from 1 to
    // the number of kinds. A number in the gap, like 5, is no kind.
    void collectTypes() {
        QList<int> numbers;
        for (CollectType t : CollectTypes::all()) numbers << int(t);
        QCOMPARE(numbers, (QList<int>{1, 2, 3, 4, 64}));
        QCOMPARE(CollectTypes::fromText("64"), std::optional<CollectType>(CollectType::playlet));
        QVERIFY(!CollectTypes::fromText("5"));
    }

    void syncFillsEveryKind() {
        CollectService service;
        service.lists[1] = {collected(1, 10)};
        service.lists[64] = {collected(2, 20), collected(3, 30)};
        CollectStore store(nullptr);
        store.setEffects(service.effects());
        test::await(store.syncFromRemote());
        // One request per kind, also for the three the service has nothing for. The lists hold 1 +
        // 2 = 3 records.
        QCOMPARE(service.fetched.size(), 5);
        QCOMPARE(store.allCollections().size(), 3);
        QVERIFY(store.isCollected("20"));
        // Lookup goes by video id: "20" is the video, and "2" is the id of its record.
        QVERIFY(!store.isCollected("2"));
        store.reset();
        QVERIFY(store.allCollections().isEmpty());
        QVERIFY(store.collections(CollectType::playlet).isEmpty());
    }

    // The kind is reloaded after a change only when the type text names one of the kinds.
    void addReloadsTheNamedKind_data() {
        QTest::addColumn<QVariant>("type"); // invalid: null
        QTest::addColumn<QList<int>>("reloaded");
        QTest::newRow("short drama") << QVariant("64") << QList<int>{64};
        QTest::newRow("movie") << QVariant("1") << QList<int>{1};
        QTest::newRow("not a kind") << QVariant("5") << QList<int>{};
        QTest::newRow("null") << QVariant() << QList<int>{};
    }
    void addReloadsTheNamedKind() {
        QFETCH(QVariant, type);
        QFETCH(QList<int>, reloaded);
        CollectService service;
        CollectStore store(nullptr);
        store.setEffects(service.effects());
        // An invalid variant becomes a missing type, which goes to the service as JSON null and
        // not as an empty text.
        const std::optional<QString> kind = type.isValid() ? std::optional<QString>(type.toString()) : std::nullopt;
        QVERIFY(test::await(store.addCollect(kind, 77)));
        QCOMPARE(service.added.size(), 1);
        QCOMPARE(service.added.at(0).first, 77);
        QCOMPARE(service.added.at(0).second, kind ? QJsonValue(*kind) : QJsonValue(QJsonValue::Null));
        // Type "5" is still sent to the service and reported as added; there is just no list of
        // that kind to load again.
        QCOMPARE(service.fetched, reloaded);
        QCOMPARE(service.toasts, QStringList{"ok:已添加收藏"});
        QCOMPARE(service.spinner, 0);
    }

    void removeFindsTheRecord() {
        CollectService service;
        service.lists[2] = {collected(5, 50), collected(std::nullopt, 60)};
        CollectStore store(nullptr);
        store.setEffects(service.effects());
        test::await(store.syncFromRemote());
        service.fetched.clear();
        // Both refusals are decided from the store's own list, before the service is asked.
        // Without a record id there is nothing to send, because removal goes by record and not by
        // video.
        QVERIFY(!test::await(store.removeCollect("2", 99))); // not collected
        QVERIFY(!test::await(store.removeCollect("2", 60))); // no record id
        QVERIFY(service.deleted.isEmpty());
        // Changed before the removal, as the service would have it afterwards. The store shows
        // video 50 gone because the reload brings this list.
        service.lists[2] = {collected(std::nullopt, 60)};
        QVERIFY(test::await(store.removeCollect("2", 50)));
        QCOMPARE(service.deleted, QStringList{"5"});
        QCOMPARE(service.fetched, QList<int>{2});
        QVERIFY(!store.isCollected("50"));
    }

    void refusedChangeKeepsTheLists() {
        CollectService service;
        service.lists[1] = {collected(5, 50)};
        CollectStore store(nullptr);
        store.setEffects(service.effects());
        test::await(store.syncFromRemote());
        service.fetched.clear();
        service.changeAnswer = answer(500, QJsonValue::Null, QStringLiteral("no"));
        QVERIFY(!test::await(store.removeCollect("1", 50)));
        QVERIFY(!test::await(store.addCollect("1", 51)));
        QCOMPARE(service.toasts, (QStringList{"error:no", "error:no"}));
        // After a refusal nothing has changed at the service, so no reload is made and the old
        // list stays valid.
        QVERIFY(service.fetched.isEmpty());
        QVERIFY(store.isCollected("50"));
    }

    // A reload that fails after a change, or a failed sync, keeps what each kind showed: the
    // kind does not turn empty and the player does not show the video as not collected.
    void failedFetchKeepsTheList_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("add, then the reload fails") << "add";
        QTest::newRow("the whole sync fails") << "sync";
    }
    void failedFetchKeepsTheList() {
        QFETCH(QString, then);
        CollectService service;
        service.lists[1] = {collected(5, 50)};
        service.lists[64] = {collected(6, 60)};
        CollectStore store(nullptr);
        store.setEffects(service.effects());
        test::await(store.syncFromRemote());
        service.fetchCode = 500;
        service.fetched.clear();
        // Adding still reports success: the result speaks for the change itself, not for the
        // reload that failed behind it.
        if (then == "add") QVERIFY(test::await(store.addCollect("1", 51)));
        else test::await(store.syncFromRemote());
        // Makes sure a fetch was really tried. Without it the checks below would also pass if
        // nothing had been asked.
        QVERIFY(!service.fetched.isEmpty());
        QVERIFY(store.isCollected("50"));
        QVERIFY(store.isCollected("60"));
        QCOMPARE(store.collections(CollectType::movie).size(), 1);
        // Videos 50 and 60 are still there. The added 51 is not shown yet, because it can come in
        // only with a fetched list.
        QCOMPARE(store.allCollections().size(), 2);
        // The next answer that comes replaces the list.
        service.fetchCode = 200;
        // The new list replaces the old one and is not merged with it: 51 appears and 50 is gone.
        service.lists[1] = {collected(7, 51)};
        test::await(store.reloadCollectDataByType(CollectType::movie));
        QVERIFY(store.isCollected("51"));
        QVERIFY(!store.isCollected("50"));
    }

    // A refusal without a message is not silent: the toast layer says it failed.
    void refusalWithoutMessageIsToasted_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("send code") << "code";
        QTest::newRow("collect") << "add";
        QTest::newRow("uncollect") << "remove";
    }
    void refusalWithoutMessageIsToasted() {
        QFETCH(QString, action);
        const ApiResult refused = answer(500, QJsonValue::Null, QString());
        if (action == QLatin1String("code")) {
            LoginFixture f;
            LoginController::Effects effects = f.service.effects();
            // With this effect left empty the toast goes to the shared Loading instance, which is
            // what the checks at the end look at.
            effects.errorToast = {}; // the application's own toast
            f.login.setEffects(std::move(effects));
            f.service.generateAnswer = refused;
            test::await(f.login.onGetCode());
        } else {
            CollectService service;
            service.lists[1] = {collected(5, 50)};
            CollectStore store(nullptr);
            CollectStore::Effects effects = service.effects();
            effects.errorToast = {};
            store.setEffects(std::move(effects));
            // Filled while the service still answers well: removing needs a known record for video
            // 50, or it would end before the request and show no toast.
            test::await(store.syncFromRemote());
            service.changeAnswer = refused;
            QVERIFY(action == QLatin1String("add") ? !test::await(store.addCollect("1", 51))
                                                   : !test::await(store.removeCollect("1", 50)));
        }
        QVERIFY(Loading::instance().isVisible());
        QCOMPARE(Loading::instance().kind(), int(Loading::Error));
        QCOMPARE(Loading::instance().text(), QStringLiteral("操作失败，请稍后重试"));
        // The Loading instance is shared by the rows, so each one waits until its toast is gone.
        // Otherwise the next row could pass on the toast left by this one.
        QTRY_VERIFY_WITH_TIMEOUT(!Loading::instance().isVisible(), Loading::kToastMs * 3);
    }

    // A device user's kind is emptied rather than fetched.
    void reloadForADeviceUserEmpties() {
        CollectService service;
        service.lists[1] = {collected(5, 50)};
        CollectStore store(nullptr);
        store.setEffects(service.effects());
        test::await(store.syncFromRemote());
        // The store was filled as a phone user first, so the list has something to lose when the
        // kind is loaded again.
        service.isUser = false;
        service.fetched.clear();
        test::await(store.reloadCollectDataByType(CollectType::movie));
        QVERIFY(service.fetched.isEmpty());
        QVERIFY(store.allCollections().isEmpty());
    }

    // Cards without a video id ignore both clicks; the others play and remove with the tab's kind.
    void collectionCards() {
        CollectService service;
        service.lists[64] = {collected(std::nullopt, std::nullopt), collected(8, 80)};
        // The controller is not handed a store, so this one has to be in the registry before the
        // controller is built. The registry owns it from here on, and the reference serves the
        // test.
        CollectStore& store = Registry::put(std::make_unique<CollectStore>(nullptr));
        store.setEffects(service.effects());
        test::await(store.syncFromRemote());
        CollectionController controller(nullptr);
        QList<QVariantMap> opened;
        QList<std::pair<std::optional<QString>, qint64>> removed;
        controller.setEffects({.list = {},
                               .openVideo = [&](QVariantMap args) { opened << args; },
                               .remove = [&](std::optional<QString> type, qint64 vodId) -> QCoro::Task<bool> {
                                   removed.append({type, vodId});
                                   co_return true;
                               }});
        // The movie tab is shown at the start and has no records here, so the two short dramas
        // appear only after the tab is changed.
        QCOMPARE(controller.collectionsModel()->count(), 0); // movies
        controller.onSelectTab(CollectType::playlet);
        QCOMPARE(controller.collectionsModel()->count(), 2);
        // Card 0 has neither a record id nor a video id. Both lists staying empty shows that
        // neither click got as far as an effect.
        controller.playAt(0);
        test::await(controller.onRemoveCollect(store.collections(CollectType::playlet).at(0)));
        QVERIFY(opened.isEmpty());
        QVERIFY(removed.isEmpty());
        controller.playAt(1);
        test::await(controller.onRemoveCollect(store.collections(CollectType::playlet).at(1)));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).value("id").toString(), QStringLiteral("80"));
        QCOMPARE(opened.at(0).value("entrance").toString(), QStringLiteral("我的收藏"));
        QCOMPARE(removed.size(), 1);
        // The kind goes out as its number in text form, "64", together with the video id 80 and
        // not the record id 8.
        QCOMPARE(removed.at(0).first, std::optional<QString>("64"));
        QCOMPARE(removed.at(0).second, qint64(80));
        // The store emptied: the tab follows.
        store.reset();
        // Nothing was called on the controller: the model has to follow the store's own change.
        QCOMPARE(controller.collectionsModel()->count(), 0);
    }
};

// The include below has to stay after the class: the test class is declared in this source file,
// and its generated meta-object code needs the full definition.
VELMORO_TEST_MAIN(TestAccount)
#include "tst_account.moc"
