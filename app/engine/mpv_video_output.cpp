#include "engine/mpv_video_output.h"

#include "engine/frame_pool.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSemaphore>
#include <QThread>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcOutput, "VideoOutput")

void* getProcAddress(void* ctx, const char* name) {
    auto* gl = static_cast<QOpenGLContext*>(ctx);
    return reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name)));
}

// Frames before the medium tells its size still have to be drawn, or playback waits on us.
constexpr QSize kFallbackSize{64, 36};
// With no view on screen the picture is still drawn (a preloaded player shows its first frame the
// moment a view appears, and a view may wait for that frame to show itself), but small: the three
// ad players preloaded at start held a 1280x720 picture each that nobody saw. A view appearing
// asks for a redraw at its own size.
constexpr QSize kHiddenBound{320, 320};
// How long images for the next frames are kept once no frame comes.
constexpr auto kSpareImagesKept = std::chrono::seconds(1);
} // namespace

bool MpvVideoOutput::openGlAvailable() {
    static const bool available = [] {
        if (qEnvironmentVariableIsSet("VELMORO_VIDEO_SOFTWARE")) return false;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return false;
        // Qt 6.4 still answers OpenGL above when the software renderer was chosen.
        if (QQuickWindow::sceneGraphBackend() == QLatin1String("software") ||
            qgetenv("QT_QUICK_BACKEND") == "software")
            return false;
        if (!QOpenGLContext::globalShareContext()) return false;
        QOpenGLContext probe;
        probe.setShareContext(QOpenGLContext::globalShareContext());
        return probe.create();
    }();
    return available;
}

// The thread that owns the render context: every render-API call happens here, and it makes no
// other libmpv call (the render API forbids blocking calls on the rendering thread).
class MpvVideoOutput::Renderer : public QThread {
public:
    Renderer(MpvVideoOutput* output, mpv_handle* mpv, bool gl) : m_output(output), m_mpv(mpv) {
        if (gl) {
            m_gl = std::make_unique<QOpenGLContext>();
            m_gl->setShareContext(QOpenGLContext::globalShareContext());
            m_gl->setFormat(QOpenGLContext::globalShareContext()->format());
            // Surfaces are made on the GUI thread; the context is used only on this one.
            m_surface = std::make_unique<QOffscreenSurface>();
            m_surface->setFormat(m_gl->format());
            m_surface->create();
            if (!m_gl->create()) {
                qCWarning(lcOutput) << "OpenGL context failed; using the software renderer";
                m_gl.reset();
            } else {
                m_gl->moveToThread(this);
            }
        }
        setObjectName(QStringLiteral("video output"));
        start();
        m_created.acquire(); // the render context must exist before the player opens anything
    }

    ~Renderer() override {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        wait();
    }

    bool usesGl() const { return m_gl != nullptr && m_render; }
    bool ok() const { return m_render != nullptr; }

    void setVideoSize(QSize size) {
        {
            std::lock_guard lock(m_mutex);
            m_videoSize = size;
            m_redraw = true;
        }
        m_wake.notify_one();
    }
    // Withdrawn on this thread, so that a frame drawn before cannot be published after it.
    void setBlank(bool blank) {
        {
            std::lock_guard lock(m_mutex);
            m_blank = blank;
            m_withdraw = m_withdraw || blank;
        }
        m_wake.notify_one();
    }
    // Draws the current frame again (a new size while paused).
    void redraw() {
        {
            std::lock_guard lock(m_mutex);
            m_redraw = true;
        }
        m_wake.notify_one();
    }

protected:
    void run() override {
        create();
        m_created.release();
        if (!m_render) return;
        for (;;) {
            bool redraw = false;
            bool blank = false;
            QSize videoSize;
            {
                std::unique_lock lock(m_mutex);
                const auto woken = [this] { return m_quit || m_update || m_redraw || m_withdraw; };
                // Paused (or between clips), the images nobody holds go: a preloaded player keeps
                // only the frame it shows, and the short-drama view has five of them.
                if (!m_wake.wait_for(lock, kSpareImagesKept, woken)) {
                    lock.unlock();
                    dropSpareImages();
                    lock.lock();
                    m_wake.wait(lock, woken);
                }
                if (m_quit) break;
                if (std::exchange(m_withdraw, false)) m_output->m_pool->withdraw();
                blank = m_blank;
                redraw = m_redraw && m_frames > 0;
                m_update = m_redraw = false;
                videoSize = m_videoSize;
            }
            const bool frame = mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
            if ((frame || redraw) && !blank) render(videoSize);
        }
        mpv_render_context_free(m_render);
        m_render = nullptr;
        if (m_gl) {
            m_output->m_pool->endGl();
            m_gl->doneCurrent();
            m_gl.reset();
        }
    }

private:
    void create() {
        int advanced = 0; // without advanced control mpv renders on every update by itself
        if (m_gl) {
            if (!m_gl->makeCurrent(m_surface.get())) {
                qCWarning(lcOutput) << "OpenGL context not usable; using the software renderer";
                m_gl.reset();
            } else {
                mpv_opengl_init_params init{&getProcAddress, m_gl.get()};
                mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                             {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                             {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                             {MPV_RENDER_PARAM_INVALID, nullptr}};
                if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
                    qCWarning(lcOutput) << "mpv OpenGL render context failed; using the software renderer";
                    m_render = nullptr;
                    m_gl->doneCurrent();
                    m_gl.reset();
                }
            }
        }
        if (!m_render) {
            mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                         {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
                qCWarning(lcOutput) << "mpv software render context failed";
                m_render = nullptr;
                return;
            }
        }
        // Called on mpv's threads.
        mpv_render_context_set_update_callback(
            m_render,
            [](void* self) {
                auto* r = static_cast<Renderer*>(self);
                {
                    std::lock_guard lock(r->m_mutex);
                    r->m_update = true;
                }
                r->m_wake.notify_one();
            },
            this);
    }

    // The size views show the picture at; with none, the video's own (or a stand-in) within a
    // small bound.
    QSize renderSize(QSize videoSize) const {
        const QSize target = m_output->m_pool->targetSize();
        if (!target.isEmpty()) return target;
        if (!videoSize.isValid() || videoSize.isEmpty()) return kFallbackSize;
        if (videoSize.width() <= kHiddenBound.width() && videoSize.height() <= kHiddenBound.height()) return videoSize;
        return videoSize.scaled(kHiddenBound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }

    void render(QSize videoSize) {
        const QSize size = renderSize(videoSize);
        FramePool& pool = *m_output->m_pool;
        if (m_gl) {
            const int buffer = pool.beginGl(size);
            if (buffer < 0) return; // every buffer is in use: this frame is dropped
            mpv_opengl_fbo fbo{static_cast<int>(pool.framebuffer(buffer)), size.width(), size.height(), 0};
            // No flip: a native OpenGL texture in Qt Quick keeps OpenGL's bottom-up row order, so
            // the frame must be stored the way OpenGL draws it (checked by tst_engine_view).
            int flipY = 0;
            mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                         {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_render(m_render, params) < 0) return;
            pool.publishGl(buffer, ++m_frames);
        } else {
            QImage frame = freeImage(size);
            int sw[2] = {size.width(), size.height()};
            size_t stride = static_cast<size_t>(frame.bytesPerLine());
            // "bgr0" is QImage's RGB32 in memory: the software scene graph draws it as it is,
            // where any other format is converted (and copied) on every frame.
            mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                         {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                         {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                         // Written through the shared data on purpose: bits() would detach from
                                         // the copy kept for reuse, a new image again.
                                         {MPV_RENDER_PARAM_SW_POINTER, const_cast<uchar*>(frame.constBits())},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_render(m_render, params) < 0) return;
            // mpv leaves the padding byte 0; RGB32 wants it 0xff (drawn into a layer or any
            // image with alpha the picture would be transparent).
            for (int y = 0; y < size.height(); ++y) {
                auto* row = reinterpret_cast<quint32*>(const_cast<uchar*>(frame.constScanLine(y)));
                for (int x = 0; x < size.width(); ++x) row[x] |= 0xff000000u;
            }
            pool.publishImage(std::move(frame), ++m_frames);
        }
        m_output->m_frames.store(m_frames);
        if (!m_output->m_frameNotifyPending.exchange(true))
            QMetaObject::invokeMethod(m_output, &MpvVideoOutput::onFrame, Qt::QueuedConnection);
    }

    // An image nobody else holds any more (views and the pool let go of it), of this size; a new
    // one only when none is free. A fresh 1-4 MB image per frame cost a page fault per 4 KiB
    // written and an munmap per frame let go, more CPU than scaling the picture.
    QImage freeImage(QSize size) {
        std::erase_if(m_images, [&](const QImage& i) { return i.size() != size; });
        for (QImage& i : m_images)
            if (i.isDetached()) return i;
        QImage image(size, QImage::Format_RGB32);
        // Three in flight at most: the one a view shows, the one published, the one being drawn.
        if (m_images.size() < 3) m_images.push_back(image);
        return image;
    }

    void dropSpareImages() {
        std::erase_if(m_images, [](const QImage& i) { return i.isDetached(); });
    }

    MpvVideoOutput* m_output;
    mpv_handle* m_mpv;
    std::vector<QImage> m_images;
    mpv_render_context* m_render = nullptr;
    std::unique_ptr<QOpenGLContext> m_gl;
    std::unique_ptr<QOffscreenSurface> m_surface;
    QSemaphore m_created;
    quint64 m_frames = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_update = false;
    bool m_redraw = false;
    bool m_withdraw = false;
    bool m_blank = false; // what mpv draws now is no picture (no video selected)
    QSize m_videoSize;
};

MpvVideoOutput::MpvVideoOutput(mpv_handle* mpv, QObject* parent)
    : VideoOutput(parent), m_pool(std::make_shared<FramePool>()) {
    m_renderer = std::make_unique<Renderer>(this, mpv, openGlAvailable());
    m_gl = m_renderer->usesGl();
}

MpvVideoOutput::~MpvVideoOutput() {
    m_renderer.reset(); // frees the render context, before the player's core goes
}

void MpvVideoOutput::onFrame() {
    m_frameNotifyPending = false;
    emit frameReady();
}

void MpvVideoOutput::redraw() {
    if (m_redrawHolds == 0 && m_frames.load() > 0) m_renderer->redraw();
}

void MpvVideoOutput::holdRedraws(bool hold) {
    m_redrawHolds = std::max(0, m_redrawHolds + (hold ? 1 : -1));
    if (!hold) redraw();
}

void MpvVideoOutput::setBlank(bool blank) { m_renderer->setBlank(blank); }

void MpvVideoOutput::setVideoSize(QSize size) {
    if (size == m_videoSize) return;
    m_videoSize = size;
    emit videoSizeChanged();
    // A frame drawn before the size was known sits letterboxed in a stand-in target; paused,
    // no next frame would replace it, so the current one is drawn again at the real size.
    m_renderer->setVideoSize(size);
}

} // namespace velmoro
