#include "common/widgets/ad_countdown.h"

namespace velmoro {

AdCountdown::AdCountdown(QObject* parent) : QObject(parent) {
    m_timer.setInterval(std::chrono::seconds(1));
    connect(&m_timer, &QTimer::timeout, this, &AdCountdown::tick);
}

void AdCountdown::setCountDown(int seconds) {
    if (seconds == m_countDown) return;
    m_countDown = seconds;
    emit countDownChanged();
    restart();
}

void AdCountdown::setSerial(int serial) {
    if (serial == m_serial) return;
    m_serial = serial;
    emit serialChanged();
    restart();
}

void AdCountdown::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    emit activeChanged();
    follow();
}

void AdCountdown::restart() {
    ++m_run;
    setRemaining(m_countDown > 0 ? m_countDown : 0);
    follow(true);
}

void AdCountdown::setRemaining(int seconds) {
    if (seconds == m_remaining) return;
    m_remaining = seconds;
    emit remainingChanged();
}

void AdCountdown::follow(bool fresh) {
    const bool wasRunning = m_timer.isActive();
    const bool run = m_active && m_remaining > 0;
    // A restart gives the first label a whole second, not what was left of the previous run's.
    if (run && (!wasRunning || fresh)) m_timer.start();
    if (!run && wasRunning) m_timer.stop();
    if (run != wasRunning) emit runningChanged();
}

void AdCountdown::tick() {
    if (!m_active || m_remaining <= 0) return;
    if (m_remaining > 1) {
        setRemaining(m_remaining - 1);
        return;
    }
    // The last second is over: the label goes now, the ad ends on the next turn of the loop
    // if the strip still shows and nothing restarted the countdown meanwhile.
    setRemaining(0);
    follow();
    QTimer::singleShot(0, this, [this, run = m_run] {
        if (m_active && run == m_run) emit finished();
    });
}

} // namespace velmoro
