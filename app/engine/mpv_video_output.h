#pragma once

#include "engine/video_output.h"

#include <atomic>
#include <memory>

struct mpv_handle;

namespace velmoro {

class FramePool;

// libmpv's render context for one player. Made together with the player, before anything is
// opened (vo=libmpv refuses files without one). Frames are rendered on a thread of the output's
// own, shown or not, at the largest size a view shows them (the video's size when no view does):
// OpenGL into textures of a context shared with Qt Quick's, or the software render API when
// there is no OpenGL (offscreen platform). The GUI thread never renders.
class MpvVideoOutput : public VideoOutput {
    Q_OBJECT
public:
    MpvVideoOutput(mpv_handle* mpv, QObject* parent = nullptr);
    ~MpvVideoOutput() override;

    bool usesTexture() const override { return m_gl; }
    QSize videoSize() const override { return m_videoSize; }
    quint64 frameNumber() const override { return m_frames.load(); }
    std::shared_ptr<FramePool> framePool() const override { return m_pool; }
    void redraw() override;

    void setVideoSize(QSize size);
    // While the player has no video selected, views show nothing (not the picture of a medium
    // before, nor what mpv draws without one).
    void setBlank(bool blank);
    // While the player changes the subtitle layout property by property, a paused picture is not
    // drawn again: libmpv may keep what it drew half-way. The last to let go draws it once.
    void holdRedraws(bool hold);
    // Whether players made now get the OpenGL path (decided once per process).
    static bool openGlAvailable();

private:
    class Renderer;
    void onFrame();

    std::shared_ptr<FramePool> m_pool;
    std::unique_ptr<Renderer> m_renderer;
    bool m_gl = false;
    QSize m_videoSize;
    std::atomic<quint64> m_frames{0};
    std::atomic_bool m_frameNotifyPending{false};
    int m_redrawHolds = 0; // layouts being applied
};

} // namespace velmoro
