#include "engine/video_view.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

namespace velmoro {

VideoView::VideoView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void VideoView::setOutput(VideoOutput* output) {
    if (output == m_output) return;
    disconnect(m_frameConnection);
    disconnect(m_sizeConnection);
    m_output = output;
    if (m_output) {
        m_frameConnection = connect(m_output, &VideoOutput::frameReady, this, [this] {
            if (!m_hadFrame) {
                m_hadFrame = true;
                emit hasFrameChanged();
            }
            update();
        });
        m_sizeConnection = connect(m_output, &VideoOutput::videoSizeChanged, this, &VideoView::reportShownHeight);
    }
    reportShownHeight();
    m_hadFrame = hasFrame();
    emit outputChanged();
    emit hasFrameChanged();
    update();
}

void VideoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) reportShownHeight();
}

void VideoView::reportShownHeight() {
    if (m_output && !size().isEmpty()) m_output->setShownHeight(fitRect(size(), m_output->videoSize()).height());
}

QRectF VideoView::fitRect(QSizeF size, QSize video) {
    if (video.isEmpty() || size.isEmpty()) return QRectF(QPointF(0, 0), size);
    const QSizeF scaled = QSizeF(video).scaled(size, Qt::KeepAspectRatio);
    return QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
}

QSGNode* VideoView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (!m_output || m_output->frameNumber() == 0 || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    QQuickWindow* win = window();
    QSGTexture* texture = nullptr;
    QSize textureSize;
    if (m_output->usesTexture()) {
        if (win->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL || !m_output->textureId()) {
            delete node;
            return nullptr;
        }
        textureSize = m_output->videoSize().isEmpty() ? QSize(64, 36) : m_output->videoSize();
        texture = QNativeInterface::QSGOpenGLTexture::fromNative(m_output->textureId(), win, textureSize);
    } else {
        const QImage image = m_output->image();
        if (image.isNull()) {
            delete node;
            return nullptr;
        }
        textureSize = image.size();
        texture = win->createTextureFromImage(image);
    }
    if (!node) {
        node = win->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(texture); // the node deletes the previous texture
    node->setRect(fitRect(size(), textureSize));
    return node;
}

} // namespace velmoro
