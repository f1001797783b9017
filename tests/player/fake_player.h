#pragma once

#include "engine/player.h"

#include <QStringList>

namespace velmoro::test {

// A deterministic Player driven by the test: it records what the controller asked for and
// changes state only when the test says so (or as the real engine would, synchronously).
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
    // Length the next opened medium reports at once; 0 leaves the test to report it.
    qint64 nextDuration = 0;
    // Seeks land only when the test reports the position (a network medium).
    bool deferSeeks = false;

    QCoro::Task<bool> open(const QString& url, bool play = true) override {
        opens.append({url, play});
        updateDuration(0);
        updatePosition(0);
        updateCompleted(false);
        updatePlaylist({url});
        updatePlaying(play);
        if (nextDuration > 0) updateDuration(nextDuration);
        co_return true;
    }
    void play() override { updatePlaying(true); }
    void pause() override { updatePlaying(false); }
    void stop() override {
        ++stops;
        updatePlaying(false);
        updateCompleted(false);
        updatePosition(0);
        updateDuration(0);
        updatePlaylist({});
    }
    void seek(qint64 ms) override {
        seeks.append(ms);
        if (!deferSeeks) updatePosition(std::clamp<qint64>(ms, 0, duration()));
    }
    void setRate(double r) override { updateRate(r); }
    void setVolume(double v) override { updateVolume(std::clamp(v, 0.0, 100.0)); }
    void next() override {}
    void previous() override {}

    // Driving from the test.
    void reportDuration(qint64 ms) { updateDuration(ms); }
    void reportPosition(qint64 ms) { updatePosition(ms); }
    void reportCompleted(bool c) { updateCompleted(c); }
    void reportBuffering(bool b) { updateBuffering(b); }
    void reportPlaying(bool p) { updatePlaying(p); }
    void reportError(const QString& text) { emit error(text); }
};

} // namespace velmoro::test
