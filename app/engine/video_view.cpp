#include "engine/video_view.h"

#include "engine/frame_pool.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QtMath>

#include <cmath>

namespace velmoro {
namespace {

// Holds the frame it shows until it shows the next one or goes (on the scene graph's thread,
// after the last draw that sampled it).
class VideoNode : public QSGNode {
public:
    VideoNode(std::shared_ptr<FramePool> pool, QSGImageNode* image) : pool(std::move(pool)), image(image) {
        image->setOwnsTexture(true);
        image->setFlag(QSGNode::OwnedByParent);
        appendChildNode(image);
    }
    ~VideoNode() override { pool->release(this); }

    std::shared_ptr<FramePool> pool;
    QSGImageNode* image;
    quint64 number = 0;
};

} // namespace

VideoView::VideoView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

VideoView::~VideoView() { withdrawTarget(); }

void VideoView::setOutput(VideoOutput* output) {
    if (output == m_output) return;
    disconnect(m_frameConnection);
    disconnect(m_sizeConnection);
    withdrawTarget();
    m_output = output;
    m_pool = output ? output->framePool() : nullptr;
    if (m_output) {
        m_frameConnection = connect(m_output, &VideoOutput::frameReady, this, [this] {
            if (!m_hadFrame) {
                m_hadFrame = true;
                emit hasFrameChanged();
            }
            update();
        });
        m_sizeConnection = connect(m_output, &VideoOutput::videoSizeChanged, this, &VideoView::onVideoSize);
    }
    onVideoSize();
    m_hadFrame = hasFrame();
    emit outputChanged();
    emit hasFrameChanged();
    update();
}

void VideoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) onVideoSize();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        reportTarget();
}

void VideoView::onVideoSize() {
    reportShownHeight();
    reportTarget();
}

void VideoView::reportShownHeight() {
    if (m_output && !size().isEmpty()) m_output->setShownHeight(fitRect(size(), m_output->videoSize()).height());
}

// A hidden view asks for nothing: the output renders for the views on screen.
void VideoView::reportTarget() {
    if (!m_pool) return;
    QSize pixels;
    if (m_output && window() && isVisible() && !size().isEmpty()) {
        const QRectF shown = fitRect(size(), m_output->videoSize());
        const qreal ratio = window()->effectiveDevicePixelRatio();
        pixels = QSize(qCeil(shown.width() * ratio), qCeil(shown.height() * ratio));
    }
    if (pixels == m_target) return;
    m_target = pixels;
    m_pool->setTarget(this, pixels);
    if (m_output) m_output->redraw();
}

void VideoView::withdrawTarget() {
    if (!m_pool || m_target.isEmpty()) return;
    m_pool->setTarget(this, {});
    m_target = {};
    if (m_output) m_output->redraw();
}

QRectF VideoView::fitRect(QSizeF size, QSize video) {
    if (video.isEmpty() || size.isEmpty()) return QRectF(QPointF(0, 0), size);
    const QSizeF scaled = QSizeF(video).scaled(size, Qt::KeepAspectRatio);
    return QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
}

VideoView::Placement VideoView::place(QSizeF size, QSize video, QSize frame, qreal devicePixelRatio) {
    const QRectF fit = fitRect(size, video.isEmpty() ? frame : video);
    if (frame.isEmpty() || devicePixelRatio <= 0) return {fit, false};
    const QSizeF own = QSizeF(frame) / devicePixelRatio;
    const QSizeF shown = fit.size() * devicePixelRatio;
    if (std::abs(shown.width() - frame.width()) >= 1 || std::abs(shown.height() - frame.height()) >= 1) return {fit, false};
    const QPointF centre = fit.center();
    return {QRectF(QPointF(centre.x() - own.width() / 2, centre.y() - own.height() / 2), own), true};
}

QSGNode* VideoView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<VideoNode*>(old);
    // Another output: the old frame is let go with its node.
    if (node && node->pool != m_pool) {
        delete node;
        node = nullptr;
    }
    QQuickWindow* win = window();
    if (!m_output || !m_pool || width() <= 0 || height() <= 0 ||
        (m_output->usesTexture() && win->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)) {
        delete node;
        return nullptr;
    }
    if (!node) node = new VideoNode(m_pool, win->createImageNode());
    const FramePool::Frame frame = m_pool->acquire(node);
    if (frame.number == 0) {
        delete node;
        return nullptr;
    }
    if (frame.number != node->number) {
        QSGTexture* texture = frame.texture
                                  ? QNativeInterface::QSGOpenGLTexture::fromNative(frame.texture, win, frame.size)
                                  : win->createTextureFromImage(frame.image);
        node->image->setTexture(texture); // the node deletes the previous texture
        node->number = frame.number;
    }
    // A frame as big as it is shown is drawn as it is, without filtering: the software renderer
    // otherwise scales it bilinearly on every frame, even for the half pixel a rounded size is
    // off by (a sixth of the client's CPU while playing).
    const Placement placed = place(size(), m_output->videoSize(), frame.size, win->effectiveDevicePixelRatio());
    node->image->setFiltering(placed.exact ? QSGTexture::Nearest : QSGTexture::Linear);
    node->image->setRect(placed.rect);
    return node;
}

} // namespace velmoro
