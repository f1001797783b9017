#include "engine/mpv_player.h"

#include "engine/mpv_video_output.h"
#include "platform/memory.h"
#include "platform/tls.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSize>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <mpv/client.h>
#include <vector>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcPlayer, "Player")

// Loadfile replies carry this plus the open's serial.
constexpr uint64_t kOpenReplyBase = uint64_t(1) << 32;
// Reads of a loaded file's length carry this plus the file's serial.
constexpr uint64_t kLengthReadBase = uint64_t(1) << 48;

enum Observed : uint64_t {
    kPause = 1, kIdle, kTimePos, kDuration, kSpeed, kVolume, kPausedForCache, kCacheTime, kEof, kPlaylist,
    kPreloadedHook,
    kWidth, kHeight,
    kSubtitleLayout, // the reply to the last of the subtitle layout's properties
    kCurrentAo,
    kTrackList,      // the preloaded file's tracks, read for the subtitle choice
    kSubtitleChosen, // the reply to setting the chosen subtitle track
};

// Audio outputs are probed once per process, not on every open: without any sound device each
// open tried all of them (100-370 ms before the first frame). The one that worked goes first;
// when none did, files opened within a minute play without audio, as they would after failing
// the probe, then the next open probes again (a device or a sound server may have come up).
constexpr auto kAudioOutputs = "pipewire,pulse,alsa,jack";
struct AudioProbe {
    QString working;
    QDeadlineTimer silentUntil;
};
AudioProbe& audioProbe() {
    static AudioProbe probe;
    return probe;
}
bool audioKnownMissing() {
    const AudioProbe& p = audioProbe();
    return p.working.isEmpty() && !p.silentUntil.isForever() && !p.silentUntil.hasExpired();
}
QByteArray audioOutputs() {
    const AudioProbe& p = audioProbe();
    if (!p.working.isEmpty()) {
        QStringList outputs = QString::fromLatin1(kAudioOutputs).split(QLatin1Char(','));
        outputs.removeAll(p.working);
        outputs.prepend(p.working);
        return outputs.join(QLatin1Char(',')).toUtf8();
    }
    return kAudioOutputs;
}

qint64 toMs(double seconds) { return static_cast<qint64>(std::llround(seconds * 1000.0)); }

// The value of `key` in a node map, or null.
const mpv_node* field(const mpv_node& map, const char* key) {
    if (map.format != MPV_FORMAT_NODE_MAP) return nullptr;
    for (int k = 0; k < map.u.list->num; ++k)
        if (qstrcmp(map.u.list->keys[k], key) == 0) return &map.u.list->values[k];
    return nullptr;
}

QStringList playlistOf(const mpv_node& node) {
    QStringList files;
    if (node.format != MPV_FORMAT_NODE_ARRAY) return files;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node* name = field(node.u.list->values[i], "filename");
        if (name && name->format == MPV_FORMAT_STRING) files << QString::fromUtf8(name->u.string);
    }
    return files;
}

bool isTrackOf(const mpv_node& track, const char* kind) {
    const mpv_node* type = field(track, "type");
    return type && type->format == MPV_FORMAT_STRING && qstrcmp(type->u.string, kind) == 0;
}

bool hasTrackOf(const mpv_node& tracks, const char* kind) {
    if (tracks.format != MPV_FORMAT_NODE_ARRAY) return false;
    for (int i = 0; i < tracks.u.list->num; ++i)
        if (isTrackOf(tracks.u.list->values[i], kind)) return true;
    return false;
}

// The largest picture among the video tracks, 0x0 without one.
QSize largestVideo(const mpv_node& tracks) {
    QSize largest(0, 0);
    if (tracks.format != MPV_FORMAT_NODE_ARRAY) return largest;
    for (int i = 0; i < tracks.u.list->num; ++i) {
        const mpv_node& track = tracks.u.list->values[i];
        if (!isTrackOf(track, "video")) continue;
        const mpv_node* w = field(track, "demux-w");
        const mpv_node* h = field(track, "demux-h");
        if (!w || !h || w->format != MPV_FORMAT_INT64 || h->format != MPV_FORMAT_INT64) continue;
        if (w->u.int64 * h->u.int64 > qint64(largest.width()) * largest.height())
            largest = QSize(int(w->u.int64), int(h->u.int64));
    }
    return largest;
}

// There is no track menu: a medium's subtitles are shown. mpv alone picks a subtitle track only
// when it is flagged default or matches a preferred language, so the player chooses before mpv
// selects (the file's tracks are known, nothing decoded yet): the default one, else the first.
QByteArray subtitleChoice(const mpv_node& tracks) {
    QByteArray chosen = "auto";
    if (tracks.format != MPV_FORMAT_NODE_ARRAY) return chosen;
    for (int i = 0; i < tracks.u.list->num; ++i) {
        const mpv_node& track = tracks.u.list->values[i];
        const mpv_node* type = field(track, "type");
        const mpv_node* id = field(track, "id");
        if (!type || type->format != MPV_FORMAT_STRING || qstrcmp(type->u.string, "sub") != 0) continue;
        if (!id || id->format != MPV_FORMAT_INT64) continue;
        const mpv_node* flag = field(track, "default");
        const bool isDefault = flag && flag->format == MPV_FORMAT_FLAG && flag->u.flag;
        if (chosen == "auto" || isDefault) chosen = QByteArray::number(static_cast<qint64>(id->u.int64));
        if (isDefault) break;
    }
    return chosen;
}
} // namespace

MpvPlayer::MpvPlayer(QObject* parent, PlayerUse use) : Player(parent) {
    m_mpv = mpv_create();
    if (!m_mpv) {
        qCCritical(lcPlayer) << "mpv_create failed";
        return;
    }
    const bool gl = MpvVideoOutput::openGlAvailable();
    mpv_set_option_string(m_mpv, "vo", "libmpv");
    // Keep the last frame at the end so that the end is observable (eof-reached).
    mpv_set_option_string(m_mpv, "keep-open", "yes");
    // Hardware decoding only with an interop that needs no copy-back: the OpenGL path.
    mpv_set_option_string(m_mpv, "hwdec", gl ? "auto-safe" : "no");
    mpv_set_option_string(m_mpv, "idle", "yes");
    mpv_set_option_string(m_mpv, "terminal", "no");
    mpv_set_option_string(m_mpv, "input-default-bindings", "no");
    mpv_set_option_string(m_mpv, "osc", "no");
    mpv_set_option_string(m_mpv, "ytdl", "no");
    // No built-in or user Lua scripts (stats, console, profiles): each ran a thread with its
    // own interpreter per player, and the client runs up to nine players.
    mpv_set_option_string(m_mpv, "load-scripts", "no");
    mpv_set_option_string(m_mpv, "load-stats-overlay", "no");
    mpv_set_option_string(m_mpv, "load-osd-console", "no");
    mpv_set_option_string(m_mpv, "load-auto-profiles", "no");
    mpv_set_option_string(m_mpv, "audio-client-name", "Velmoro");
    // Not SDL: its audio start-up is not thread-safe, and several players (the short-video
    // view, ads) start at once; on a machine without the others it hung one player's start.
    mpv_set_option_string(m_mpv, "ao", audioOutputs().constData());
    // Subtitles: white on translucent black (an opaque box in libass terms, with the colour's own
    // alpha), a little padding around the text; sizes and margins follow the view (applySubtitleLayout).
    mpv_set_option_string(m_mpv, "sub-color", "#FFFFFFFF");
    mpv_set_option_string(m_mpv, "sub-back-color", "#99000000");
    mpv_set_option_string(m_mpv, "sub-shadow-offset", "0");
    mpv_set_option_string(m_mpv, "sub-align-x", "center");
    mpv_set_option_string(m_mpv, "pause", "yes");
    m_use = use;
    // A waiting ad plays its audio track alone: without a sound device it goes nowhere rather
    // than ending the file.
    if (waitsWithoutVideo()) mpv_set_option_string(m_mpv, "audio-fallback-to-null", "yes");
    // Decoding threads and network read-ahead, per use: the client runs up to nine players
    // (main, ads, short dramas).
    for (const PlayerOption& option : Engine::boundsFor(use))
        if (mpv_set_option_string(m_mpv, option.name, option.value) < 0)
            qCWarning(lcPlayer) << "option refused:" << option.name << option.value;
    // The local service's media are signed by a private CA that libmpv's TLS does not know.
    mpv_set_option_string(m_mpv, "tls-verify", "yes");
    if (const QString ca = Tls::extraCaFile(); !ca.isEmpty())
        mpv_set_option_string(m_mpv, "tls-ca-file", ca.toLocal8Bit().constData());
    if (mpv_initialize(m_mpv) < 0) {
        qCCritical(lcPlayer) << "mpv_initialize failed";
        mpv_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    mpv_request_log_messages(m_mpv, "error");
    mpv_hook_add(m_mpv, kPreloadedHook, "on_preloaded", 0);
    mpv_observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kIdle, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kSpeed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kVolume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kCurrentAo, "current-ao", MPV_FORMAT_STRING);
    mpv_observe_property(m_mpv, kPlaylist, "playlist", MPV_FORMAT_NODE);
    mpv_observe_property(m_mpv, kWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(m_mpv, kHeight, "dheight", MPV_FORMAT_INT64);
    m_output = new MpvVideoOutput(m_mpv, this);
    connect(m_output, &VideoOutput::shownHeightChanged, this, &MpvPlayer::applySubtitleLayout);
    connect(m_output, &VideoOutput::frameReady, this, &MpvPlayer::onFrame);
    applySubtitleLayout();
    mpv_set_wakeup_callback(
        m_mpv,
        [](void* self) {
            auto* player = static_cast<MpvPlayer*>(self);
            if (player->m_wakeupPending.exchange(true)) return;
            QMetaObject::invokeMethod(player, &MpvPlayer::handleEvents, Qt::QueuedConnection);
        },
        this);
}

MpvPlayer::~MpvPlayer() {
    // Opens still waiting answer false now rather than at their time-out.
    for (const auto& wait : std::as_const(m_opensBySerial)) settle(wait, false);
    for (const auto& wait : std::as_const(m_opensByEntry)) settle(wait, false);
    settle(m_afterRedirect, false);
    if (!m_mpv) return;
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    delete m_output; // the render context goes before the core
    m_output = nullptr;
    mpv_terminate_destroy(m_mpv);
    Memory::trimHeapSoon(); // its decoders, caches and threads are freed now
}

VideoOutput* MpvPlayer::videoOutput() const { return m_output; }

void MpvPlayer::command(std::initializer_list<const char*> args) {
    if (!m_mpv) return;
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    mpv_command_async(m_mpv, 0, argv.data());
}

struct MpvPlayer::OpenWait {
    MpvOpenSignal signal;
    std::optional<bool> result;
};

QCoro::Task<bool> MpvPlayer::open(const QString& url, bool play) {
    if (!m_mpv) co_return false;
    const bool replacing = !m_idle;
    updateCompleted(false);
    // Queued before the loadfile, so it applies first; never a synchronous call from the GUI
    // thread: that waits for mpv's core, however long something else holds it.
    int pause = play ? 0 : 1;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &pause);
    const QByteArray u = url.toUtf8();
    m_standbyOpen = waitsWithoutVideo() && !play;
    // Without a sound device a file plays without audio, but a waiting ad needs its audio
    // track selected: it goes to no output instead.
    const bool silent = audioKnownMissing();
    m_audioOff = silent && !m_standbyOpen;
    m_nullAudioAsked = silent && m_standbyOpen;
    m_videoWaits = m_hasAudio = false;
    // A waiting ad shows nothing of the one before it.
    if (waitsWithoutVideo() && m_output) m_output->setBlank(m_standbyOpen);
    // Each open waits for the answer of its own file: one replaced by a later open answers false,
    // and never takes the later file's answer for its own.
    const uint64_t serial = ++m_openSerial;
    auto wait = std::make_shared<OpenWait>();
    m_opensBySerial.insert(serial, wait);
    std::vector<const char*> argv{"loadfile", u.constData(), "replace"};
    // For this file only: mpv puts back what it changes at the file's end, also "vid" where a
    // waiting ad deselects its video.
    QByteArrayList fileOptions;
    if (m_audioOff) fileOptions << "aid=no";
    else if (silent && m_standbyOpen) fileOptions << "ao=null";
    if (waitsWithoutVideo()) fileOptions << "vid=auto";
    const QByteArray options = fileOptions.join(',');
    if (!options.isEmpty()) argv.push_back(options.constData());
    argv.push_back(nullptr);
    if (mpv_command_async(m_mpv, kOpenReplyBase + serial, argv.data()) < 0) {
        m_opensBySerial.remove(serial);
        co_return false;
    }
    if (!wait->result) {
        using namespace std::chrono_literals;
        const QPointer<MpvPlayer> self(this);
        const auto answered = co_await qCoro(&wait->signal, &MpvOpenSignal::finished, 30s);
        if (!answered && self) {
            // Timed out: forget the wait wherever it stands.
            self->m_opensBySerial.remove(serial);
            for (auto it = self->m_opensByEntry.begin(); it != self->m_opensByEntry.end();)
                it = it.value() == wait ? self->m_opensByEntry.erase(it) : std::next(it);
            if (self->m_afterRedirect == wait) self->m_afterRedirect.reset();
        }
    }
    // The medium it replaced is freed by now (also when this player went meanwhile).
    if (replacing) Memory::trimHeapSoon();
    co_return wait->result.value_or(false);
}

void MpvPlayer::settle(const std::shared_ptr<OpenWait>& wait, bool ok) {
    if (!wait || wait->result) return;
    wait->result = ok;
    emit wait->signal.finished(ok);
}

void MpvPlayer::onLoadfileReply(uint64_t serial, int error, int64_t entryId) {
    const std::shared_ptr<OpenWait> wait = m_opensBySerial.take(serial);
    if (wait) {
        if (error < 0 || entryId < 0) {
            settle(wait, false);
        } else if (const auto ended = m_entriesDone.constFind(entryId); ended != m_entriesDone.cend()) {
            settle(wait, *ended);
        } else {
            m_opensByEntry.insert(entryId, wait);
        }
    }
    if (m_opensBySerial.isEmpty()) m_entriesDone.clear();
}

void MpvPlayer::entryDone(int64_t entryId, bool ok) {
    if (const std::shared_ptr<OpenWait> wait = m_opensByEntry.take(entryId)) {
        settle(wait, ok);
        return;
    }
    // The loadfile's answer naming this entry has not come yet.
    if (!m_opensBySerial.isEmpty()) m_entriesDone.insert(entryId, ok);
}

void MpvPlayer::play() {
    if (!m_mpv) return;
    // At the end, playing again starts over, as a viewer expects from the play button.
    if (completed()) command({"seek", "0", "absolute"});
    if (waitsWithoutVideo()) {
        if (std::exchange(m_videoWaits, false)) selectVideo(true);
        m_standbyOpen = false; // a file still opening keeps its video
        m_output->setBlank(false);
    }
    int pause = 0;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &pause);
}

void MpvPlayer::pause() {
    if (!m_mpv) return;
    int pause = 1;
    mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &pause);
    // An ad played to its end waits for its next showing without its decoder.
    if (waitsWithoutVideo() && m_hasAudio && completed() && !m_videoWaits) {
        m_videoWaits = true;
        selectVideo(false);
        m_output->setBlank(true);
        Memory::trimHeapSoon();
    }
}

void MpvPlayer::selectVideo(bool on) {
    const char* vid = on ? "auto" : "no";
    mpv_set_property_async(m_mpv, 0, "vid", MPV_FORMAT_STRING, &vid);
}

void MpvPlayer::stop() {
    command({"stop"});
    Memory::trimHeapSoon(); // the medium's packets and frames go back to the system, not to glibc's arenas
}

void MpvPlayer::seek(qint64 positionMs) {
    qint64 target = std::max<qint64>(positionMs, 0);
    if (duration() > 0) target = std::min(target, duration());
    const QByteArray secs = QByteArray::number(static_cast<double>(target) / 1000.0, 'f', 3);
    command({"seek", secs.constData(), "absolute+exact"});
}

void MpvPlayer::setRate(double rate) {
    if (!m_mpv || rate <= 0) return;
    mpv_set_property_async(m_mpv, 0, "speed", MPV_FORMAT_DOUBLE, &rate);
}

void MpvPlayer::setVolume(double volume) {
    if (!m_mpv) return;
    double v = std::clamp(volume, 0.0, 100.0);
    mpv_set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &v);
}

void MpvPlayer::next() { command({"playlist-next"}); }
void MpvPlayer::previous() { command({"playlist-prev"}); }

void MpvPlayer::setSubtitleBottomMargin(int pixels) {
    m_subtitleBottomMargin = std::max(pixels, 0);
    applySubtitleLayout();
}

// mpv measures subtitle sizes and margins in units of 1/720 of the picture's height, whatever
// size it renders at; the view shows that picture `shownHeight` pixels high. Converting keeps
// the text 32 pixels high and the margins in pixels, whether the view is small or full screen.
void MpvPlayer::applySubtitleLayout() {
    if (!m_mpv) return;
    constexpr double kFontPx = 32;
    constexpr double kSidePx = 16;
    constexpr double kPaddingPx = 4;
    const double shown = m_output ? m_output->shownHeight() : 0;
    const double unitsPerPixel = shown > 0 ? 720.0 / shown : 1.0;
    double fontSize = std::clamp(kFontPx * unitsPerPixel, 1.0, 9000.0);
    double padding = kPaddingPx * unitsPerPixel;
    int64_t sides = std::clamp<int64_t>(std::lround(kSidePx * unitsPerPixel), 0, 300);
    int64_t bottom = std::clamp<int64_t>(std::lround(m_subtitleBottomMargin * unitsPerPixel), 0, 600);
    if (m_output) m_output->holdRedraws(true);
    mpv_set_property_async(m_mpv, 0, "sub-font-size", MPV_FORMAT_DOUBLE, &fontSize);
    mpv_set_property_async(m_mpv, 0, "sub-border-size", MPV_FORMAT_DOUBLE, &padding);
    mpv_set_property_async(m_mpv, 0, "sub-margin-x", MPV_FORMAT_INT64, &sides);
    mpv_set_property_async(m_mpv, kSubtitleLayout, "sub-margin-y", MPV_FORMAT_INT64, &bottom);
}

void MpvPlayer::continueHook() {
    if (m_heldHook) mpv_hook_continue(m_mpv, *std::exchange(m_heldHook, std::nullopt));
}

void MpvPlayer::handleEvents() {
    m_wakeupPending = false;
    while (m_mpv) {
        mpv_event* event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event);
    }
}

// Every drawn frame moves time-pos. While playing forward the position is told every
// kPositionStepMs of the medium, together with a new video frame: each notice redraws the page's
// seek bar and times, and told apart from the frames it would cost a window frame of its own.
// Without frames (audio only) it is told every second step; paused, stepping back, at the end
// or stopped at once.
void MpvPlayer::onTimePos(qint64 ms) {
    m_latestPosition = ms;
    if (playing() && !completed() && ms >= position() && ms - position() < 2 * kPositionStepMs) return;
    updatePosition(ms);
}

void MpvPlayer::onFrame() {
    if (m_latestPosition - position() >= kPositionStepMs) updatePosition(m_latestPosition);
}

void MpvPlayer::refreshPlaying() { updatePlaying(!m_idle && !m_paused && duration() > 0); }

void MpvPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* p = static_cast<const mpv_event_property*>(event.data);
        const bool none = p->format == MPV_FORMAT_NONE;
        const auto flag = [&] { return !none && *static_cast<int*>(p->data) != 0; };
        const auto number = [&] { return none ? 0.0 : *static_cast<double*>(p->data); };
        switch (event.reply_userdata) {
        case kPause:
            m_paused = flag();
            refreshPlaying();
            if (m_paused) updatePosition(m_latestPosition);
            break;
        case kIdle: m_idle = flag(); refreshPlaying(); break;
        case kTimePos: onTimePos(toMs(number())); break;
        case kDuration: updateDuration(toMs(number())); refreshPlaying(); break;
        case kSpeed: if (!none) updateRate(number()); break;
        case kVolume: if (!none) updateVolume(number()); break;
        case kPausedForCache: updateBuffering(flag()); break;
        case kCacheTime: updateBufferedPosition(toMs(number())); break;
        case kCurrentAo:
            if (!none) {
                const QString ao = QString::fromUtf8(*static_cast<char**>(p->data));
                if (!ao.isEmpty() && ao != QLatin1String("null")) audioProbe().working = ao;
                // An ad's player fell back to no output: no sound device, as the log tells others.
                else if (ao == QLatin1String("null") && waitsWithoutVideo() && !m_nullAudioAsked && audioProbe().working.isEmpty())
                    audioProbe().silentUntil = QDeadlineTimer(std::chrono::minutes(1));
            }
            break;
        case kEof:
            updateCompleted(flag());
            updatePosition(m_latestPosition);
            break;
        case kPlaylist: updatePlaylist(none ? QStringList() : playlistOf(*static_cast<mpv_node*>(p->data))); break;
        case kWidth:
        case kHeight: {
            const int value = none ? 0 : static_cast<int>(*static_cast<int64_t*>(p->data));
            (event.reply_userdata == kWidth ? m_videoSize.rwidth() : m_videoSize.rheight()) = value;
            if (m_output) m_output->setVideoSize(m_videoSize);
            break;
        }
        default: break;
        }
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        // The whole layout applies: a paused picture is drawn again with it.
        if (event.reply_userdata == kSubtitleLayout && m_output) m_output->holdRedraws(false);
        // The file goes on loading once its subtitle track is chosen ("sid" outlives the file it
        // was set for, so it is chosen afresh for every file).
        if (event.reply_userdata == kSubtitleChosen) continueHook();
        break;
    case MPV_EVENT_HOOK: {
        const auto* hook = static_cast<const mpv_event_hook*>(event.data);
        if (event.reply_userdata != kPreloadedHook) {
            mpv_hook_continue(m_mpv, hook->id);
            break;
        }
        continueHook(); // a former file's hook, if still held
        m_heldHook = hook->id;
        if (mpv_get_property_async(m_mpv, kTrackList, "track-list", MPV_FORMAT_NODE) < 0) continueHook();
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (event.reply_userdata >= kLengthReadBase) {
            const auto* p = static_cast<const mpv_event_property*>(event.data);
            // Only the file still loaded: a later one has its own read coming.
            if (event.reply_userdata - kLengthReadBase == m_fileSerial && event.error >= 0 && p && p->format == MPV_FORMAT_DOUBLE) {
                updateDuration(toMs(*static_cast<double*>(p->data)));
                refreshPlaying();
            }
            break;
        }
        if (event.reply_userdata == kTrackList) {
            const auto* p = static_cast<const mpv_event_property*>(event.data);
            const bool known = event.error >= 0 && p && p->format == MPV_FORMAT_NODE;
            const QByteArray chosen = known ? subtitleChoice(*static_cast<mpv_node*>(p->data)) : QByteArray("auto");
            m_hasAudio = known && !m_audioOff && hasTrackOf(*static_cast<mpv_node*>(p->data), "audio");
            // Before the decoder is made; also back up for a larger medium after a small one.
            const QSize video = known ? largestVideo(*static_cast<mpv_node*>(p->data)) : QSize(0, 0);
            if (const char* threads = Engine::decodingThreadsFor(m_use, video.width(), video.height())) {
                qCDebug(lcPlayer) << "decoding threads" << threads << "for" << video;
                mpv_set_property_async(m_mpv, 0, "vd-lavc-threads", MPV_FORMAT_STRING, &threads);
            }
            // Chosen before mpv selects: the decoder is never made.
            if (m_standbyOpen && m_hasAudio) {
                m_videoWaits = true;
                selectVideo(false);
            } else if (m_standbyOpen) {
                m_output->setBlank(false); // its first picture is what it waits with
            }
            const char* value = chosen.constData();
            if (mpv_set_property_async(m_mpv, kSubtitleChosen, "sid", MPV_FORMAT_STRING, &value) < 0) continueHook();
        }
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata > kOpenReplyBase) {
            int64_t entry = -1;
            const auto* reply = static_cast<const mpv_event_command*>(event.data);
            if (event.error >= 0 && reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
                const mpv_node_list* map = reply->result.u.list;
                for (int i = 0; i < map->num; ++i)
                    if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
                        entry = map->values[i].u.int64;
            }
            onLoadfileReply(event.reply_userdata - kOpenReplyBase, event.error, entry);
        }
        break;
    case MPV_EVENT_START_FILE:
        m_startedEntry = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        // mpv reports a property only when the value it reads differs from the last one sent:
        // a reopen, or a next file of the same length, loaded between two reads reports no
        // length change at all. Each file starts from no length, and its length is read once
        // loaded.
        ++m_fileSerial;
        updateDuration(0);
        refreshPlaying();
        break;
    case MPV_EVENT_FILE_LOADED:
        mpv_get_property_async(m_mpv, kLengthReadBase + m_fileSerial, "duration", MPV_FORMAT_DOUBLE);
        if (m_afterRedirect) settle(std::exchange(m_afterRedirect, nullptr), true);
        entryDone(m_startedEntry, true);
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString text = QString::fromUtf8(mpv_error_string(end->error));
            qCWarning(lcPlayer) << "playback failed:" << text;
            emit error(text);
            if (m_afterRedirect) settle(std::exchange(m_afterRedirect, nullptr), false);
            entryDone(end->playlist_entry_id, false);
        } else if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
            // A playlist file: the open answers with the entry it expands to.
            if (std::shared_ptr<OpenWait> wait = m_opensByEntry.take(end->playlist_entry_id)) m_afterRedirect = wait;
        } else {
            // Replaced or stopped before it loaded (after loading, its open has answered already).
            entryDone(end->playlist_entry_id, false);
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
        const QString text = QString::fromUtf8(msg->text).trimmed();
        qCDebug(lcPlayer) << msg->prefix << text;
        if (text.startsWith(QLatin1String("Could not open/initialize audio device")) && audioProbe().working.isEmpty())
            audioProbe().silentUntil = QDeadlineTimer(std::chrono::minutes(1));
        break;
    }
    default: break;
    }
}

} // namespace velmoro
