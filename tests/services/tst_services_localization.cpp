/*
 * Checks which locale is chosen at start, how a key becomes text, and that a change of locale
 * reaches storage and live QML. Lookups run on the static translate and substitute functions,
 * which take the locale or table as arguments and need no service. The other tests put storage in
 * the registry first, since the service reads its stored locale from there in init. Clearing the
 * registry and reopening the same file plays a restart.
 */
#include "common/langs/translation_table.h"
#include "common/services/localization_service.h"
#include "common/services/translation_service.h"
#include "services_fixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace velmoro;

namespace {
// Sorted, because a translation may put its placeholders in another order. Repeats are kept, so a
// text that uses one twice must do so in the translation too.
QStringList placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("@[a-z]+"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) found << it.next().captured();
    found.sort();
    return found;
}
} // namespace

class TestLocalization : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Gives every storage file its own name in the shared folder, so no row inherits the locale
    // stored by another.
    int m_serial = 0;

    QString freshStorageFile() { return m_dir.filePath(QStringLiteral("p%1.ini").arg(++m_serial)); }

private Q_SLOTS:
    void cleanup() { Registry::clear(); }

    void storedLocale_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("languageType");
        // A null string means that the key is not written at all, which differs from storing an
        // empty text.
        QTest::newRow("nothing stored") << QString() << "zh_CN" << 0;
        QTest::newRow("traditional") << "zh_TW" << "zh_TW" << 1;
        QTest::newRow("traditional with blanks") << "  zh_TW \n" << "zh_TW" << 1;
        // A stored en_US falls back to zh_CN at start, although updateLocale accepts en_US and the
        // table has a column for it.
        QTest::newRow("english is not offered") << "en_US" << "zh_CN" << 0;
        QTest::newRow("bare language") << "zh" << "zh_CN" << 0;
        // Only language and country count, so "zh_TW_x" reads as zh_TW. With "zh" or "zh_" the
        // country is missing and the default applies.
        QTest::newRow("extra part ignored") << "zh_TW_x" << "zh_TW" << 1;
        QTest::newRow("empty country") << "zh_" << "zh_CN" << 0;
        QTest::newRow("garbage") << "{\"locale\":1}" << "zh_CN" << 0;
    }
    void storedLocale() {
        QFETCH(QString, stored);
        QFETCH(QString, locale);
        QFETCH(int, languageType);
        StorageService& storage = test::putStorage(freshStorageFile());
        if (!stored.isNull()) QVERIFY(test::await(storage.setString(StorageKeys::locale, stored)));
        LocalizationService service{nullptr};
        test::await(service.init());
        QCOMPARE(service.locale(), locale);
        QCOMPARE(service.languageTypeIndex(), languageType);
    }

    void lookUp_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        const QVariantMap none;
        QTest::newRow("tw confirm") << "zh_TW" << "确定" << none << "確定";
        QTest::newRow("tw search") << "zh_TW" << "搜索" << none << "搜尋";
        QTest::newRow("tw menu") << "zh_TW" << "菜单" << none << "選單";
        QTest::newRow("tw exit") << "zh_TW" << "确定要退出吗？" << none << "確定要退出嗎？";
        QTest::newRow("tw sms") << "zh_TW" << "短信验证码发送失败，请稍后重试" << none << "簡訊驗證碼發送失敗，請稍後重試";
        QTest::newRow("tw phone") << "zh_TW" << "请输入手机号" << none << "請輸入手機號";
        QTest::newRow("tw empty") << "zh_TW" << "没有内容哦" << none << "沒有內容哦";
        QTest::newRow("tw download error") << "zh_TW" << "下载失败: 错误" << none << "下載失敗: 錯誤";
        QTest::newRow("en confirm") << "en_US" << "确定" << none << "Confirm";
        QTest::newRow("en exit") << "en_US" << "确定要退出吗？" << none << "Are you sure you want to exit?";
        QTest::newRow("cn is the key") << "zh_CN" << "确定" << none << "确定";
        QTest::newRow("unknown key shows itself") << "zh_TW" << "没有这一行" << none << "没有这一行";
        // There is no zh_HK column, and the lookup does not borrow from zh_TW: the simplified key
        // is shown.
        QTest::newRow("unknown locale of the language") << "zh_HK" << "确定" << none << "确定";
        // The number 42 replaces "@p" and the percent sign after it stays, giving "42%".
        QTest::newRow("percent param") << "zh_TW" << "下载中... @p%" << QVariantMap{{"p", 42}} << "下載中... 42%";
        QTest::newRow("resend param") << "zh_TW" << "@s后重发" << QVariantMap{{"s", 59}} << "59後重發";
        QTest::newRow("phone param en") << "en_US" << "点击按钮将发送4位验证码到：@phone"
                                        << QVariantMap{{"phone", "+86 138"}}
                                        << "Click the button to send 4 verification codes to: +86 138";
        // Parameters are filled in even when the key has no row, so "@n" still becomes 3 in the
        // key that is shown instead.
        QTest::newRow("param of a missing row") << "zh_TW" << "第@n集" << QVariantMap{{"n", 3}} << "第3集";
    }
    void lookUp() {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        QCOMPARE(TranslationService::translate(locale, key, params), expected);
    }

    void fallbackOrder() {
        // The single row has only an en_US text, so every other locale has to show which fallback
        // it takes.
        const TranslationTable table = TranslationTable::parse(
            "{\"columns\":[\"zh_CN\",\"zh_TW\",\"en_US\"],\"rows\":[{\"key\":\"甲\",\"en_US\":\"A\"}]}");
        // No zh_TW text: the simplified key; an English locale without a column uses en_US.
        QCOMPARE(TranslationService::translate(QStringLiteral("zh_TW"), QStringLiteral("甲"), table), QStringLiteral("甲"));
        QCOMPARE(TranslationService::translate(QStringLiteral("en_GB"), QStringLiteral("甲"), table), QStringLiteral("A"));
        QCOMPARE(TranslationService::translate(QStringLiteral("fr_FR"), QStringLiteral("甲"), table), QStringLiteral("甲"));
        QString error;
        // Broken JSON yields an empty table and a filled error text rather than an exception.
        QVERIFY(TranslationTable::parse("[1,", &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void substitutionPrefersLongerNames() {
        // Replacing "@s" first would also hit the start of "@size" and give "1/1ize". Longer names
        // must therefore be replaced before shorter ones.
        QCOMPARE(TranslationService::substitute(QStringLiteral("@s/@size"), {{"s", "1"}, {"size", "big"}}),
                 QStringLiteral("1/big"));
    }

    // The committed table: every row translated in both columns, placeholders kept.
    void tableIsComplete() {
        const TranslationTable& table = TranslationTable::instance();
        // A lower bound, so the table may gain rows without a change here but may not lose any
        // below 171.
        QVERIFY2(table.rowCount() >= 171, qPrintable(QString::number(table.rowCount())));
        const auto& cn = table.keys().value(QStringLiteral("zh_CN"));
        for (const QString& locale : {QStringLiteral("zh_TW"), QStringLiteral("en_US")}) {
            const auto& column = table.keys().value(locale);
            // Equal sizes together with a non-empty text for each zh_CN key mean that both columns
            // have exactly the same keys.
            QCOMPARE(column.size(), cn.size());
            for (auto it = cn.cbegin(); it != cn.cend(); ++it) {
                // In the zh_CN column each text is its own key, which is why showing the key works
                // as a fallback.
                QCOMPARE(it.value(), it.key());
                const QString text = column.value(it.key());
                QVERIFY2(!text.isEmpty(), qPrintable(locale + QLatin1Char(' ') + it.key()));
                QCOMPARE(placeholders(text), placeholders(it.key()));
            }
        }
    }

    void updateLocaleSurvivesRestart() {
        const QString file = freshStorageFile();
        test::putStorage(file);
        // Registered rather than local, because trText below is given no service and must find the
        // current one by itself.
        auto& service = Registry::put(std::make_unique<LocalizationService>(nullptr));
        test::await(service.init());
        const int before = service.revision();
        QSignalSpy changed(&service, &LocalizationService::localeChanged);
        test::await(service.updateLocale(QStringLiteral("zh_TW")));
        QCOMPARE(changed.size(), 1);
        QVERIFY(service.revision() > before);
        QCOMPARE(service.languageType(), LanguageType::tw);
        QCOMPARE(trText(QStringLiteral("确定")), QStringLiteral("確定"));
        QCOMPARE(StorageService::to().getString(StorageKeys::locale), QStringLiteral("zh_TW"));

        // Drops the running service and storage, so the restarted one can learn zh_TW only from
        // the file.
        Registry::clear();
        test::putStorage(file);
        LocalizationService restarted{nullptr};
        test::await(restarted.init());
        QCOMPARE(restarted.locale(), QStringLiteral("zh_TW"));
    }

    // A shown text changes as soon as the locale does, without rebuilding the view.
    void qmlTextsFollowTheLocale() {
        test::putStorage(freshStorageFile());
        // Must be registered before the QML is created, so that the update made here from C++
        // reaches the service the bindings read.
        auto& service = Registry::put(std::make_unique<LocalizationService>(nullptr));
        test::await(service.init());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velmoro\nItem {\n"
                          "  property int revision: LocalizationService.revision\n"
                          "  property string plain: Tr.t(\"确定\")\n"
                          "  property string withParam: Tr.t(\"看至@episode\", {episode: \"第2集\"})\n}\n",
                          QUrl(QStringLiteral("qrc:/test.qml")));
        // Declared after the engine and the component, so the item is destroyed before them.
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(item->property("plain").toString(), QStringLiteral("确定"));
        const int before = item->property("revision").toInt();
        test::await(service.updateLocale(QStringLiteral("zh_TW")));
        // One change of locale raises the revision by exactly one, and the binding on it has
        // already run when the await returns.
        QCOMPARE(item->property("revision").toInt(), before + 1);
        QCOMPARE(item->property("plain").toString(), QStringLiteral("確定"));
        QCOMPARE(item->property("withParam").toString(), QStringLiteral("看至第2集"));
        test::await(service.updateLocale(QStringLiteral("en_US")));
        // The simplified and traditional texts of this row look the same, so only the switch to
        // English proves that the binding ran again. The parameter value itself is left
        // untranslated.
        QCOMPARE(item->property("withParam").toString(), QStringLiteral("Watched up to 第2集"));
    }
};

VELMORO_TEST_MAIN(TestLocalization)
#include "tst_services_localization.moc"
