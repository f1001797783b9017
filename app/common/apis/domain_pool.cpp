/*
 * Keeps the weighted list of service hosts and turns a pick from it into a base address. The pool
 * and the host settings are function-local statics, so initializeDomains() must run again before
 * changed settings or another run mode reach the pool. Recorded failures take a host out of the
 * picks and a success restores it; when no pick is possible, the address comes from the fallback
 * host.
 */
#include "common/apis/domain_pool.h"

#include "build_config.h"
#include "common/apis/run_mode.h"

#include <algorithm>

namespace velmoro {

MultiDomainManager::MultiDomainManager()
    : m_random(QRandomGenerator::securelySeeded()) {}

MultiDomainManager::MultiDomainManager(quint32 seed)
    : m_random(seed) {}

void MultiDomainManager::addDomain(const QString& domain, int weight) {
    // Negative weights become 0, which keeps the running subtraction in the pick valid.
    m_domains.append(DomainConfig{domain, std::max(weight, 0), true, 0, 3});
}

void MultiDomainManager::clear() { m_domains.clear(); }

std::optional<DomainConfig> MultiDomainManager::getCurrentDomain() {
    QList<const DomainConfig*> candidates;
    for (const DomainConfig& d : m_domains)
        if (d.isAvailable) candidates.append(&d);
    if (candidates.isEmpty()) return std::nullopt;
    if (candidates.size() == 1) return *candidates.front();
    qint64 total = 0;
    for (const DomainConfig* d : candidates) total += d->weight;
    // With all weights 0 there is no range to draw from, so the first available host wins.
    if (total == 0) return *candidates.front();
    // Draws from 0 to total - 1 and walks the weights until the rest goes negative. With weights
    // 1, 1, 2, 1 the total is 5; a draw of 3 goes 2, 1, -1 and picks the third host, which owns
    // draws 2 and 3.
    qint64 r = static_cast<qint64>(m_random.bounded(static_cast<quint64>(total)));
    for (const DomainConfig* d : candidates) {
        r -= d->weight;
        if (r < 0) return *d;
    }
    return *candidates.back();
}

void MultiDomainManager::recordDomainSuccess(const QString& domain) {
    for (DomainConfig& d : m_domains) {
        if (d.domain != domain) continue;
        d = DomainConfig{d.domain, d.weight, true, 0, 3};
        return;
    }
}

// Failures add up until a success resets them: counts 1 and 2 keep the host available, 3 removes
// it. A domain not in the pool is ignored.
void MultiDomainManager::recordDomainFailure(const QString& domain) {
    for (DomainConfig& d : m_domains) {
        if (d.domain != domain) continue;
        const int failures = d.failureCount + 1;
        d = DomainConfig{d.domain, d.weight, failures < 3, failures, 3};
        return;
    }
}

HostSettings HostSettings::compiledIn() {
    HostSettings settings;
    const QStringList hosts = QString::fromUtf8(build::kApiHosts).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& host : hosts)
        if (!host.trimmed().isEmpty()) settings.productionHosts.append(host.trimmed());
    settings.uatHost = QString::fromUtf8(build::kUatHost).trimmed();
    return settings;
}

namespace {
HostSettings& settingsRef() {
    static HostSettings settings = HostSettings::compiledIn();
    return settings;
}
} // namespace

MultiDomainManager& ApiUrl::manager() {
    static MultiDomainManager pool;
    return pool;
}

void ApiUrl::setHostSettings(const HostSettings& settings) { settingsRef() = settings; }

const HostSettings& ApiUrl::hostSettings() { return settingsRef(); }

void ApiUrl::initializeDomains() {
    MultiDomainManager& pool = manager();
    pool.clear();
    const HostSettings& settings = settingsRef();
    if (RunModeHolder::isUat()) {
        if (!settings.uatHost.isEmpty()) pool.addDomain(settings.uatHost, 1);
        return;
    }
    for (int i = 0; i < settings.productionHosts.size(); ++i)
        pool.addDomain(settings.productionHosts[i], i < kProductionWeights.size() ? kProductionWeights[i] : 1);
}

QString ApiUrl::fallbackDomain() {
    const HostSettings& settings = settingsRef();
    if (RunModeHolder::isUat() && !settings.uatHost.isEmpty()) return settings.uatHost;
    if (settings.productionHosts.isEmpty()) return settings.uatHost;
    // back() is evaluated even when the index exists, so the empty check above has to come first.
    // With two production hosts, index 2 is out of range and the last one is used.
    return settings.productionHosts.value(kFallbackIndex, settings.productionHosts.back());
}

QString ApiUrl::currentDomain() {
    if (const auto picked = manager().getCurrentDomain()) return picked->domain;
    return fallbackDomain();
}

QString ApiUrl::baseUrl() { return QStringLiteral("https://") + currentDomain() + QLatin1Char('/'); }

} // namespace velmoro
