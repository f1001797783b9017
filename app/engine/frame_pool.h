#pragma once

#include <QImage>
#include <QMutex>
#include <QSize>

#include <map>
#include <memory>
#include <vector>

class QOpenGLFramebufferObject;

namespace velmoro {

// The frames of one video output, handed from the thread that renders them to the views that
// show them (Qt Quick's render threads, one per window). A view holds the frame it samples until
// it takes the next one; a held buffer is never rendered into, resized or freed. OpenGL fences
// order the two sides: the producer's tells a view that a frame is complete, a view's tells the
// producer that the frame it let go is no longer read.
class FramePool {
public:
    struct Frame {
        unsigned texture = 0; // OpenGL path
        QImage image;         // software path
        QSize size;           // the size it was rendered at
        quint64 number = 0;   // 0: nothing rendered yet
    };

    FramePool();
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // ---- views (Qt Quick's render thread, its OpenGL context current for textures) ----

    // The newest frame, now held by `holder`; the frame it held before is let go.
    Frame acquire(const void* holder);
    void release(const void* holder);

    // ---- views (GUI thread) ----

    // The size, in device pixels, at which `view` shows the picture; frames are rendered at the
    // largest. An empty size withdraws it.
    void setTarget(const void* view, QSize pixels);

    // ---- the producer (its own thread, its OpenGL context current) ----

    QSize targetSize() const;
    // A buffer nobody holds, of `size`, to render into; -1 when none can be had.
    int beginGl(QSize size);
    unsigned framebuffer(int buffer) const;
    void publishGl(int buffer, quint64 number);
    void publishImage(QImage image, quint64 number);
    // Nothing to show until the next frame: the last one belonged to a medium that is gone.
    void withdraw();
    // The producer ends: buffers nobody holds go now, held ones when let go.
    void endGl();

private:
    struct Buffer {
        std::unique_ptr<QOpenGLFramebufferObject> fbo;
        void* ready = nullptr;    // GLsync: rendering done
        void* released = nullptr; // GLsync: the last view to let it go is done reading
        int holders = 0;
        quint64 number = 0;
    };
    void letGo(const void* holder);
    void dropIfOrphaned(int index);

    mutable QMutex m_lock;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    std::map<const void*, int> m_held;
    std::map<const void*, QSize> m_targets;
    int m_latest = -1;
    bool m_producerGone = false;
    QImage m_image;
    quint64 m_imageNumber = 0;
};

} // namespace velmoro
