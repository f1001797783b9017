#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro {

// One host of the pool. A value: every change replaces it as a whole.
struct DomainConfig {
    QString domain; // host[:port], no scheme, no path
    int weight = 1;
    bool isAvailable = true;
    int failureCount = 0;
    int maxFailures = 3;

    bool operator==(const DomainConfig&) const = default;
};

// The weighted pool of interchangeable service hosts. A host leaves rotation at its third
// recorded failure and comes back at its next recorded success. GUI thread only.
class MultiDomainManager {
public:
    MultiDomainManager();                       // seeded by the platform
    explicit MultiDomainManager(quint32 seed);  // reproducible picks (tests, benchmarks)

    void addDomain(const QString& domain, int weight);
    void clear();
    // A fresh weighted pick among the available hosts; none when the pool is empty or all are out.
    std::optional<DomainConfig> getCurrentDomain();
    void recordDomainSuccess(const QString& domain);
    void recordDomainFailure(const QString& domain);

    const QList<DomainConfig>& domains() const { return m_domains; }
    void reseed(quint32 seed) { m_random.seed(seed); }

private:
    QList<DomainConfig> m_domains;
    QRandomGenerator m_random;
};

// The hosts of the compiled-in deployment (or of a test), per run mode.
struct HostSettings {
    QStringList productionHosts; // weights 1, 1, 2, 1 by position; the third is the fallback
    QString uatHost;

    // Parsed from build::kApiHosts (";"-separated) and build::kUatHost.
    static HostSettings compiledIn();
};

// Turns the pool's pick into the base address of the service API.
class ApiUrl {
public:
    // Clears the pool and fills it with the hosts of the current run mode. Run at the end of start-up.
    static void initializeDomains();
    // The picked host, or the fallback host when the pool offers none.
    static QString currentDomain();
    // "https://" + currentDomain() + "/"
    static QString baseUrl();
    // Production host 3; in uat mode the uat host, so that a test build never falls back to production.
    static QString fallbackDomain();

    static MultiDomainManager& manager();
    // Replaces the compiled-in hosts (tests); takes effect at the next initializeDomains().
    static void setHostSettings(const HostSettings& settings);
    static const HostSettings& hostSettings();

    static inline const QList<int> kProductionWeights{1, 1, 2, 1};
    static constexpr int kFallbackIndex = 2;
};

} // namespace velmoro
