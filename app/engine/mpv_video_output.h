#pragma once

#include "engine/video_output.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace velmoro {

// libmpv's render context for one player. Made together with the player, before anything is
// opened (vo=libmpv refuses files without one). OpenGL into textures of its own context shared
// with Qt Quick's; the software render API when there is no OpenGL (offscreen platform).
class MpvVideoOutput : public VideoOutput {
    Q_OBJECT
public:
    MpvVideoOutput(mpv_handle* mpv, QObject* parent = nullptr);
    ~MpvVideoOutput() override;

    bool usesTexture() const override { return m_gl != nullptr; }
    unsigned textureId() const override;
    QImage image() const override { return m_image; }
    QSize videoSize() const override { return m_videoSize; }
    quint64 frameNumber() const override { return m_frames; }

    void setVideoSize(QSize size);
    // Whether players made now get the OpenGL path (decided once per process).
    static bool openGlAvailable();

private:
    void onUpdate();
    void render();
    void renderGl(QSize size);
    void renderSoftware(QSize size);

    mpv_render_context* m_render = nullptr;
    std::unique_ptr<QOpenGLContext> m_gl;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo[2];
    int m_front = 0;
    QImage m_image;
    QSize m_videoSize;
    quint64 m_frames = 0;
    std::atomic_bool m_updatePending{false};
};

} // namespace velmoro
