/*
 * Wraps the engine player and decides which of its position reports count as progress, which as
 * the end, and which are dropped. open() clears the resume state, the engine then reports a
 * length, the owner answers mediumReady with resume(), and from there onPosition saves at
 * intervals. The end comes from two engine notices that share one timer, after which the owner
 * calls finish().
 */
#include "pages/player_core/playback_session.h"

#include "crash_guard.h"
#include "engine/engine.h"
#include "platform/screen_awake.h"

#include <QLoggingCategory>
#include <QPointer>
#include <exception>
#include <utility>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcSession, "PlaybackSession")
} // namespace

PlaybackSession::PlaybackSession(PlayerFactory factory, QObject* parent)
    : QObject(parent)
    , m_factory(factory ? std::move(factory) : PlayerFactory([] { return Engine::createPlayer(); })) {
    // Each end notice restarts the timer, so notices less than 100 ms apart give a single ended().
    m_completionTimer.setSingleShot(true);
    m_completionTimer.setInterval(kCompletionDebounceMs);
    connect(&m_completionTimer, &QTimer::timeout, this, &PlaybackSession::ended);
}

PlaybackSession::~PlaybackSession() { ScreenAwake::release(this); }

Player* PlaybackSession::player() const {
    if (!m_player) {
        m_player = m_factory();
        auto* self = const_cast<PlaybackSession*>(this);
        self->subscribe(m_player.get());
        // The player is already stored here: a slot that calls player() gets this one instead of
        // making a second.
        emit self->playerMade(m_player.get());
    }
    return m_player.get();
}

void PlaybackSession::subscribe(Player* p) {
    connect(p, &Player::positionChanged, this, &PlaybackSession::onPosition);
    connect(p, &Player::durationChanged, this, [this](qint64 ms) {
        if (ms == 0) {
            m_lastSavedSecond = 0;
            return;
        }
        emit mediumReady();
    });
    // No screen saver while a video plays.
    connect(p, &Player::playingChanged, this, [this](bool playing) {
        if (playing) ScreenAwake::hold(this);
        else ScreenAwake::release(this);
    });
    connect(p, &Player::completedChanged, this, [this](bool c) {
        if (c) m_completionTimer.start();
    });
}

void PlaybackSession::onPosition(qint64 ms) {
    if (m_dragging) return;
    const qint64 durationMs = m_player->duration();
    if (durationMs == 0) return;
    const qint64 s = ms / 1000;
    // Whole seconds are compared: with a length of 61500 ms the end is reached at 61000.
    if (s >= durationMs / 1000) {
        m_completionTimer.start();
        return;
    }
    // No target means resume() has not set one, and the position is dropped. With a target of 95,
    // positions up to 93 are dropped and 94 ends the wait, which leaves a second for a seek that
    // lands early.
    if (!m_resumeApplied) {
        if (!m_resumeTargetSecond || s < *m_resumeTargetSecond - 1) return;
        m_resumeApplied = true;
        m_resumeTargetSecond.reset();
    }
    // A jump back is saved at once; otherwise nothing would be saved until playback had passed the
    // old second again.
    if (s - m_lastSavedSecond >= kSaveEverySeconds || s < m_lastSavedSecond) {
        save(s);
        m_lastSavedSecond = s;
    }
}

QCoro::Task<bool> PlaybackSession::open(const QString& url, const VideoPlayUrls& episode,
                                        const std::optional<VodInfo>& vod, const QString& fallbackVodId, quint64 load) {
    m_mediaUrl = url;
    m_openedEpisode = episode;
    m_openedVod = vod;
    m_fallbackVodId = fallbackVodId;
    m_openedLoad = load;
    m_resumeApplied = false;
    m_resumeTargetSecond.reset();
    m_reopenAtStart = false;
    m_completionTimer.stop(); // a pending end belongs to the medium being replaced
    co_return co_await player()->open(m_mediaUrl, true);
}

void PlaybackSession::attachVod(const std::optional<VodInfo>& vod, quint64 load) {
    if (vod && m_openedEpisode && m_openedLoad == load) m_openedVod = vod;
}

void PlaybackSession::save(qint64 positionSeconds) {
    const auto& episode = m_openedEpisode;
    // An id of 0 is the preview clip's, which leaves no history.
    if (!m_openedVod || !episode || !episode->vurlId || *episode->vurlId == 0 || !m_env.saveHistory) return;
    const qint64 total = m_player->duration() / 1000;
    auto task = m_env.saveHistory(total, positionSeconds, *m_openedVod, m_mediaUrl, *episode->vurlId,
                                  episode->name.value_or(QString()));
    CrashGuard::spawn([task = std::make_shared<QCoro::Task<>>(std::move(task))]() -> QCoro::Task<> {
        try {
            co_await std::move(*task);
        } catch (const std::exception& e) {
            qCDebug(lcSession).noquote() << "保存播放历史失败: " << e.what();
        }
    });
}

void PlaybackSession::resume() {
    m_resumeApplied = true;
    m_resumeTargetSecond.reset();
    if (std::exchange(m_reopenAtStart, false)) return;
    const qint64 d = player()->duration() / 1000;
    // The route's id when the information has not arrived yet: the play list may answer first.
    const QString vod = m_openedVod && m_openedVod->vodId ? *m_openedVod->vodId : m_fallbackVodId;
    if (d == 0 || vod.isEmpty() || !m_env.episodeHistory) return;
    const auto& episode = m_openedEpisode;
    if (!episode || !episode->vurlId || *episode->vurlId == 0) return;
    const auto record = m_env.episodeHistory(vod, *episode->vurlId);
    if (!record || !record->playPosition) return;
    const qint64 p = *record->playPosition;
    if (p >= d) return; // a finished or stale record starts the episode over
    // A record at 100 s resumes at 95; one at 3 s resumes at 0, where there is no landing to wait
    // for.
    const qint64 target = std::max<qint64>(p - kResumeBackSeconds, 0);
    // Set first: the seek's own position notification is not progress.
    m_lastSavedSecond = target;
    if (target > 0) {
        m_resumeApplied = false;
        m_resumeTargetSecond = target;
    }
    m_player->seek(target * 1000);
}

void PlaybackSession::seekTo(qint64 ms) {
    // Without this, a viewer's seek to 10 while 95 is awaited would keep the positions below 94
    // out of the history. Before resume() has set a target the flag stays as it is, so the resume
    // still comes.
    if (!m_resumeApplied && m_resumeTargetSecond) {
        m_resumeApplied = true;
        m_resumeTargetSecond.reset();
    }
    player()->seek(ms);
}

QCoro::Task<> PlaybackSession::finish(bool reopen) {
    const QPointer<PlaybackSession> self(this);
    // save() reads the length from the engine, so it comes before the stop.
    save(0);
    m_resumeApplied = false;
    m_resumeTargetSecond.reset();
    player()->stop();
    if (reopen && !m_mediaUrl.isEmpty()) {
        // Reloaded at its start whatever the history says (the save of 0 may not have landed).
        m_reopenAtStart = true;
        co_await m_player->open(m_mediaUrl, false);
        if (!self) co_return;
    }
    m_completionTimer.stop();
}

void PlaybackSession::clear() {
    // Cleared before the stop, so that a position reported during it finds nothing to save.
    m_openedEpisode.reset();
    m_openedVod.reset();
    m_completionTimer.stop();
    player()->stop();
}

} // namespace velmoro
