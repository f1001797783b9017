#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWindow>

namespace velmoro {

// The window facility over the one main window: position, size, centring, show, focus,
// minimise, maximise, fullscreen, close and the system move started by the tool bar.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QWindow* window, QObject* parent = nullptr);

    QWindow* window() const { return m_window; }
    bool isReady() const { return m_window != nullptr; }

    QPoint position() const;
    QSize size() const;
    void setMinimumSize(QSize size);
    void setSize(QSize size);
    void centreOn(const QRect& displayGeometry);
    void show();
    void focus();
    void minimise();
    void maximise();
    void restore();
    bool isMaximised() const;
    bool isFullScreen() const;
    void setFullScreen(bool on);
    void close();
    bool startSystemMove();
    // A press on an edge or corner of the frameless window hands the resize to the window manager.
    bool startSystemResize(Qt::Edges edges);
    // A double click on the tool bar: maximised <-> the size before.
    void toggleMaximised();

Q_SIGNALS:
    void fullScreenChanged(bool fullScreen);
    // The window was minimised or hidden: the application went into the background. Losing
    // the focus is not that: a viewer may watch while typing in another window.
    void wentToBackground();
    void resized(QSize size);
    void windowStateChanged();

private:
    QPointer<QWindow> m_window;
};

} // namespace velmoro
