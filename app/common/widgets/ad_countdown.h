#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <chrono>

namespace velmoro {

// The countdown of an ad's strip ("5s", "4s", ... then the ad ends). It ticks once a second
// only while its strip shows and seconds are left, so a hidden or finished strip costs nothing;
// the view only shows `remaining` and passes `finished` on.
class AdCountdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Seconds; 0 or less: no countdown, the ad ends only by the viewer or its video.
    Q_PROPERTY(int countDown READ countDown WRITE setCountDown NOTIFY countDownChanged)
    // Changing it starts the countdown again (a new ad in the same place).
    Q_PROPERTY(int serial READ serial WRITE setSerial NOTIFY serialChanged)
    // The strip shows: the countdown runs only then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Seconds left to show; 0: no label.
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit AdCountdown(QObject* parent = nullptr);

    int countDown() const { return m_countDown; }
    void setCountDown(int seconds);
    int serial() const { return m_serial; }
    void setSerial(int serial);
    bool active() const { return m_active; }
    void setActive(bool active);
    int remaining() const { return m_remaining; }
    bool running() const { return m_timer.isActive(); }

    // One second went by.
    void tick();
    void setTickInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

Q_SIGNALS:
    void countDownChanged();
    void serialChanged();
    void activeChanged();
    void remainingChanged();
    void runningChanged();
    // The countdown reached its end while the strip showed.
    void finished();

private:
    void restart();
    void setRemaining(int seconds);
    void follow(bool fresh = false);

    QTimer m_timer;
    int m_countDown = 0;
    int m_serial = 0;
    bool m_active = false;
    int m_remaining = 0;
    // Bumped on every restart: an end deferred to the next turn of the loop belongs to one run.
    int m_run = 0;
};

} // namespace velmoro
