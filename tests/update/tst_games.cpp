// Game channels: the web code whose address answers first (probed at once, 800 ms each,
// remembered three minutes), the two game pages' controllers, and their pages, with the web
// engine left unloaded until an address is shown.
#include "apis/https_test_server.h"
#include "common/models/web_code.h"
#include "common/services/localization_service.h"
#include "common/services/one_game_web_code_picker.h"
#include "common/services/storage_service.h"
#include "pages/game_guide/game_guide_controller.h"
#include "pages/one_game/one_game_controller.h"
#include "platform/plain_http.h"
#include "support/quick_items.h"
#include "support/test_support.h"

#include <QFile>
#include <QScopeGuard>

#include <unistd.h>
#include <QJsonDocument>

using namespace velmoro;

namespace {
WebCode code(const QString& domain, const QString& rules = QStringLiteral("r")) {
    QJsonObject o;
    o.insert(QStringLiteral("domain"), domain);
    o.insert(QStringLiteral("codeRules"), rules);
    return WebCode::fromJson(o);
}

// Folds two cases into "none": no code chosen, and a chosen code without a domain. A comparison
// with "none" accepts either.
QString domainOf(const std::optional<WebCode>& c) { return c && c->domain ? *c->domain : QStringLiteral("none"); }

// Looks for the library's name in the process's own memory map, which lists it however it was
// loaded. This needs Linux's /proc: when the map cannot be opened the answer is false, the same as
// for "not loaded".
bool webEngineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}
} // namespace

// Qt Test calls initTestCase once and init before each test function and data row, so servers,
// request counts and clock start anew, while the authority, storage and localization last for the
// whole run. The picker tests judge a choice from three sides: the code returned, the requests the
// servers saw, and the picker's cache.
class TestGames : public QObject {
    Q_OBJECT
    test::TestAuthority m_authority;
    // m_fast and m_other keep the server's default reply unless a test sets a handler; m_silent
    // takes the request and lets the probe run into its time limit.
    std::unique_ptr<test::HttpsTestServer> m_fast, m_other, m_silent;
    QString m_refused;
    // Milliseconds, read by the picker in place of the real clock and moved by hand, so expiry is
    // tested without waiting. The probes' own limit does not depend on it: the value stands still
    // while a silent server times out.
    qint64 m_now = 0;

    // The same text serves as the code's domain, the cache key and the expected result, so it has
    // to be in a form that fromJson leaves unchanged.
    QString at(const test::HttpsTestServer& s) const { return QStringLiteral("https://") + s.host() + QStringLiteral("/game"); }
    std::unique_ptr<OneGameWebCodePicker> picker() {
        auto p = std::make_unique<OneGameWebCodePicker>();
        // Reads m_now through this at the time of the call, so a later change reaches a picker
        // already made. The picker must not outlive the test object.
        p->setClock([this] { return m_now; });
        return p;
    }
    std::optional<WebCode> pick(OneGameWebCodePicker& p, const QList<WebCode>& codes) { return test::await(p.pickOne(codes)); }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(m_authority.create(&error), qPrintable(error));
        // The servers' certificates come from this authority. Without trust in its CA the TLS
        // handshakes would fail, and a healthy server would look like one that does not answer.
        PlainHttp::addCaCertificates({m_authority.ca()});
        // Root here: the web view is allowed only with the sandbox knowingly off.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        test::await(Registry::put(std::make_unique<LocalizationService>(nullptr)).init());
    }

    void init() {
        m_fast = std::make_unique<test::HttpsTestServer>(m_authority.server());
        m_other = std::make_unique<test::HttpsTestServer>(m_authority.server());
        m_silent = std::make_unique<test::HttpsTestServer>(m_authority.server());
        // Unlike a refused connection, which fails at once, this one uses up the whole probe
        // limit. The request is still recorded, so tests can count it.
        m_silent->setHandler([](const test::HttpRequest&) {
            test::HttpResponse r;
            r.silent = true;
            return r;
        });
        m_refused = QStringLiteral("https://127.0.0.1:%1/game").arg(test::refusedPort());
        m_now = 1'000'000;
    }

    void cleanupTestCase() { Registry::clear(); }

    void webCodeRecord() {
        // Three rules in one record: the spaces around the address go, the missing scheme becomes
        // https, and empty rules turn into "no value", which toString prints as null.
        const WebCode c = code(QStringLiteral(" one.example/play "), QString());
        QVERIFY(c.domain == std::optional<QString>(QStringLiteral("https://one.example/play")));
        QVERIFY(c.codeRules == std::nullopt);
        QCOMPARE(c.toString(), QStringLiteral("WebCode(domain: https://one.example/play, codeRules: null)"));
        QCOMPARE(WebCode::fromJson(c.toJson()), c);
        QVERIFY(!code(QStringLiteral("ftp://one.example/")).domain);
    }

    // Probed together: the one that answers wins over one refused and one silent past 800 ms;
    // only what answered is remembered.
    void fastestAnswerWins() {
        auto p = picker();
        // The winner stands last in the list, so a picker that just took the first address would
        // fail here.
        const auto chosen = pick(*p, {code(m_refused), code(at(*m_silent)), code(at(*m_fast), QStringLiteral("fast"))});
        QCOMPARE(domainOf(chosen), at(*m_fast));
        QVERIFY(chosen->codeRules == std::optional<QString>(QStringLiteral("fast")));
        QCOMPARE(int(m_fast->requests().size()), 1);
        QCOMPARE(m_fast->requests()[0].method, QByteArray("HEAD"));
        QCOMPARE(int(m_silent->requests().size()), 1);
        QCOMPARE(p->cache().keys(), QStringList{at(*m_fast)});
        // Exact equality is possible because the clock stands still during the pick: the entry
        // ends at 1,000,000 + kCacheMs.
        QCOMPARE(p->cache().value(at(*m_fast)).expiresAtMs, m_now + OneGameWebCodePicker::kCacheMs);
    }

    // Within three minutes the remembered address answers without a probe; a new address
    // beside it is not probed either. Later everything is probed again.
    void rememberedForThreeMinutes() {
        auto p = picker();
        QCOMPARE(domainOf(pick(*p, {code(at(*m_silent)), code(at(*m_fast))})), at(*m_fast));
        // The last millisecond in which the entry still counts.
        m_now += OneGameWebCodePicker::kCacheMs - 1;
        // m_other stands first and would answer if asked, yet it has no cache entry. The counts
        // below, still 1, 0 and 1, show that no probe went out.
        QCOMPARE(domainOf(pick(*p, {code(at(*m_other)), code(at(*m_silent)), code(at(*m_fast))})), at(*m_fast));
        QCOMPARE(int(m_fast->requests().size()), 1);
        QCOMPARE(int(m_other->requests().size()), 0);
        QCOMPARE(int(m_silent->requests().size()), 1);
        // Now the clock equals expiresAtMs exactly, and the entry no longer holds: it is good
        // while now is less than the end, not up to and including it.
        m_now += 1;
        QCOMPARE(domainOf(pick(*p, {code(at(*m_silent)), code(at(*m_fast))})), at(*m_fast));
        QCOMPARE(int(m_fast->requests().size()), 2);
        QCOMPARE(int(m_silent->requests().size()), 2);
    }

    // No answer at all: the first code with an address (an ftp one is dropped before), and
    // nothing remembered, so the next choice probes again.
    void allFailGivesTheFirstValid() {
        auto p = picker();
        const QString ftp = QStringLiteral("ftp://") + m_fast->host() + QStringLiteral("/game");
        // The first two codes have no domain, so m_refused is the first usable one, although its
        // probe failed like that of m_silent.
        QCOMPARE(domainOf(pick(*p, {code(ftp), code(QString()), code(m_refused), code(at(*m_silent))})), m_refused);
        QVERIFY(p->cache().isEmpty());
        QCOMPARE(int(m_fast->requests().size()), 0); // the ftp address was never probed
        // Same picker, clock unmoved: had a failure been remembered, m_silent would still be at
        // one request instead of two.
        QCOMPARE(domainOf(pick(*p, {code(m_refused), code(at(*m_silent))})), m_refused);
        QCOMPARE(int(m_silent->requests().size()), 2);
        // With no usable address left there is nothing to fall back on.
        QCOMPARE(domainOf(pick(*p, {code(ftp), code(QString())})), QStringLiteral("none"));
    }

    // An address answering an error status counts as failed; a later code with the same
    // address replaces the earlier one.
    void errorStatusAndDuplicates() {
        // A 503 comes back quickly, so this separates "answered first" from "answered well".
        m_other->setHandler([](const test::HttpRequest&) { return test::HttpResponse::json({}, 503, "Busy"); });
        auto p = picker();
        // The two codes for m_fast differ in their rules alone, which shows which one survived;
        // they share a single probe.
        const auto chosen = pick(*p, {code(at(*m_other)), code(at(*m_fast), QStringLiteral("early")),
                                      code(at(*m_fast), QStringLiteral("late"))});
        QCOMPARE(domainOf(chosen), at(*m_fast));
        QVERIFY(chosen->codeRules == std::optional<QString>(QStringLiteral("late")));
        QCOMPARE(int(m_fast->requests().size()), 1);
        QCOMPARE(p->cache().keys(), QStringList{at(*m_fast)});
    }

    void oneGameController_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("https") << "https://one.example/play" << "https://one.example/play" << "";
        QTest::newRow("bare host") << "one.example" << "https://one.example" << "";
        QTest::newRow("ftp") << "ftp://one.example" << "" << "链接无效";
        QTest::newRow("empty") << "" << "" << "链接无效";
    }
    void oneGameController() {
        QFETCH(QString, domain);
        QFETCH(QString, url);
        QFETCH(QString, error);
        OneGameController c(nullptr);
        // Loading holds from construction until init, which ends it before returning, for a bad
        // address as well as a good one.
        QVERIFY(c.isLoading());
        c.init(code(domain));
        QCOMPARE(c.url(), url);
        QCOMPARE(c.errorText(), error);
        QVERIFY(!c.isLoading());
    }

    // As root with the sandbox on, the engine would end the process: the page says it cannot open.
    void rootWithSandboxGetsNoWebView() {
        if (geteuid() != 0) QSKIP("not root");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        // Puts the variable back even when a failing check returns early; the page tests after
        // this one run in the same process.
        const auto restore = qScopeGuard([] { qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); });
        OneGameController c(nullptr);
        // The same address is accepted in the "https" row above, so the refusal can come only from
        // the sandbox setting.
        c.init(code(QStringLiteral("https://one.example/play")));
        QCOMPARE(c.url(), QString());
        QCOMPARE(c.errorText(), QStringLiteral("打开失败"));
    }

    void webViewGoesOnlyToWebPages_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://one.example/a" << true;
        QTest::newRow("http") << "http://one.example/a" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("ftp") << "ftp://one.example/" << false;
    }
    void webViewGoesOnlyToWebPages() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(OneGameController::isAllowedUrl(QUrl(url)), allowed);
    }

    void gameGuideOpensTheLink() {
        GameGuideController c(nullptr);
        QStringList opened;
        bool works = true;
        // Stands in for the system browser. It captures works by reference, so changing that
        // variable later makes the same opener report failure.
        c.setOpener([&](const QString& url) {
            opened << url;
            return works;
        });
        c.openInExternalBrowser(); // still loading: nothing
        QVERIFY(opened.isEmpty());

        c.init(QStringLiteral("https://img.example/guide.png"), QStringLiteral("promo.example/g"));
        QCOMPARE(c.guidePic(), QStringLiteral("https://img.example/guide.png"));
        c.openInExternalBrowser();
        QCOMPARE(opened, QStringList{QStringLiteral("https://promo.example/g")});
        QCOMPARE(c.errorText(), QString());
        QVERIFY(!c.isLoading());

        works = false;
        c.openInExternalBrowser();
        QCOMPARE(c.errorText(), QStringLiteral("打开失败"));
        QVERIFY(!c.isLoading());

        // A second init replaces the earlier state: the old error text gives way to the new one,
        // and the link that worked before is not kept.
        c.init(QString(), QStringLiteral("ftp://promo.example/g"));
        QCOMPARE(c.errorText(), QStringLiteral("链接无效"));
        // Holds two entries by now, since the failed attempt was recorded too.
        opened.clear();
        c.openInExternalBrowser();
        QVERIFY(opened.isEmpty());
        QCOMPARE(c.errorText(), QStringLiteral("链接无效"));
    }

    // Without an address the page shows the reason and the web engine stays out of the process.
    void oneGamePageWithoutAddress() {
        // Registered before the page is built and removed after the inner block has closed it, so
        // the page does not outlive its controller.
        OneGameController& c = Registry::put(std::make_unique<OneGameController>(nullptr));
        c.init(code(QStringLiteral("ftp://x.example")));
        {
            test::ShownPage page("OneGamePage", QSize(900, 600));
            QVERIFY(page.item);
            QVERIFY(QTest::qWaitForWindowExposed(&page.window));
            QTRY_VERIFY(test::shown(test::named(page.item.get(), "oneGameError")));
            // An empty source gives the Loader nothing to load, which is what keeps the web view's
            // library out.
            QCOMPARE(test::named(page.item.get(), "oneGameWebLoader")->property("source").toUrl(), QUrl());
            QVERIFY(!test::shown(test::named(page.item.get(), "oneGameProgress")));
            QVERIFY(page.clean());
        }
        // Meaningful only while no earlier test in this process has shown a page with an address;
        // that case has its own program, tst_one_game_web.cpp.
        QVERIFY(!webEngineLoaded());
        Registry::remove<OneGameController>();
    }

    // No picture, or one that fails: the fallback picture; a click opens the link.
    void gameGuidePage_data() {
        QTest::addColumn<QString>("picture");
        QTest::newRow("none") << "";
        QTest::newRow("broken") << "file:///nonexistent/guide.png";
    }
    void gameGuidePage() {
        QFETCH(QString, picture);
        GameGuideController& c = Registry::put(std::make_unique<GameGuideController>(nullptr));
        QStringList opened;
        c.setOpener([&](const QString& url) {
            opened << url;
            return true;
        });
        c.init(picture, QStringLiteral("https://promo.example/g"));
        {
            test::ShownPage page("GameGuidePage", QSize(900, 600));
            QVERIFY(page.item);
            QVERIFY(QTest::qWaitForWindowExposed(&page.window));
            QQuickItem* fallback = test::named(page.item.get(), "gameGuideFallback");
            QTRY_VERIFY(test::shown(fallback));
            // Being visible is not enough: an Image item can be shown while its picture is still
            // loading or has failed.
            QTRY_COMPARE(fallback->property("status").toInt(), 1); // Image.Ready
            QVERIFY(fallback->height() > 0);
            // The page is 900 wide, so x = 450 is its middle. One click must give exactly one
            // entry in opened.
            QTest::mouseClick(&page.window, Qt::LeftButton, {}, QPoint(450, 200));
            QCOMPARE(opened, QStringList{QStringLiteral("https://promo.example/g")});
            if (picture.isEmpty()) QVERIFY(page.clean()); // a broken picture is reported, rightly
        }
        // The opener refers to the local list opened, so the controller has to go before this
        // function returns.
        Registry::remove<GameGuideController>();
    }
};

VELMORO_TEST_MAIN(TestGames)
#include "tst_games.moc"
