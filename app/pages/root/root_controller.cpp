/*
 * Switches the application between its sections, keeps their back and forward history, and holds
 * the state of the floating picture-in-picture window. The select methods go through show, which
 * resets the section left, changes the page, hands over the arguments and records the visit; back
 * and forward replay an entry through the same methods with recording off. Sections are reached
 * through the hooks they register, and arguments wait until the target has its init hook. While
 * the floating window is open, a player that is left is not reset; closing the window resets its
 * source if another page is shown.
 */
#include "pages/root/root_controller.h"

#include "common/models/channel.h"
#include "common/services/fullscreen_service.h"
#include "common/services/translation_service.h"
#include "common/widgets/loading.h"

#include <QLoggingCategory>
#include <algorithm>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <utility>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcRoot, "RootController")

template <class Step> QCoro::Task<> runStep(const Step& step, const char* name) {
    if (!step) co_return;
    // One failing step must not keep the others from running.
    try {
        co_await step();
    } catch (const std::exception& e) {
        qCWarning(lcRoot) << name << "failed:" << e.what();
    }
}
} // namespace

RootController::RootController(QObject* parent)
    : QObject(parent) {
    m_toast = [](const QString& text) { Loading::toast(text); };
    m_isVideoFullscreen = [] {
        // With no fullscreen service registered the answer is false, so focus can still go to a
        // player.
        const FullscreenService* fullscreen = Registry::find<FullscreenService>();
        return fullscreen && fullscreen->isVideoFullscreen();
    };
}

// Page and hooks may arrive in either order: whichever comes second, here or in sectionLoaded,
// runs built and then delivers the waiting arguments.
void RootController::setSectionHooks(RootPageIndex section, SectionHooks hooks) {
    m_hooks[static_cast<int>(section)] = std::move(hooks);
    // Registered while its page is still being built: the page's completion delivers.
    if (m_sectionLoaded[static_cast<int>(section)]) {
        if (m_hooks[static_cast<int>(section)].built) m_hooks[static_cast<int>(section)].built();
        deliverInit(section);
    }
}

void RootController::sectionLoaded(int section) {
    // The section comes as a plain int and indexes the arrays, so it is checked first.
    if (section < 0 || section >= RootPageIndexEnum::kCount) return;
    // The exchange returns the old flag, so a repeated report does not run built again but still
    // delivers waiting arguments.
    const bool first = !std::exchange(m_sectionLoaded[section], true);
    if (first && m_hooks[section].built) m_hooks[section].built();
    deliverInit(static_cast<RootPageIndex>(section));
}

// Hands the waiting arguments over once; without an init hook they stay for a later call. An
// invalid QVariant still counts as waiting, so init then runs with no value.
void RootController::deliverInit(RootPageIndex section) {
    std::optional<QVariant>& pending = m_pendingInit[static_cast<int>(section)];
    if (!pending || !hooks(section).init) return;
    // The slot is emptied before init runs: if init selects this section again, the old arguments
    // are not delivered twice and the new ones are not wiped afterwards.
    const QVariant args = *std::exchange(pending, std::nullopt);
    hooks(section).init(args);
}

const RootController::SectionHooks& RootController::hooks(RootPageIndex section) const {
    return m_hooks[static_cast<int>(section)];
}

void RootController::onInit() {
    // The first entry gives Back a page to end at; a later call finds it and adds nothing.
    if (!m_history.isEmpty()) return;
    addToHistory({RootPageIndex::Discover, {}});
}

// The steps run strictly in turn, and the controller may be destroyed during any of them, hence
// the check after each wait.
QCoro::Task<> RootController::onReady() {
    QPointer<RootController> self(this);
    co_await runStep(m_readySteps.uploadCrashes, "crash upload");
    if (!self) co_return;
    co_await runStep(m_readySteps.enterApp, "enterApp");
    if (!self) co_return;
    co_await runStep(m_readySteps.scheduleActivityPopups, "activity pop-ups");
    if (!self) co_return;
    if (FullscreenService* fullscreen = Registry::find<FullscreenService>()) {
        // The service keeps this function and may outlive the controller, so it holds a guarded
        // pointer.
        fullscreen->setFocusRestorer([self] {
            if (self) self->requestFocusForCurrentPlayer();
        });
    }
    // Without the flag a second call would connect again, and each page change would hand the
    // focus over twice.
    if (!m_focusFollowsPage) {
        m_focusFollowsPage = true;
        connect(this, &RootController::pageIndexChanged, this, [this] { requestFocusForCurrentPlayer(); });
    }
    // Covers the page already shown, for which no change signal will come. It runs from the event
    // loop, and not at all if the controller is destroyed first.
    QTimer::singleShot(0, this, [this] { requestFocusForCurrentPlayer(); });
}

void RootController::show(RootPageIndex target, const QVariant& args, bool initWithArgs) {
    // Comes before the switch, so the reset hook of the section left runs while m_pageIndex still
    // holds the old page.
    resetPreviousController(target);
    // Newer arguments replace ones still waiting: a section that gets its hooks late sees just the
    // last request.
    if (initWithArgs) m_pendingInit[static_cast<int>(target)] = args;
    if (m_pageIndex != target) {
        m_pageIndex = target;
        Q_EMIT pageIndexChanged();
    }
    // Also done when the page does not change, so a player already shown receives its next video.
    deliverInit(target);
    addToHistory({target, args});
}

void RootController::selectDiscover() { show(RootPageIndex::Discover, {}, false); }
void RootController::selectCategory() { show(RootPageIndex::Category, {}, false); }

void RootController::selectVideoPlayer(const QVariant& args) {
    // Ads on entering the player page only when coming from elsewhere, back and forward
    // included: the section shown decides, not the history entry (already moved by then).
    const bool alreadyThere = m_pageIndex == RootPageIndex::VideoPlayer;
    show(RootPageIndex::VideoPlayer, args);
    if (!alreadyThere && hooks(RootPageIndex::VideoPlayer).scheduleAdsOnEnter)
        hooks(RootPageIndex::VideoPlayer).scheduleAdsOnEnter();
}

void RootController::selectShortPlayer(const QVariant& args) {
    // Coming from the other player page counts as coming from elsewhere too. It is read before
    // show, which changes m_pageIndex.
    const bool alreadyThere = m_pageIndex == RootPageIndex::ShortPlayer;
    show(RootPageIndex::ShortPlayer, args);
    if (!alreadyThere && hooks(RootPageIndex::ShortPlayer).scheduleAdsOnEnter)
        hooks(RootPageIndex::ShortPlayer).scheduleAdsOnEnter();
}

void RootController::selectShortVodOverview(const QVariant& channel) { show(RootPageIndex::ShortVodOverview, channel); }

void RootController::selectOneGame(const QVariant& webCode) {
    // Without a code init is not called, and the section is shown as it stands.
    show(RootPageIndex::OneGame, webCode, webCode.isValid() && !webCode.isNull());
}

void RootController::selectGame(const QVariant& channel) { show(RootPageIndex::Game, channel); }
void RootController::selectAccount(const QVariant& args) { show(RootPageIndex::Account, args); }
void RootController::selectInvite(const QVariant& args) { show(RootPageIndex::Invite, args); }
void RootController::selectSearch(const QVariant& args) { show(RootPageIndex::Search, args); }
void RootController::selectRank(const QVariant& id) { show(RootPageIndex::Rank, id); }

void RootController::selectAbout() {
    // Selecting the page again would otherwise run its init hook a second time.
    if (m_pageIndex == RootPageIndex::About) return;
    show(RootPageIndex::About, {}, true);
}

void RootController::resetPreviousController(RootPageIndex target) {
    // Selecting the same section again must not reset it, as its video or list is still in use.
    if (target == m_previousIndex) return;
    switch (m_previousIndex) {
    case RootPageIndex::VideoPlayer:
    case RootPageIndex::ShortPlayer:
        // The floating window may be showing this player: it keeps its video.
        if (!m_pipMode && hooks(m_previousIndex).reset) hooks(m_previousIndex).reset();
        break;
    case RootPageIndex::ShortVodOverview:
    case RootPageIndex::Rank:
        if (hooks(m_previousIndex).reset) hooks(m_previousIndex).reset();
        break;
    // Other sections are not reset when left.
    default:
        break;
    }
    m_previousIndex = target;
}

void RootController::addToHistory(const HistoryItem& item) {
    // During a replay the position has already moved; recording would cut off the entries ahead.
    if (m_navigating) return;
    // Visits in a row to one section share one entry, whose stored arguments stay as they are.
    if (!m_history.isEmpty() && m_position >= 0 && m_position < m_history.size() &&
        m_history[m_position].pageIndex == item.pageIndex)
        return;
    // A new visit after going back drops the entries ahead: with Discover, Rank, Search and
    // position 0, opening Game leaves Discover, Game and position 1.
    if (m_position < m_history.size() - 1) m_history.resize(m_position + 1);
    m_history.append(item);
    m_position = static_cast<int>(m_history.size()) - 1;
    updateNavigationState();
}

// Emits only on a change. One entry at position 0 allows neither direction; three entries at
// position 1 allow both. An empty history at position -1 allows neither.
void RootController::updateNavigationState() {
    const bool previous = m_position > 0;
    const bool next = m_position < m_history.size() - 1;
    if (previous != m_canPrevious) {
        m_canPrevious = previous;
        Q_EMIT canPreviousChanged();
    }
    if (next != m_canNext) {
        m_canNext = next;
        Q_EMIT canNextChanged();
    }
}

void RootController::onPrevious() {
    if (!m_canPrevious) return;
    // m_canPrevious means the position is above 0, so this cannot leave the list. It moves here
    // because the replay itself records nothing.
    --m_position;
    navigateToHistoryItem(m_history[m_position]);
}

void RootController::onNext() {
    if (!m_canNext) return;
    ++m_position;
    navigateToHistoryItem(m_history[m_position]);
}

void RootController::navigateToHistoryItem(const HistoryItem& item) {
    // Makes addToHistory return at once, which also keeps it from changing the list that item
    // refers into.
    m_navigating = true;
    const QVariant& args = item.args;
    switch (item.pageIndex) {
    case RootPageIndex::Discover: selectDiscover(); break;
    case RootPageIndex::Category: selectCategory(); break;
    case RootPageIndex::About: selectAbout(); break;
    case RootPageIndex::VideoPlayer: selectVideoPlayer(args); break;
    case RootPageIndex::ShortPlayer: selectShortPlayer(args); break;
    case RootPageIndex::Account: selectAccount(args); break;
    case RootPageIndex::Invite: selectInvite(args); break;
    case RootPageIndex::Search: selectSearch(args); break;
    case RootPageIndex::Rank: {
        bool ok = false;
        const int id = args.toInt(&ok);
        // Arguments that do not convert to a number become an empty QVariant, so the rank page
        // opens without a ranking.
        selectRank(ok && args.isValid() ? QVariant(id) : QVariant());
        break;
    }
    case RootPageIndex::ShortVodOverview:
        selectShortVodOverview(args.canConvert<MicroChannel>() ? args : QVariant());
        break;
    case RootPageIndex::OneGame:
        selectOneGame(args.isValid() && !args.isNull() ? args : QVariant());
        break;
    case RootPageIndex::Game:
        if (args.canConvert<Channel>() && args.value<Channel>().isGame()) selectGame(args);
        break;
    }
    m_navigating = false;
    // addToHistory, which otherwise refreshes the two flags, returned early.
    updateNavigationState();
}

void RootController::clearAccountHistory() {
    // Runs from the end, so a removal does not shift the entries still to be checked.
    for (int i = static_cast<int>(m_history.size()) - 1; i >= 0; --i) {
        if (m_history[i].pageIndex != RootPageIndex::Account) continue;
        m_history.removeAt(i);
        // An entry removed before the current one shifts it down: with Discover, Account, Search
        // and position 2, the position becomes 1, still Search. If the current entry itself goes,
        // the position falls on the one after it, or below on the last.
        if (i < m_position) --m_position;
    }
    if (m_position >= m_history.size()) m_position = static_cast<int>(m_history.size()) - 1;
    if (m_history.isEmpty()) m_position = -1;
    updateNavigationState();
}

RootPageIndex RootController::sectionOf(PipSource source) {
    return source == PipSource::VideoPlayer ? RootPageIndex::VideoPlayer : RootPageIndex::ShortPlayer;
}

void RootController::setPip(bool on, std::optional<PipSource> source) {
    // Both values are stored before either signal goes out, so a handler of pipModeChanged already
    // reads the new source.
    const bool sourceChanged = source != m_pipSource;
    m_pipSource = source;
    if (m_pipMode != on) {
        m_pipMode = on;
        Q_EMIT pipModeChanged();
    }
    if (sourceChanged) Q_EMIT pipSourceChanged();
}

void RootController::startPictureInPicture(int sourceValue) {
    if (sourceValue != PipSource::VideoPlayer && sourceValue != PipSource::ShortPlayer) return;
    const auto source = static_cast<PipSource>(sourceValue);
    try {
        const SectionHooks& player = hooks(sectionOf(source));
        // A player without the isPlaying hook counts as not playing.
        if (!player.isPlaying || !player.isPlaying()) {
            m_toast(trText(QStringLiteral("请先播放视频")));
            return;
        }
        // Set before the window is switched on, so it opens at 20, 20 wherever it was dragged
        // before.
        updatePipPosition({20, 20});
        setPip(true, source);
    } catch (const std::exception& e) {
        qCWarning(lcRoot) << "picture-in-picture failed:" << e.what();
        m_toast(trText(QStringLiteral("开启画中画失败")));
    }
}

void RootController::closePictureInPicture() {
    // Copied first, because setPip clears it.
    const std::optional<PipSource> source = m_pipSource;
    setPip(false, std::nullopt);
    if (!source) return;
    const RootPageIndex section = sectionOf(*source);
    // On its own page the video simply goes on. Elsewhere the reset skipped when that page was
    // left is made up for here.
    if (m_pageIndex != section && hooks(section).reset) hooks(section).reset();
}

void RootController::restoreFromPictureInPicture() {
    if (!m_pipMode) return;
    const std::optional<PipSource> source = m_pipSource;
    // Switched off before the player is selected: if the other player's page is being left, it is
    // then reset as usual.
    setPip(false, std::nullopt);
    if (!source) return;
    if (m_pageIndex == sectionOf(*source)) return;
    if (*source == PipSource::VideoPlayer) selectVideoPlayer();
    else selectShortPlayer();
}

void RootController::dismissPictureInPicture() {
    if (!m_pipMode) return;
    const std::optional<PipSource> source = m_pipSource;
    setPip(false, std::nullopt);
    // A video opened on the same page replaces the floating one there. Opened on the other
    // player page, the floating video would go on unseen: it stops as when closed.
    if (!source) return;
    const RootPageIndex section = sectionOf(*source);
    if (m_pageIndex != section && hooks(section).reset) hooks(section).reset();
}

void RootController::updatePipPosition(QPointF offset) {
    if (m_pipPosition == offset) return;
    m_pipPosition = offset;
    Q_EMIT pipPositionChanged();
}

QPointF RootController::clampPipPosition(QPointF offset, qreal pageWidth, qreal pageHeight) const {
    // A page smaller than the window pins it to the top-left corner.
    const qreal maxX = std::max<qreal>(0, pageWidth - pipSize().width());
    // std::clamp needs an upper bound no lower than the lower one, hence the max with 0. On a page
    // 1000 wide, a window 300 wide keeps x between 0 and 700.
    const qreal maxY = std::max<qreal>(0, pageHeight - pipSize().height());
    return {std::clamp<qreal>(offset.x(), 0, maxX), std::clamp<qreal>(offset.y(), 0, maxY)};
}

void RootController::dragPipBy(qreal dx, qreal dy, qreal pageWidth, qreal pageHeight) {
    const QPointF from = pipPositionIn(pageWidth, pageHeight);
    const qreal maxX = std::max<qreal>(0, pageWidth - pipSize().width());
    const qreal maxY = std::max<qreal>(0, pageHeight - pipSize().height());
    // A positive dx or dy makes the offset smaller: from x 20, a dx of 5 gives 15, and a dx of 30
    // is held at 0.
    updatePipPosition({std::clamp<qreal>(from.x() - dx, 0, maxX), std::clamp<qreal>(from.y() - dy, 0, maxY)});
}

void RootController::requestFocusForCurrentPlayer(std::optional<RootPageIndex> requested) {
    const RootPageIndex index = requested.value_or(m_pageIndex);
    try {
        for (RootPageIndex player : {RootPageIndex::VideoPlayer, RootPageIndex::ShortPlayer,
                                     RootPageIndex::ShortVodOverview}) {
            // The others let go before the new player asks, and also when the checks below then
            // give the focus to no one.
            if (player != index && hooks(player).releaseFocus) hooks(player).releaseFocus();
        }
        auto playingAd = [this](RootPageIndex player) {
            return hooks(player).isPlayingAd && hooks(player).isPlayingAd();
        };
        // A fullscreen video or a running ad keeps the focus whichever page is asked for.
        if (m_isVideoFullscreen() || playingAd(RootPageIndex::VideoPlayer) || playingAd(RootPageIndex::ShortPlayer))
            return;
        if ((index == RootPageIndex::VideoPlayer || index == RootPageIndex::ShortPlayer ||
             index == RootPageIndex::ShortVodOverview) &&
            hooks(index).requestFocus)
            hooks(index).requestFocus();
    } catch (const std::exception& e) {
        // This also runs as a slot of pageIndexChanged, and Qt does not support exceptions leaving
        // a slot, so a failed hand-over is just logged.
        qCDebug(lcRoot) << "focus hand-over:" << e.what();
    }
}

} // namespace velmoro
