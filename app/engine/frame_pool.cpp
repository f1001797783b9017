#include "engine/frame_pool.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

namespace velmoro {
namespace {

// More than the views of one output ever hold at once, plus the newest and the one being drawn.
constexpr int kMaxBuffers = 6;

// Fences need OpenGL 3.2, OpenGL ES 3 or ARB_sync; without them each side waits for the GPU.
QOpenGLExtraFunctions* syncFunctions() {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx) return nullptr;
    const QSurfaceFormat f = ctx->format();
    const bool fences = ctx->isOpenGLES() ? f.majorVersion() >= 3
                                          : f.version() >= qMakePair(3, 2) || ctx->hasExtension("GL_ARB_sync");
    return fences ? ctx->extraFunctions() : nullptr;
}

void* fence() {
    if (QOpenGLExtraFunctions* gl = syncFunctions()) {
        GLsync sync = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl->glFlush(); // a fence never flushed may never signal for the other context
        return sync;
    }
    if (QOpenGLContext* ctx = QOpenGLContext::currentContext()) ctx->functions()->glFinish();
    return nullptr;
}

// The current context's later commands wait for the fence (on the GPU, not on this thread).
void waitFor(void* sync) {
    if (!sync) return;
    if (QOpenGLExtraFunctions* gl = syncFunctions()) gl->glWaitSync(static_cast<GLsync>(sync), 0, GL_TIMEOUT_IGNORED);
}

void deleteFence(void*& sync) {
    if (!sync) return;
    if (QOpenGLExtraFunctions* gl = syncFunctions()) gl->glDeleteSync(static_cast<GLsync>(sync));
    sync = nullptr;
}

} // namespace

FramePool::FramePool() = default;

FramePool::~FramePool() {
    // Without a current context Qt frees the OpenGL objects once one of the group is current;
    // fences left here are a few bytes in the driver.
    for (auto& b : m_buffers)
        if (b) {
            deleteFence(b->ready);
            deleteFence(b->released);
        }
}

FramePool::Frame FramePool::acquire(const void* holder) {
    QMutexLocker lock(&m_lock);
    Frame frame;
    if (m_latest < 0) {
        letGo(holder); // a withdrawn buffer
        if (m_image.isNull()) return frame;
        frame.image = m_image;
        frame.size = m_image.size();
        frame.number = m_imageNumber;
        return frame;
    }
    auto held = m_held.find(holder);
    if (held == m_held.end() || held->second != m_latest) {
        letGo(holder);
        Buffer& b = *m_buffers[m_latest];
        ++b.holders;
        m_held[holder] = m_latest;
        // This view's context waits for the producer's drawing before it samples.
        waitFor(b.ready);
    }
    const Buffer& b = *m_buffers[m_held[holder]];
    frame.texture = b.fbo->texture();
    frame.size = b.fbo->size();
    frame.number = b.number;
    return frame;
}

void FramePool::release(const void* holder) {
    QMutexLocker lock(&m_lock);
    letGo(holder);
}

void FramePool::letGo(const void* holder) {
    auto held = m_held.find(holder);
    if (held == m_held.end()) return;
    const int index = held->second;
    m_held.erase(held);
    Buffer& b = *m_buffers[index];
    --b.holders;
    // What this view drew with the buffer must be done before anyone draws into it.
    deleteFence(b.released);
    b.released = fence();
    dropIfOrphaned(index);
}

void FramePool::dropIfOrphaned(int index) {
    Buffer& b = *m_buffers[index];
    if (!m_producerGone || b.holders > 0) return;
    deleteFence(b.ready);
    deleteFence(b.released);
    m_buffers[index].reset();
}

void FramePool::setTarget(const void* holder, QSize pixels) {
    QMutexLocker lock(&m_lock);
    if (pixels.isEmpty())
        m_targets.erase(holder);
    else
        m_targets[holder] = pixels;
}

QSize FramePool::targetSize() const {
    QMutexLocker lock(&m_lock);
    QSize size;
    for (const auto& [holder, s] : m_targets) size = size.expandedTo(s);
    return size.boundedTo(QSize(8192, 8192));
}

int FramePool::beginGl(QSize size) {
    QMutexLocker lock(&m_lock);
    int pick = -1;
    for (int i = 0; i < int(m_buffers.size()); ++i) {
        const Buffer& b = *m_buffers[i];
        if (i == m_latest || b.holders > 0) continue;
        if (pick < 0 || b.fbo->size() == size) pick = i;
    }
    if (pick < 0) {
        if (int(m_buffers.size()) >= kMaxBuffers) return -1;
        m_buffers.push_back(std::make_unique<Buffer>());
        pick = int(m_buffers.size()) - 1;
    }
    Buffer& b = *m_buffers[pick];
    waitFor(b.released);
    deleteFence(b.released);
    deleteFence(b.ready);
    // Only a buffer nobody samples changes size.
    if (!b.fbo || b.fbo->size() != size) b.fbo = std::make_unique<QOpenGLFramebufferObject>(size);
    return pick;
}

unsigned FramePool::framebuffer(int buffer) const {
    QMutexLocker lock(&m_lock);
    return m_buffers[buffer]->fbo->handle();
}

void FramePool::publishGl(int buffer, quint64 number) {
    void* ready = fence();
    QMutexLocker lock(&m_lock);
    Buffer& b = *m_buffers[buffer];
    b.ready = ready;
    b.number = number;
    m_latest = buffer;
}

void FramePool::publishImage(QImage image, quint64 number) {
    QMutexLocker lock(&m_lock);
    m_image = std::move(image);
    m_imageNumber = number;
}

void FramePool::withdraw() {
    QMutexLocker lock(&m_lock);
    m_latest = -1;
    m_image = QImage();
    m_imageNumber = 0;
}

void FramePool::endGl() {
    QMutexLocker lock(&m_lock);
    m_producerGone = true;
    m_latest = -1;
    for (int i = 0; i < int(m_buffers.size()); ++i)
        if (m_buffers[i]) dropIfOrphaned(i);
}

} // namespace velmoro
