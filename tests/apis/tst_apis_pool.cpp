// The weighted host pool and the base address built from it.

#include "common/apis/domain_pool.h"
#include "common/apis/run_mode.h"
#include "support/test_support.h"

#include <QHash>

using namespace velmoro;

namespace {
// The order counts: the third host is the one expected as fallback and with double weight.
const QStringList kHosts{QStringLiteral("h1.test"), QStringLiteral("h2.test"), QStringLiteral("h3.test"),
                         QStringLiteral("h4.test")};
const QString kUat = QStringLiteral("uat.test");
} // namespace

// Rules of the pool itself are tested on local MultiDomainManager objects, most with a fixed seed.
// What ApiUrl adds, namely the host list, the weights and the fallback, is tested through its one
// shared manager, which init() empties.
class TestDomainPool : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and data row. The mode has to be set back because the "uat"
    // row of initializeDomains changes it for the whole process.
    void init() {
        RunModeHolder::setMode(RunMode::production);
        ApiUrl::setHostSettings({kHosts, kUat});
        ApiUrl::manager().clear();
    }

    void beforeInitializeTheFallbackHostIsUsed() {
        QCOMPARE(ApiUrl::baseUrl(), QStringLiteral("https://h3.test/"));
        // A failure reported for a host that is not in the pool must not create an entry for it.
        ApiUrl::manager().recordDomainFailure(QStringLiteral("h3.test"));
        QVERIFY(ApiUrl::manager().domains().isEmpty());
    }

    void initializeDomains_data() {
        QTest::addColumn<bool>("uat");
        QTest::addColumn<QList<DomainConfig>>("expected");
        QTest::addColumn<QString>("fallback");
        // The unnamed members are the host and its weight; those left out keep their defaults, so
        // the comparison also covers a fresh availability and failure count.
        QTest::newRow("production") << false
                                    << QList<DomainConfig>{{"h1.test", 1}, {"h2.test", 1}, {"h3.test", 2}, {"h4.test", 1}}
                                    << QStringLiteral("h3.test");
        QTest::newRow("uat") << true << QList<DomainConfig>{{"uat.test", 1}} << kUat;
    }

    void initializeDomains() {
        QFETCH(bool, uat);
        QFETCH(QList<DomainConfig>, expected);
        QFETCH(QString, fallback);
        RunModeHolder::setMode(uat ? RunMode::uat : RunMode::production);
        // A leftover entry that must be gone afterwards: initializeDomains() replaces the pool's
        // content and does not append to it.
        ApiUrl::manager().addDomain(QStringLiteral("stale.test"), 9);
        ApiUrl::initializeDomains();
        QCOMPARE(ApiUrl::manager().domains(), expected);
        QCOMPARE(ApiUrl::fallbackDomain(), fallback);
    }

    void singleHostOutAfterThreeFailures() {
        MultiDomainManager pool(1);
        pool.addDomain(QStringLiteral("a"), 1);
        pool.recordDomainFailure(QStringLiteral("a"));
        pool.recordDomainFailure(QStringLiteral("a"));
        // Two failures are still below the limit of three, so the only host is still handed out.
        QVERIFY(pool.getCurrentDomain().has_value());
        pool.recordDomainFailure(QStringLiteral("a"));
        // The members after the weight are the availability, the failures so far and the limit:
        // the third failure reaches 3 of 3 and switches the host off.
        QCOMPARE(pool.domains()[0], (DomainConfig{"a", 1, false, 3, 3}));
        QCOMPARE(pool.getCurrentDomain(), std::nullopt);
    }

    // With all four hosts out, currentDomain() still answers with the fallback, although that host
    // has used up its failures too.
    void allHostsOutGivesTheFallback() {
        ApiUrl::initializeDomains();
        for (const QString& host : kHosts)
            for (int i = 0; i < 3; ++i) ApiUrl::manager().recordDomainFailure(host);
        QCOMPARE(ApiUrl::currentDomain(), QStringLiteral("h3.test"));
        // Only the fallback's own entry comes back with its success.
        ApiUrl::manager().recordDomainSuccess(QStringLiteral("h3.test"));
        // Twenty picks make a wrong recovery visible: with all four hosts back, h3 holds 2 of 5
        // weight shares, and drawing it twenty times in a row has a chance of about 1 in 90
        // million.
        for (int i = 0; i < 20; ++i) QCOMPARE(ApiUrl::manager().getCurrentDomain()->domain, QStringLiteral("h3.test"));
    }

    void successClearsFailures() {
        MultiDomainManager pool(1);
        pool.addDomain(QStringLiteral("a"), 1);
        pool.recordDomainFailure(QStringLiteral("a"));
        pool.recordDomainFailure(QStringLiteral("a"));
        pool.recordDomainSuccess(QStringLiteral("a"));
        QCOMPARE(pool.domains()[0].failureCount, 0);
        // Without the reset this would be the third failure and take the host out; after it, the
        // count is 1 and the host stays available.
        pool.recordDomainFailure(QStringLiteral("a"));
        QCOMPARE(pool.domains()[0], (DomainConfig{"a", 1, true, 1, 3}));
    }

    // Weights that add up to 0 leave nothing to draw by, so the pick falls to the first available
    // host in the order of adding: "a", then "b" once three failures have taken "a" out.
    void zeroWeightsPickTheFirstAvailable() {
        MultiDomainManager pool(7);
        pool.addDomain(QStringLiteral("a"), 0);
        pool.addDomain(QStringLiteral("b"), 0);
        pool.addDomain(QStringLiteral("c"), 0);
        for (int i = 0; i < 50; ++i) QCOMPARE(pool.getCurrentDomain()->domain, QStringLiteral("a"));
        for (int i = 0; i < 3; ++i) pool.recordDomainFailure(QStringLiteral("a"));
        for (int i = 0; i < 50; ++i) QCOMPARE(pool.getCurrentDomain()->domain, QStringLiteral("b"));
    }

    void unknownHostChangesNothing() {
        MultiDomainManager pool(1);
        pool.addDomain(QStringLiteral("a"), 1);
        pool.recordDomainFailure(QStringLiteral("a"));
        const QList<DomainConfig> before = pool.domains();
        // Host names are matched by exact case, so "A" is as unknown as "b".
        pool.recordDomainFailure(QStringLiteral("A"));
        pool.recordDomainSuccess(QStringLiteral("b"));
        QCOMPARE(pool.domains(), before);
    }

    // Adding a host twice keeps both entries, and a failure is counted on the first match only.
    void duplicateHostCountsOnTheFirstEntry() {
        MultiDomainManager pool(1);
        pool.addDomain(QStringLiteral("a"), 1);
        pool.addDomain(QStringLiteral("a"), 1);
        pool.recordDomainFailure(QStringLiteral("a"));
        QCOMPARE(pool.domains().size(), 2);
        QCOMPARE(pool.domains()[0].failureCount, 1);
        QCOMPARE(pool.domains()[1].failureCount, 0);
    }

    // Seeded, so the figures are reproducible; the tolerance is > 4 standard deviations.
    void weightedPickDistribution_data() {
        // A share is the host's weight over the weights still available. With 1, 1, 2, 1 the sum
        // is 5 and h3 gets 2/5 = 0.4. Without h3 the sum is 3 and the others get 1/3 each; without
        // h1 and h4 it is 1 + 2 = 3, giving 1/3 and 2/3.
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("all available") << QStringList{} << QList<double>{0.2, 0.2, 0.4, 0.2};
        QTest::newRow("h3 out") << QStringList{"h3.test"} << QList<double>{1.0 / 3, 1.0 / 3, 0, 1.0 / 3};
        QTest::newRow("h1 and h4 out") << QStringList{"h1.test", "h4.test"} << QList<double>{0, 1.0 / 3, 2.0 / 3, 0};
    }

    void weightedPickDistribution() {
        QFETCH(QStringList, out);
        QFETCH(QList<double>, expected);
        ApiUrl::initializeDomains();
        // The picks come from a separate pool with a fixed seed; only hosts and weights are taken
        // over from the shared manager.
        MultiDomainManager pool(20240601);
        for (const DomainConfig& d : ApiUrl::manager().domains()) pool.addDomain(d.domain, d.weight);
        for (const QString& host : out)
            for (int i = 0; i < 3; ++i) pool.recordDomainFailure(host);

        constexpr int kPicks = 60000;
        QHash<QString, int> counts;
        for (int i = 0; i < kPicks; ++i) ++counts[pool.getCurrentDomain()->domain];
        for (int i = 0; i < kHosts.size(); ++i) {
            // A host that was never drawn has no entry in the hash; value() then gives 0, which is
            // what the rows expect for hosts that are out.
            const double share = double(counts.value(kHosts[i])) / kPicks;
            // For a share of 0.4 the standard deviation is sqrt(0.4 * 0.6 / 60000) = 0.002, so
            // 0.01 is five of them. Changing kPicks changes this margin.
            QVERIFY2(std::abs(share - expected[i]) < 0.01,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(kHosts[i]).arg(share).arg(expected[i])));
        }
    }

    void unseededPoolsDiffer() {
        MultiDomainManager a;
        MultiDomainManager b;
        // Eight hosts of equal weight and forty picks make two equal sequences by chance
        // practically impossible (1 in 8^40). The one-digit names keep the joined texts
        // unambiguous.
        for (MultiDomainManager* pool : {&a, &b})
            for (int i = 0; i < 8; ++i) pool->addDomain(QString::number(i), 1);
        QString picksA, picksB;
        for (int i = 0; i < 40; ++i) {
            picksA += a.getCurrentDomain()->domain;
            picksB += b.getCurrentDomain()->domain;
        }
        QVERIFY(picksA != picksB);
    }
};

VELMORO_TEST_MAIN(TestDomainPool)
#include "tst_apis_pool.moc"
