#pragma once

#include "common/models/web_code.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

namespace velmoro {

// Chooses the web code whose address answers fastest: every address is probed at once with
// a HEAD request, and what was measured is remembered for three minutes.
class OneGameWebCodePicker : public QObject {
    Q_OBJECT
public:
    static constexpr int kProbeTimeoutMs = 800;
    static constexpr qint64 kCacheMs = 180 * 1000;
    struct Measured {
        qint64 latencyMs = 0;
        qint64 expiresAtMs = 0;
        bool operator==(const Measured&) const = default;
    };

    explicit OneGameWebCodePicker(QObject* parent = nullptr);
    // The process-wide picker the side bar uses (its measurements live as long as the process).
    static OneGameWebCodePicker& shared();

    // None when no code has an address; the first one with an address when none answers.
    QCoro::Task<std::optional<WebCode>> pickOne(QList<WebCode> codes);

    const QHash<QString, Measured>& cache() const { return m_cache; }
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }

private:
    std::function<qint64()> m_nowMs;
    QHash<QString, Measured> m_cache;
};

} // namespace velmoro
