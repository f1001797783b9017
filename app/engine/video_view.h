#pragma once

#include "engine/video_output.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmoro {

// Shows one VideoOutput, letterboxed. Any number of views may show the same output; it renders
// at the largest size they show it at.
class VideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmoro::VideoOutput* output READ output WRITE setOutput NOTIFY outputChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
public:
    explicit VideoView(QQuickItem* parent = nullptr);
    ~VideoView() override;

    VideoOutput* output() const { return m_output; }
    void setOutput(VideoOutput* output);
    bool hasFrame() const { return m_output && m_output->frameNumber() > 0; }

    // The rectangle the picture fills inside `size`, keeping the video's aspect.
    static QRectF fitRect(QSizeF size, QSize video);

    // Where a frame rendered at `frame` device pixels goes inside a view of `size`. A frame of the
    // size the view shows the picture at (within a pixel of rounding) keeps its own size and is
    // drawn pixel for pixel (`exact`); any other is scaled into the fitted rectangle.
    struct Placement {
        QRectF rect;
        bool exact = false;
    };
    static Placement place(QSizeF size, QSize video, QSize frame, qreal devicePixelRatio);

signals:
    void outputChanged();
    void hasFrameChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void onVideoSize();
    void reportShownHeight();
    void reportTarget();
    void withdrawTarget();

    QPointer<VideoOutput> m_output;
    std::shared_ptr<FramePool> m_pool;
    QSize m_target;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_sizeConnection;
    bool m_hadFrame = false;
};

} // namespace velmoro
