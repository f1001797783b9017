#pragma once

#include "engine/player.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>

namespace velmoro::test {

// A deterministic Player driven by the test, in libmpv's order (tst_player_contract holds both to
// the same cases): it records what the controller asked for, and every request takes effect on a
// later turn of the event loop, never inside the call. An open answers once its medium is loaded;
// the length comes after that, and playing only once the length is known.
class FakePlayer : public Player {
    Q_OBJECT
public:
    struct Open {
        QString url;
        bool play;
    };
    QList<Open> opens;
    QList<qint64> seeks;
    int stops = 0;
    // Length the next opened medium reports once loaded; 0 leaves the test to report it.
    qint64 nextDuration = 0;
    // Seeks land only when the test reports the position (a network medium).
    bool deferSeeks = false;

    ~FakePlayer() override {
        // Opens still waiting answer false, as the engine's do when it goes.
        const QList<std::shared_ptr<Wait>> waits = m_waits;
        for (const auto& wait : waits) settle(wait, false, true);
    }

    QCoro::Task<bool> open(const QString& url, bool play = true) override { return answerOf(load(url, play)); }
    void play() override {
        later([this] {
            if (completed()) { // from the end, play starts over
                updateCompleted(false);
                updatePosition(0);
            }
            m_paused = false;
            refreshPlaying();
            // Played from the last position: the end comes at once.
            if (duration() > 0 && position() >= duration()) reachEnd();
        });
    }
    void pause() override {
        later([this] {
            m_paused = true;
            refreshPlaying();
        });
    }
    void stop() override {
        ++stops;
        ++m_openSerial; // an open still loading answers false
        later([this] {
            updatePlaylist({});
            updatePlaying(false);
            updateCompleted(false);
            updateDuration(0);
            updatePosition(0);
        });
    }
    void seek(qint64 ms) override {
        seeks.append(ms);
        if (deferSeeks) return;
        later([this, ms] {
            qint64 target = std::max<qint64>(ms, 0);
            if (duration() > 0) target = std::min(target, duration());
            if (target < duration()) updateCompleted(false);
            updatePosition(target);
        });
    }
    void setRate(double r) override { updateRate(r); }
    void setVolume(double v) override { updateVolume(std::clamp(v, 0.0, 100.0)); }
    void next() override {}
    void previous() override {}

    // Lets the changes the fakes were asked for run: each takes a turn of the event loop and
    // may queue one more (an open's length comes a turn after its load).
    static void settleAll() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    // Driving from the test: each takes effect at once, as an engine notification would.
    // The length decides playing as the engine's does (a paused medium stays paused).
    void reportDuration(qint64 ms) {
        updateDuration(ms);
        refreshPlaying();
    }
    void reportPosition(qint64 ms) { updatePosition(ms); }
    void reportCompleted(bool c) { updateCompleted(c); }
    void reportBuffering(bool b) { updateBuffering(b); }
    // The engine plays or pauses on its own.
    void reportPlaying(bool p) {
        m_paused = !p;
        updatePlaying(p);
    }
    void reportError(const QString& text) { emit error(text); }
    // The medium plays to its end, in the order the engine was seen to tell it: paused there,
    // then completed.
    void reachEnd() {
        updatePosition(duration());
        m_paused = true;
        refreshPlaying();
        updateCompleted(true);
    }

private:
    struct Wait {
        std::optional<bool> result;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        Wait* wait;
        bool await_ready() const noexcept { return wait->result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { wait->waiter = h; }
        bool await_resume() const noexcept { return wait->result.value_or(false); }
    };
    static QCoro::Task<bool> answerOf(std::shared_ptr<Wait> wait) {
        Awaiter awaiter{wait.get()};
        const bool ok = co_await awaiter;
        co_return ok;
    }

    std::shared_ptr<Wait> load(const QString& url, bool play) {
        opens.append({url, play});
        updateCompleted(false); // as the engine: at once, the rest when the medium loads
        const int serial = ++m_openSerial;
        const qint64 length = nextDuration;
        auto wait = std::make_shared<Wait>();
        m_waits.append(wait);
        later([this, serial, url, play, length, wait] {
            m_paused = !play;
            if (serial != m_openSerial) { // replaced or stopped before it loaded
                settle(wait, false);
                return;
            }
            // The medium it replaces goes first.
            updatePlaylist({url});
            updateDuration(0);
            updatePosition(0);
            refreshPlaying();
            later([this, serial, length] {
                if (serial != m_openSerial || length <= 0) return;
                updateDuration(length);
                refreshPlaying();
            });
            settle(wait, true);
        });
        return wait;
    }

    template <class F> void later(F f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); }
    void refreshPlaying() { updatePlaying(!m_paused && duration() > 0); }
    void settle(const std::shared_ptr<Wait>& wait, bool ok, bool dying = false) {
        m_waits.removeOne(wait);
        if (wait->result) return;
        wait->result = ok;
        const std::coroutine_handle<> h = std::exchange(wait->waiter, nullptr);
        if (!h) return;
        // Not from inside the destructor: the waiter may touch the player's owner.
        if (dying) QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        else h.resume();
    }

    int m_openSerial = 0;
    bool m_paused = true;
    QList<std::shared_ptr<Wait>> m_waits;
};

} // namespace velmoro::test
