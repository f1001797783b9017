/*
 * Jumps over the opening and ending of the playing episode and decides which skip prompts are
 * visible. Position reports from the player reach onPosition, which may seek through autoSkipStep
 * and then recomputes the prompts in refreshPrompts; episode, duration and mark changes lead there
 * too. Marks come from two places: the core holds the episode's own, the environment the viewer's
 * for the whole video. Both are in seconds while the player counts milliseconds, hence the factors
 * of 1000. What the episode may offer is kept in m_qualified, what is visible now in m_shown.
 */
#include "pages/player_core/player_skip.h"

#include "common/services/custom_video_config_service.h"
#include "common/services/translation_service.h"
#include "common/stores/custom_video_config_store.h"
#include "common/stores/user_config_store.h"
#include "crash_guard.h"
#include "engine/player.h"
#include "pages/player_core/player_core_controller.h"

#include <QPointer>

namespace velmoro {

PlayerSkip::PlayerSkip(PlayerCoreController& core)
    : QObject(&core), m_core(core) {
    // The core is the parent and deletes this object; the QML engine must not collect it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    setEnvironment({});
    connect(&core.session(), &PlaybackSession::playerMade, this, &PlayerSkip::subscribe);
    connect(&core, &PlayerCoreController::currentEpisodeChanged, this, &PlayerSkip::onEpisodeChanged);
    // The id and the episode can change in separate steps; onEpisodeChanged copes with being
    // called for both.
    connect(&core, &PlayerCoreController::currentPlayUrlIdChanged, this, &PlayerSkip::onEpisodeChanged);
    // Setting a mark changes which prompts count the marks as there.
    connect(&core, &PlayerCoreController::isSettingCustomSkipTagChanged, this, &PlayerSkip::refreshPrompts);
}

void PlayerSkip::setEnvironment(Environment env) {
    // Members left empty get the defaults, also on a later call: they do not keep what was set
    // before. The defaults look up their store or service at each call, so it may be registered
    // after this object is made; without one, auto-skip is off, marks are zero and writes do
    // nothing.
    if (!env.autoSkip) env.autoSkip = [] {
        const UserConfigStore* prefs = Registry::find<UserConfigStore>();
        return prefs && prefs->autoSkip();
    };
    if (!env.customMarks) env.customMarks = [](const QString& vodId) {
        const CustomVideoConfigStore* store = Registry::find<CustomVideoConfigStore>();
        return store ? store->skipTagFor(vodId) : SkipTag{};
    };
    if (!env.setCustomOpening) env.setCustomOpening = [](QString vodId, qint64 seconds) -> QCoro::Task<> {
        if (CustomVideoConfigService* marks = Registry::find<CustomVideoConfigService>())
            co_await marks->updateOpeningConfig(vodId, seconds);
    };
    if (!env.setCustomEnding) env.setCustomEnding = [](QString vodId, qint64 seconds) -> QCoro::Task<> {
        if (CustomVideoConfigService* marks = Registry::find<CustomVideoConfigService>())
            co_await marks->updateEndingConfig(vodId, seconds);
    };
    if (!env.removeCustomMarks) env.removeCustomMarks = [](QString vodId) -> QCoro::Task<> {
        if (CustomVideoConfigService* marks = Registry::find<CustomVideoConfigService>())
            co_await marks->removeConfig(vodId);
    };
    m_env = std::move(env);
}

void PlayerSkip::subscribe(Player* player) {
    // After the session's own position step (saving, completion), which subscribed first.
    connect(player, &Player::positionChanged, this, &PlayerSkip::onPosition);
    connect(player, &Player::durationChanged, this, &PlayerSkip::refreshPrompts);
}

bool PlayerSkip::hasEpisodeId() const {
    // A missing id and an id of 0 both count as none; no jump is made without one.
    const auto episode = m_core.currentPlayUrl();
    return episode && episode->vurlId && *episode->vurlId != 0;
}

SkipTag PlayerSkip::customMarks() const { return m_env.customMarks(m_core.vodId()); }

bool PlayerSkip::customMarksExist() const {
    // While the flag is up, a mark just set counts as absent, so a first drag then still offers
    // setting marks rather than resetting them.
    if (m_core.isSettingCustomSkipTag()) return false;
    const SkipTag marks = customMarks();
    return marks.opening != 0 || marks.ending != 0;
}

bool PlayerSkip::customAllowed() const {
    const auto episode = m_core.currentPlayUrl();
    const bool enabled = episode && episode->detail && episode->detail->enableCustomOpeningEnding;
    const auto& info = m_core.videoInfo();
    const bool movie = info && info->vodInfo && info->vodInfo->isMovie();
    // One service mark, opening or ending, is enough to rule out the viewer's marks; so is a
    // movie.
    return enabled && !movie && m_core.currentPlayOpening() == 0 && m_core.currentPlayEnding() == 0;
}

void PlayerSkip::onEpisodeChanged() {
    const auto episode = m_core.currentPlayUrl();
    const qint64 id = episode && episode->vurlId ? *episode->vurlId : 0;
    // Qualifications last as long as the id. A repeated signal for the same episode keeps them,
    // including the answer to the first drag.
    if (id != m_episodeId) {
        m_episodeId = id;
        m_qualified = {};
    }
    // Tests whether a decision was made, not its value: a decided false stays false. Without the
    // detail nothing is decided, and a later signal tries again. The last episode never gets the
    // "next" prompt.
    if (!m_qualified.opening && episode && episode->detail) {
        m_qualified.opening = m_core.currentPlayOpening() != 0;
        m_qualified.next = m_core.currentPlayEnding() != 0 && !m_core.isLastEpisode();
    }
    refreshPrompts();
}

void PlayerSkip::offerCustomMarks() {
    // Any earlier answer stands, false included, so further drags in the episode change nothing.
    if (m_qualified.custom) return;
    const bool allowed = customAllowed();
    const bool exist = customMarksExist();
    m_qualified.custom = allowed && !exist;
    m_qualified.reset = allowed && exist;
    refreshPrompts();
}

void PlayerSkip::refreshPrompts() {
    Player* player = m_core.session().existingPlayer();
    const qint64 p = player ? player->position() : 0;
    const qint64 d = player ? player->duration() : 0;
    Shown shown;
    // Without a duration every prompt is hidden. With an opening of 90 s its prompt shows from 0
    // to 89999 ms. In an episode of 1500000 ms the custom ending prompt starts at 1200000; in one
    // shorter than kCustomWindowMs the difference is negative and both custom prompts can show
    // together.
    if (d != 0) {
        const qint64 opening = m_core.currentPlayOpening() * 1000;
        const qint64 ending = m_core.currentPlayEnding() * 1000;
        shown.opening = m_qualified.opening.value_or(false) && 0 <= p && p < opening;
        shown.next = m_qualified.next.value_or(false) && ending <= p && p <= d;
        shown.customOpening = m_qualified.custom.value_or(false) && 0 <= p && p <= kCustomWindowMs;
        shown.customEnding = m_qualified.custom.value_or(false) && p >= 0 && p >= d - kCustomWindowMs;
        shown.reset = m_qualified.reset.value_or(false) && p >= 0 && p >= d - kCustomWindowMs;
    }
    const QString openingText = shown.customOpening
        ? trText(QStringLiteral("点击设置 @s 跳过全集片头"), {{QStringLiteral("s"), minutesSeconds(p)}}) : QString();
    const QString endingText = shown.customEnding
        ? trText(QStringLiteral("点击设置 @s 跳过全集片尾"), {{QStringLiteral("s"), hoursMinutesSeconds(p)}}) : QString();
    // The texts carry the position in whole seconds, so with a custom prompt visible the signal
    // follows the displayed second, not every position report.
    if (shown == m_shown && openingText == m_customOpeningText && endingText == m_customEndingText) return;
    m_shown = shown;
    m_customOpeningText = openingText;
    m_customEndingText = endingText;
    emit promptsChanged();
}

void PlayerSkip::onPosition(qint64 ms) {
    // During a drag the position is the viewer's to choose: no jump, and the prompts stay as they
    // are.
    if (m_core.view()->isDragging()) return;
    Player* player = m_core.session().existingPlayer();
    if (!player) return;
    // Paused, nothing jumps by itself, but the prompts still follow the position.
    if (player->playing() && m_env.autoSkip()) autoSkipStep(ms, player->duration());
    refreshPrompts();
}

void PlayerSkip::autoSkipStep(qint64 p, qint64 d) {
    if (!hasEpisodeId()) return;
    const qint64 opening = m_core.currentPlayOpening() * 1000;
    // The upper bound is open, so the jump's own target does not trigger another. With an opening
    // of 90 s, 5000 ms seeks to 90000, and 90000 is left alone.
    if (opening != 0 && 0 <= p && p < opening) {
        skipOpening();
        return;
    }
    const qint64 ending = m_core.currentPlayEnding() * 1000;
    // At p == d the end is already reached; a further seek there would repeat the jump.
    if (ending != 0 && ending <= p && p < d) {
        skipEnding();
        return;
    }
    // An episode with the service's marks never uses the viewer's.
    if (opening != 0 || ending != 0) return;
    // Just set: the episode it was set on plays on.
    if (m_core.isSettingCustomSkipTag()) return;
    const SkipTag custom = customMarks();
    if (0 <= p && p < custom.opening * 1000) {
        skipOpening();
        return;
    }
    // With no custom ending this lets every position from 0 on through; skipEnding then returns
    // because both ending marks are zero.
    if (p < custom.ending * 1000) return;
    if (p < d) skipEnding();
}

void PlayerSkip::skipOpening() {
    Player* player = m_core.session().existingPlayer();
    // Checked again here, since QML can call this without passing through onPosition or
    // autoSkipStep.
    if (!player || m_core.view()->isDragging() || player->duration() == 0 || !hasEpisodeId()) return;
    qint64 target = m_core.currentPlayOpening();
    // The service's opening wins; the viewer's is only the fallback.
    if (target == 0) target = customMarks().opening;
    if (target == 0) return;
    player->seek(target * 1000);
}

void PlayerSkip::skipEnding() {
    Player* player = m_core.session().existingPlayer();
    if (!player || m_core.view()->isDragging() || player->duration() == 0 || !hasEpisodeId()) return;
    if (m_core.currentPlayEnding() == 0 && customMarks().ending == 0) return;
    // The end: the episode's completion takes it from there (the next one when so chosen).
    player->seek(player->duration());
    // A click on the prompt can come while paused; the automatic path gets here only while
    // playing.
    if (!player->playing()) player->play();
}

void PlayerSkip::playNext() { m_core.playNext(); }

QCoro::Task<> PlayerSkip::customSkipOpeningSetting(qint64 positionMs) {
    // An opening at 0 s is no opening; sent, it would read as "clear both marks".
    if (positionMs < 1000) co_return;
    // The object may be destroyed while the write is awaited, so members are touched afterwards
    // only if self still stands.
    const QPointer<PlayerSkip> self(this);
    const QString vodId = m_core.vodId();
    // Raised before the write: the store shows the mark at once, and automatic skipping must
    // not act on it in the episode it was set on.
    m_core.setSettingCustomSkipTag(true);
    // Whole seconds are stored, rounded down: 83900 ms becomes 83.
    co_await m_env.setCustomOpening(vodId, positionMs / 1000);
    if (!self) co_return;
    m_core.toast("此影片所有分集都会从设置的时间开始播放");
}

QCoro::Task<> PlayerSkip::customSkipEndingSetting(qint64 positionMs) {
    const QPointer<PlayerSkip> self(this);
    const QString vodId = m_core.vodId();
    m_core.setSettingCustomSkipTag(true); // before the write, as for the opening
    co_await m_env.setCustomEnding(vodId, positionMs / 1000);
    if (!self) co_return;
    m_core.toast("此影片所有分集都会从设置的时间开始播放下一集");
}

QCoro::Task<> PlayerSkip::customSkipReset() {
    const QPointer<PlayerSkip> self(this);
    const QString vodId = m_core.vodId();
    // One call removes the opening and the ending together, for the video that was current when
    // the reset began.
    co_await m_env.removeCustomMarks(vodId);
    if (!self) co_return;
    m_core.toast("已为您重置全集片头与片尾时间");
}

void PlayerSkip::setCustomOpeningHere() {
    Player* player = m_core.session().existingPlayer();
    // Read at the click and carried by value, so the mark does not drift with playback.
    const qint64 p = player ? player->position() : 0;
    CrashGuard::spawn([self = QPointer(this), p]() -> QCoro::Task<> {
        if (self) co_await self->customSkipOpeningSetting(p);
    });
}

void PlayerSkip::setCustomEndingHere() {
    Player* player = m_core.session().existingPlayer();
    const qint64 p = player ? player->position() : 0;
    CrashGuard::spawn([self = QPointer(this), p]() -> QCoro::Task<> {
        if (self) co_await self->customSkipEndingSetting(p);
    });
}

void PlayerSkip::resetCustomMarks() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->customSkipReset();
    });
}

QString PlayerSkip::minutesSeconds(qint64 ms) {
    // Negative positions show as 00:00. Minutes are not wrapped at 60: 3725000 ms gives 62:05,
    // where hoursMinutesSeconds gives 01:02:05.
    const qint64 s = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString PlayerSkip::hoursMinutesSeconds(qint64 ms) {
    const qint64 s = std::max<qint64>(ms, 0) / 1000;
    if (s < 3600) return minutesSeconds(ms);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace velmoro
