#pragma once

#include <QObject>
#include <QQmlEngine>

namespace velmoro {

// What the views of one player share and nothing else reads: the bars held open by a menu, a
// seek-bar drag, the episode panel over the video and the pointer on it. The normal and the
// fullscreen view both read and write it.
class PlayerViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a player controller's views share one")
    Q_PROPERTY(bool forceDisplayControl READ forceDisplayControl WRITE setForceDisplayControl NOTIFY forceDisplayControlChanged)
    Q_PROPERTY(bool isDragging READ isDragging WRITE setIsDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(bool showEpisodeMask READ showEpisodeMask WRITE setShowEpisodeMask NOTIFY showEpisodeMaskChanged)
    Q_PROPERTY(bool mouseOnEpisodeMask READ mouseOnEpisodeMask WRITE setMouseOnEpisodeMask NOTIFY mouseOnEpisodeMaskChanged)
public:
    using QObject::QObject;

    bool forceDisplayControl() const { return m_forceDisplayControl; }
    bool isDragging() const { return m_isDragging; }
    bool showEpisodeMask() const { return m_showEpisodeMask; }
    bool mouseOnEpisodeMask() const { return m_mouseOnEpisodeMask; }

    void setForceDisplayControl(bool v) { if (v != m_forceDisplayControl) { m_forceDisplayControl = v; emit forceDisplayControlChanged(); } }
    void setIsDragging(bool v) { if (v != m_isDragging) { m_isDragging = v; emit isDraggingChanged(); } }
    void setShowEpisodeMask(bool v) { if (v != m_showEpisodeMask) { m_showEpisodeMask = v; emit showEpisodeMaskChanged(); } }
    void setMouseOnEpisodeMask(bool v) { if (v != m_mouseOnEpisodeMask) { m_mouseOnEpisodeMask = v; emit mouseOnEpisodeMaskChanged(); } }

Q_SIGNALS:
    void forceDisplayControlChanged();
    void isDraggingChanged();
    void showEpisodeMaskChanged();
    void mouseOnEpisodeMaskChanged();

private:
    bool m_forceDisplayControl = false;
    bool m_isDragging = false;
    bool m_showEpisodeMask = false;
    bool m_mouseOnEpisodeMask = false;
};

} // namespace velmoro
