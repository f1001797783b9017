#pragma once

#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// Window fullscreen for the tool bar, the video-fullscreen flag the player view sets, and the
// action that hands keyboard focus back to the current section's player afterwards.
class FullscreenService : public QObject, public Registered<FullscreenService> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(FullscreenService)
    Q_PROPERTY(bool isFullscreen READ isFullscreen NOTIFY isFullscreenChanged)
    Q_PROPERTY(bool isVideoFullscreen READ isVideoFullscreen NOTIFY isVideoFullscreenChanged)
public:
    explicit FullscreenService(QObject* parent);

    QCoro::Task<> init();

    bool isFullscreen() const { return m_isFullscreen; }
    bool isVideoFullscreen() const { return m_isVideoFullscreen; }

    Q_INVOKABLE void toggleWindowFullscreen();
    Q_INVOKABLE void enterWindowFullscreen();
    Q_INVOKABLE void exitWindowFullscreen();
    // Re-reads the window; called at start and after every video-fullscreen change.
    void refreshFullscreen();

    // The player's video over the whole screen: a second view of the same player, shown alone
    // in the window made fullscreen. Leaving gives the keyboard back to the section's player
    // after a frame.
    Q_INVOKABLE void enterVideoFullscreen();
    Q_INVOKABLE void exitVideoFullscreen();
    Q_INVOKABLE void toggleVideoFullscreen();

    using Action = std::function<void()>;
    void setFocusRestorer(Action restorer) { m_focusRestorer = std::move(restorer); }

    // Seams over the window manager, for tests.
    struct Window {
        std::function<bool()> isFullScreen;
        std::function<void(bool)> setFullScreen;
    };
    void setWindow(Window window) { m_window = std::move(window); }

Q_SIGNALS:
    void isFullscreenChanged();
    void isVideoFullscreenChanged();

private:
    void setIsFullscreen(bool on);
    void setVideoFullscreen(bool on);
    Window m_window;
    bool m_isFullscreen = false;
    bool m_isVideoFullscreen = false;
    Action m_focusRestorer;
};

} // namespace velmoro
