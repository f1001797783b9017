#pragma once

#include "pages/player_core/player_core_controller.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <functional>

namespace velmoro {

// The decisions of the controls drawn over one video view (normal or fullscreen): when the bars
// show and hide, double-click, the keyboard table. The QML only lays out and binds.
class PlayerControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmoro::PlayerCoreController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen WRITE setFullscreen NOTIFY fullscreenChanged)
    // The bars are built at all / shown (a false `barsVisible` with `mount` is the fade-out).
    Q_PROPERTY(bool mount READ mount NOTIFY barsChanged)
    Q_PROPERTY(bool barsVisible READ barsVisible NOTIFY barsChanged)
public:
    static constexpr int kHideMs = 5000;
    static constexpr int kDoubleClickMs = 400;
    static constexpr int kSubtitleMargin = 24;
    static constexpr int kBarHeight = 56;

    explicit PlayerControls(QObject* parent = nullptr);

    PlayerCoreController* controller() const { return m_controller; }
    void setController(PlayerCoreController* c);
    bool fullscreen() const { return m_fullscreen; }
    // The theme: the normal view shows its bars on creation, the fullscreen one does not.
    void setFullscreen(bool on);
    bool mount() const { return m_mount; }
    bool barsVisible() const { return m_visible; }

    Q_INVOKABLE void pointerMoved();
    Q_INVOKABLE void pointerEntered();
    Q_INVOKABLE void pointerExited();
    // The fade-out ended.
    Q_INVOKABLE void fadeFinished();
    // A click was released on the video at `nowMs` (monotonic); true when it toggled fullscreen.
    Q_INVOKABLE bool released(qint64 nowMs);
    Q_INVOKABLE bool released() { return released(m_clock.elapsed()); }
    // The keyboard table; true when the key was one of it.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // The seek bar's press and release.
    Q_INVOKABLE void seekStarted();
    Q_INVOKABLE void seekEnded();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void exitFullscreen();

    // MM:SS under an hour, HH:MM:SS up to a day, DDD:HH:MM:SS beyond; chosen by the total.
    Q_INVOKABLE static QString formatTime(qint64 ms, qint64 totalMs);
    Q_INVOKABLE static QString positionText(qint64 positionMs, qint64 totalMs);

    // Seams over the fullscreen service, for tests.
    std::function<void()> onToggleFullscreen;
    std::function<void()> onExitFullscreen;
    bool hideTimerActive() const { return m_hide.isActive(); }

Q_SIGNALS:
    void controllerChanged();
    void fullscreenChanged();
    void barsChanged();

private:
    void show(bool checkForced);
    void hide();
    void setBars(bool mount, bool visible);

    QPointer<PlayerCoreController> m_controller;
    bool m_fullscreen = false;
    bool m_mount = true;
    bool m_visible = true;
    bool m_checkForced = false;
    QTimer m_hide;
    QElapsedTimer m_clock;
    qint64 m_lastRelease = 0;
};

// One menu button of the controls (speed, resolution, episodes): its open flag, its close timer
// and what it does to the forced display of the bars.
class ControlsMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmoro::PlayerCoreController* controller MEMBER m_controller NOTIFY changed)
    // The episode button drives the episode panel instead of a menu.
    Q_PROPERTY(bool episodes MEMBER m_episodes NOTIFY changed)
    Q_PROPERTY(int closeDelay READ closeDelay WRITE setCloseDelay NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    explicit ControlsMenu(QObject* parent = nullptr);
    ~ControlsMenu() override;

    bool isOpen() const { return m_open; }
    int closeDelay() const { return m_timer.interval(); }
    void setCloseDelay(int ms) { m_timer.setInterval(ms); emit changed(); }
    void setController(PlayerCoreController* c) { m_controller = c; }
    void setEpisodes(bool on) { m_episodes = on; }

    Q_INVOKABLE void press();
    Q_INVOKABLE void buttonEntered();
    Q_INVOKABLE void buttonExited();
    Q_INVOKABLE void menuEntered();
    Q_INVOKABLE void menuExited();
    // A choice was made in the menu.
    Q_INVOKABLE void close();
    bool closing() const { return m_timer.isActive(); }

Q_SIGNALS:
    void changed();
    void openChanged();

private:
    void setOpen(bool open);
    void fire();

    QPointer<PlayerCoreController> m_controller;
    bool m_episodes = false;
    bool m_open = false;
    QTimer m_timer;
};

} // namespace velmoro
