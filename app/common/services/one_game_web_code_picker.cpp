/*
 * Finds the web code whose address responds quickest. Measurements still fresh in m_cache decide
 * at once; otherwise the addresses are probed together and the successful times are cached for
 * later calls. The probes belong to the coroutine's frame, while the cache belongs to the picker,
 * which may be gone after the wait.
 */
#include "common/services/one_game_web_code_picker.h"

#include "platform/plain_http.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace velmoro {

OneGameWebCodePicker::OneGameWebCodePicker(QObject* parent)
    : QObject(parent)
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

OneGameWebCodePicker& OneGameWebCodePicker::shared() {
    // Not deleted on purpose of lifetime: it is created at the first call and no static destructor
    // runs for it at exit.
    static OneGameWebCodePicker* picker = new OneGameWebCodePicker();
    return *picker;
}

QCoro::Task<std::optional<WebCode>> OneGameWebCodePicker::pickOne(QList<WebCode> codes) {
    QList<WebCode> valid;
    for (const WebCode& code : codes)
        if (code.domain && !code.domain->isEmpty()) valid.append(code);
    if (valid.isEmpty()) co_return std::nullopt;

    // Each address is probed once however many codes share it. Codes with addresses A, B, A give
    // the list A, B, and A then stands for the third code.
    QHash<QString, WebCode> byAddress;
    QStringList addresses; // first appearance order
    for (const WebCode& code : valid) {
        if (!byAddress.contains(*code.domain)) addresses.append(*code.domain);
        byAddress.insert(*code.domain, code); // a later code with the same address wins
    }

    // Read once and used for new entries too, so their three minutes count from the start of the
    // probes, not from the answer.
    const qint64 now = m_nowMs();
    std::optional<QString> fastestCached;
    qint64 fastestCachedMs = 0;
    QStringList toProbe;
    for (const QString& address : addresses) {
        const auto it = m_cache.constFind(address);
        // An entry is stale from the very millisecond it expires: one made at 1000 expires at
        // 181000 and is no longer used then.
        if (it != m_cache.cend() && it->expiresAtMs > now) {
            if (!fastestCached || it->latencyMs < fastestCachedMs) {
                fastestCached = address;
                fastestCachedMs = it->latencyMs;
            }
        } else {
            toProbe.append(address);
        }
    }
    // One fresh measurement is enough to answer; the addresses in toProbe are then not probed in
    // this call.
    if (fastestCached) co_return byAddress.value(*fastestCached);

    // All at once, each within its own time limit; the replies live with this frame, so a
    // picker that goes meanwhile leaves nothing behind.
    const QPointer<OneGameWebCodePicker> self(this);
    // Declared before the probes so that it is destroyed after them. The manager is the parent of
    // its replies, and going first it would delete replies that the probes still own.
    QNetworkAccessManager network;
    struct Probe {
        QString address;
        std::unique_ptr<QNetworkReply> reply;
        std::unique_ptr<QTimer> deadline;
        std::optional<qint64> latencyMs;
    };
    // The handlers keep pointers to the probes, so each is allocated on its own and does not move
    // when the vector grows.
    std::vector<std::unique_ptr<Probe>> probes;
    QElapsedTimer clock;
    clock.start();
    for (const QString& address : toProbe) {
        auto probe = std::make_unique<Probe>();
        probe->address = address;
        QNetworkRequest request{QUrl(address)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setSslConfiguration(PlainHttp::sslConfiguration());
        request.setTransferTimeout(kProbeTimeoutMs);
        probe->reply.reset(network.head(request));
        QNetworkReply* raw = probe->reply.get();
        // The transfer time-out starts again whenever data moves; this timer limits the whole
        // probe, redirects included.
        probe->deadline = std::make_unique<QTimer>();
        probe->deadline->setSingleShot(true);
        QObject::connect(probe->deadline.get(), &QTimer::timeout, raw, [raw] { raw->abort(); });
        probe->deadline->start(kProbeTimeoutMs);
        Probe* p = probe.get();
        // Timed when it arrives, not when this frame gets round to it.
        QObject::connect(raw, &QNetworkReply::finished, raw, [p, raw, &clock] {
            p->deadline->stop();
            const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (raw->error() == QNetworkReply::NoError && status >= 200 && status < 300) p->latencyMs = clock.elapsed();
        });
        probes.push_back(std::move(probe));
    }
    for (const std::unique_ptr<Probe>& probe : probes) {
        // A reply that finished during the wait for an earlier one will not signal again, and
        // awaiting it would never end.
        if (!probe->reply->isFinished()) co_await qCoro(probe->reply.get(), &QNetworkReply::finished);
    }
    // The clock is destroyed before the probes, so no handler may run while the frame is taken
    // down.
    for (const std::unique_ptr<Probe>& probe : probes) probe->reply->disconnect();
    if (!self) co_return std::nullopt;

    std::optional<QString> fastest;
    qint64 fastestMs = 0;
    for (const std::unique_ptr<Probe>& probe : probes) {
        // Failed probes are not cached, so the next call that probes tries them again.
        if (!probe->latencyMs) continue;
        m_cache.insert(probe->address, Measured{*probe->latencyMs, now + kCacheMs});
        if (!fastest || *probe->latencyMs < fastestMs) {
            fastest = probe->address;
            fastestMs = *probe->latencyMs;
        }
    }
    if (!fastest) co_return valid.first();
    co_return byAddress.value(*fastest);
}

} // namespace velmoro
