#pragma once

#include "engine/player.h"

#include <atomic>

struct mpv_handle;
struct mpv_event;

namespace velmoro {

class MpvVideoOutput;

// The libmpv player. Its render context exists from construction, so media may be opened
// before any view shows them. Properties are observed; events are handled on the GUI thread.
class MpvPlayer : public Player {
    Q_OBJECT
public:
    explicit MpvPlayer(QObject* parent = nullptr);
    ~MpvPlayer() override;

    QCoro::Task<bool> open(const QString& url, bool play = true) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionMs) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void next() override;
    void previous() override;
    void setSubtitleBottomMargin(int pixels) override;
    VideoOutput* videoOutput() const override;

signals:
    void openFinished(bool ok);

private:
    void handleEvents();
    void handleEvent(const mpv_event& event);
    void refreshPlaying();
    void onTimePos(qint64 ms);
    void onFrame();
    void command(std::initializer_list<const char*> args);
    void applySubtitleLayout();
    void chooseSubtitleTrack();

    mpv_handle* m_mpv = nullptr;
    MpvVideoOutput* m_output = nullptr;
    bool m_paused = true;
    bool m_idle = true;
    int m_subtitleBottomMargin = 24;
    static constexpr qint64 kPositionStepMs = 200;
    qint64 m_latestPosition = 0;
    std::atomic_bool m_wakeupPending{false};
};

} // namespace velmoro
