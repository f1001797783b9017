/*
 * Decides when the control bars over a video show, fade and unmount, and turns clicks and keys
 * into player actions; a second class does the same for one menu button. Pointer events show the
 * bars and arm a hide timer, and its timeout starts the fade that fadeFinished ends by unmounting.
 * Both classes meet in the controller's view state: a menu sets the forced display there, and the
 * bars read it before they hide. The drag flag, set by the seek bar, holds the bars in the same
 * way.
 */
#include "pages/player_core/player_controls.h"

#include "common/services/fullscreen_service.h"
#include "engine/player.h"
#include "pages/player_core/player_core_controller.h"

namespace velmoro {

PlayerControls::PlayerControls(QObject* parent)
    : QObject(parent) {
    m_clock.start();
    m_lastRelease = m_clock.elapsed();
    m_hide.setSingleShot(true);
    m_hide.setInterval(kHideMs);
    connect(&m_hide, &QTimer::timeout, this, [this] {
        // A menu holds the bars only against a timer armed by a pointer move; after creation,
        // pointer entry or a seek they hide regardless. The timer is not armed again here, so held
        // bars wait for the next pointer or seek event.
        if (m_checkForced && m_controller && m_controller->view()->forceDisplayControl()) return;
        hide();
    });
    onToggleFullscreen = [] {
        if (FullscreenService* f = Registry::find<FullscreenService>()) f->toggleVideoFullscreen();
    };
    onExitFullscreen = [] {
        if (FullscreenService* f = Registry::find<FullscreenService>()) f->exitVideoFullscreen();
    };
    // The normal theme shows the bars on creation, then hides them like any pointer visit.
    m_checkForced = false;
    m_hide.start();
}

void PlayerControls::setController(PlayerCoreController* c) {
    if (c == m_controller) return;
    m_controller = c;
    emit controllerChanged();
}

void PlayerControls::setFullscreen(bool on) {
    if (on == m_fullscreen) return;
    m_fullscreen = on;
    emit fullscreenChanged();
    if (on) {
        m_hide.stop();
        setBars(false, false);
    }
}

void PlayerControls::setBars(bool mount, bool visible) {
    if (mount == m_mount && visible == m_visible) return;
    const bool shift = visible != m_visible;
    m_mount = mount;
    m_visible = visible;
    emit barsChanged();
    // Subtitles sit at 24 + 56 = 80 while the bars show and at 24 otherwise. The unmounting after
    // the fade changes no visibility and does not move them again.
    if (shift && m_controller)
        m_controller->player()->setSubtitleBottomMargin(visible ? kSubtitleMargin + kBarHeight : kSubtitleMargin);
}

void PlayerControls::show(bool checkForced) {
    // seekStarted stopped the timer for the drag; arming it here would hide the bars while the
    // viewer still holds the seek bar.
    if (m_controller && m_controller->view()->isDragging()) return;
    setBars(true, true);
    m_checkForced = checkForced;
    m_hide.start();
}

void PlayerControls::hide() {
    // The bars stay mounted so that the fade-out has something to draw.
    setBars(m_mount, false);
}

void PlayerControls::pointerMoved() { show(true); }
void PlayerControls::pointerEntered() { show(false); }

void PlayerControls::pointerExited() {
    if (m_controller && (m_controller->view()->isDragging() || m_controller->view()->forceDisplayControl())) return;
    m_hide.stop();
    hide();
}

void PlayerControls::fadeFinished() {
    // The pointer may have brought the bars back during the fade, and then they stay.
    if (!m_visible) setBars(false, false);
}

bool PlayerControls::released(qint64 nowMs) {
    // Releases at 1000 and 1300 toggle, being 300 ms apart; releases at 1000 and 1400 do not, as
    // the limit itself is excluded.
    const bool toggle = nowMs - m_lastRelease < kDoubleClickMs;
    m_lastRelease = nowMs;
    if (toggle) toggleFullscreen();
    return toggle;
}

void PlayerControls::seekStarted() {
    m_hide.stop();
    if (m_controller) m_controller->view()->setIsDragging(true);
}

void PlayerControls::seekEnded() {
    if (m_controller) m_controller->view()->setIsDragging(false);
    m_checkForced = false;
    m_hide.start();
}

void PlayerControls::toggleFullscreen() {
    if (onToggleFullscreen) onToggleFullscreen();
}

void PlayerControls::exitFullscreen() {
    if (onExitFullscreen) onExitFullscreen();
}

bool PlayerControls::handleKey(int key, int modifiers) {
    // Keypad keys pass, and so do the arrow keys on macOS, which Qt marks with the same modifier.
    // Ctrl+F and the like return false and stay free for other handlers.
    if (modifiers & ~int(Qt::KeypadModifier)) return false;
    if (!m_controller) return false;
    Player* p = m_controller->player();
    const bool ad = m_controller->isAdPlaying();
    auto seekBy = [&](qint64 ms) {
        if (!ad) m_controller->seekTo(p->position() + ms); // no bounds here: the engine clamps
    };
    auto volumeBy = [&](double d) {
        if (!ad) p->setVolume(std::clamp(p->volume() + d, 0.0, 100.0));
    };
    // While an ad plays, the keys below still count as handled but do nothing, except play/pause,
    // which the ad hooks get to answer first.
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: m_controller->playOrPause(); return true;
    case Qt::Key_MediaNext: if (!ad) p->next(); return true;
    case Qt::Key_MediaPrevious: if (!ad) p->previous(); return true;
    case Qt::Key_J: seekBy(-10000); return true;
    case Qt::Key_I: seekBy(10000); return true;
    case Qt::Key_Left: seekBy(-2000); return true;
    case Qt::Key_Right: seekBy(2000); return true;
    case Qt::Key_Up: volumeBy(5); return true;
    case Qt::Key_Down: volumeBy(-5); return true;
    case Qt::Key_F: if (!ad) toggleFullscreen(); return true;
    case Qt::Key_Escape: if (!ad) exitFullscreen(); return true;
    default: return false;
    }
}

QString PlayerControls::formatTime(qint64 ms, qint64 totalMs) {
    const qint64 s = std::max<qint64>(ms, 0) / 1000;
    const qint64 total = std::max<qint64>(totalMs, 0) / 1000;
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Since the total picks the form, the text keeps its shape during playback: 65 s of a two-hour
    // video reads 00:01:05, not 01:05.
    if (total < 3600) return two(s / 60) + QLatin1Char(':') + two(s % 60);
    if (total <= 24 * 3600)
        return two(s / 3600) + QLatin1Char(':') + two(s % 3600 / 60) + QLatin1Char(':') + two(s % 60);
    // 90061 s reads 001:01:01:01. A total of exactly 24 hours still takes the form above.
    return QStringLiteral("%1").arg(s / 86400, 3, 10, QLatin1Char('0')) + QLatin1Char(':') + two(s % 86400 / 3600) +
           QLatin1Char(':') + two(s % 3600 / 60) + QLatin1Char(':') + two(s % 60);
}

QString PlayerControls::positionText(qint64 positionMs, qint64 totalMs) {
    return formatTime(positionMs, totalMs) + QStringLiteral(" / ") + formatTime(totalMs, totalMs);
}

// ---- menus ----

ControlsMenu::ControlsMenu(QObject* parent)
    : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ControlsMenu::fire);
}

ControlsMenu::~ControlsMenu() {
    m_timer.stop();
    // A menu destroyed while open would otherwise leave the bars held.
    if (m_controller) m_controller->view()->setForceDisplayControl(false);
}

void ControlsMenu::setOpen(bool open) {
    if (open == m_open) return;
    m_open = open;
    emit openChanged();
}

void ControlsMenu::press() {
    if (m_controller) {
        m_controller->view()->setForceDisplayControl(!m_controller->view()->forceDisplayControl());
        if (m_episodes) m_controller->view()->setShowEpisodeMask(!m_controller->view()->showEpisodeMask());
    }
    setOpen(!m_open);
}

void ControlsMenu::buttonEntered() { m_timer.stop(); }

void ControlsMenu::buttonExited() {
    if (m_open) m_timer.start();
}

void ControlsMenu::menuEntered() {
    m_timer.stop();
    if (!m_controller) return;
    m_controller->view()->setForceDisplayControl(true);
    if (m_episodes) {
        m_controller->view()->setShowEpisodeMask(true);
        m_controller->view()->setMouseOnEpisodeMask(true);
    }
}

void ControlsMenu::menuExited() {
    if (m_episodes) {
        if (m_controller) m_controller->view()->setMouseOnEpisodeMask(false);
        m_timer.start(); // the panel closes itself even when the button was not pressed
        return;
    }
    if (m_open) m_timer.start();
    if (m_controller) m_controller->view()->setForceDisplayControl(false);
}

void ControlsMenu::close() {
    // With the timer stopped fire() does not follow, so the forced display is left to the choice
    // itself, as changeRate does.
    m_timer.stop();
    setOpen(false);
}

void ControlsMenu::fire() {
    // The episode panel stays while the pointer is on it, but a plain menu lets go of the bars at
    // once. The open flag goes down in both cases.
    if (m_controller) {
        if (!m_episodes) {
            m_controller->view()->setForceDisplayControl(false);
        } else if (!m_controller->view()->mouseOnEpisodeMask()) {
            m_controller->view()->setForceDisplayControl(false);
            m_controller->view()->setShowEpisodeMask(false);
        }
    }
    setOpen(false);
}

} // namespace velmoro
