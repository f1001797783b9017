#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmoro {

class FramePool;

// The picture of one player. It renders every frame itself, shown or not, so that a player
// plays the same whether zero, one or several views show it.
class VideoOutput : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
public:
    using QObject::QObject;

    // Either OpenGL textures shared with Qt Quick's contexts, or (software path) images.
    virtual bool usesTexture() const = 0;
    virtual QSize videoSize() const = 0;
    // Where views take frames from; it outlives the output while a view holds a frame.
    virtual std::shared_ptr<FramePool> framePool() const = 0;
    // Draws the current picture again: a paused one at a view's new size or subtitle layout.
    virtual void redraw() {}
    // Counts rendered frames; views compare it to skip unchanged frames.
    virtual quint64 frameNumber() const = 0;

    // The height, in the window's logical pixels, at which a view shows the picture (the last
    // view to change it wins); 0 until a view reports. Subtitles are sized for it.
    double shownHeight() const { return m_shownHeight; }
    void setShownHeight(double height) {
        if (qAbs(height - m_shownHeight) < 0.5) return;
        m_shownHeight = height;
        emit shownHeightChanged();
    }

signals:
    void frameReady();
    void videoSizeChanged();
    void shownHeightChanged();

private:
    double m_shownHeight = 0;
};

} // namespace velmoro
