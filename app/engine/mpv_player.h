#pragma once

#include "engine/engine.h"
#include "engine/player.h"

#include <QHash>
#include <QSize>
#include <atomic>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;

namespace velmoro {

class MpvVideoOutput;

// The libmpv player. Its render context exists from construction, so media may be opened
// before any view shows them. Properties are observed; events are handled on the GUI thread.
class MpvPlayer : public Player {
    Q_OBJECT
public:
    explicit MpvPlayer(QObject* parent = nullptr, PlayerUse use = PlayerUse::content);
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

private:
    // One open's answer: the file it loaded started, or failed, or was replaced first.
    struct OpenWait;
    void settle(const std::shared_ptr<OpenWait>& wait, bool ok);
    void onLoadfileReply(uint64_t serial, int error, int64_t entryId);
    void entryDone(int64_t entryId, bool ok);

    void handleEvents();
    void handleEvent(const mpv_event& event);
    void refreshPlaying();
    void onTimePos(qint64 ms);
    void onFrame();
    void command(std::initializer_list<const char*> args);
    void applySubtitleLayout();
    // Lets the file waiting in the preloaded hook go on.
    void continueHook();
    void selectVideo(bool on);
    bool waitsWithoutVideo() const { return m_use == PlayerUse::advert; }

    mpv_handle* m_mpv = nullptr;
    MpvVideoOutput* m_output = nullptr;
    bool m_paused = true;
    bool m_idle = true;
    // An ad waiting to be played holds no video decoder (a whole frame pool at 720p): opened
    // paused, or paused at its end, its picture is decoded when it plays. Only with an audio
    // track: mpv ends a file with no stream selected.
    PlayerUse m_use = PlayerUse::content;
    bool m_standbyOpen = false; // the file being opened waits in standby
    bool m_audioOff = false;    // the file being opened was opened without audio
    bool m_nullAudioAsked = false; // or with its audio to no output, the device known missing
    bool m_hasAudio = false;    // the current file plays an audio track
    bool m_videoWaits = false;  // its video is deselected until play()
    int m_subtitleBottomMargin = 24;
    static constexpr qint64 kPositionStepMs = 200;
    qint64 m_latestPosition = 0;
    std::atomic_bool m_wakeupPending{false};
    uint64_t m_openSerial = 0;
    // By loadfile serial until mpv names the playlist entry, then by entry id.
    QHash<uint64_t, std::shared_ptr<OpenWait>> m_opensBySerial;
    QHash<int64_t, std::shared_ptr<OpenWait>> m_opensByEntry;
    // Entries that ended before their loadfile's answer named them.
    QHash<int64_t, bool> m_entriesDone;
    std::shared_ptr<OpenWait> m_afterRedirect;
    int64_t m_startedEntry = -1;
    uint64_t m_fileSerial = 0; // files started, for their length reads
    QSize m_videoSize{0, 0};
    // The preloaded hook a file waits in while its subtitle track is chosen.
    std::optional<uint64_t> m_heldHook;
};

// Waited on by one `open`; fires once.
class MpvOpenSignal : public QObject {
    Q_OBJECT
signals:
    void finished(bool ok);
};

} // namespace velmoro
