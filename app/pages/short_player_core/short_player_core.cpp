#include "pages/short_player_core/short_player_core.h"

#include "crash_guard.h"
#include "engine/engine.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmoro {
namespace {

bool nonEmpty(const std::optional<QString>& url) { return url && !url->isEmpty(); }
} // namespace

ShortPlayerCore::ShortPlayerCore(ShortPlayerHost& host, PlayerFactory factory, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_scroll(new ShortScrollModel(this))
    , m_factory(factory ? std::move(factory)
                        : PlayerFactory([] { return Engine::createPlayer(PlayerUse::shortClip); })) {
    QQmlEngine::setObjectOwnership(m_scroll, QQmlEngine::CppOwnership);
    m_nextFrame = [](QObject* context, std::function<void()> step) { QTimer::singleShot(0, context, std::move(step)); };
}

ShortPlayerCore::~ShortPlayerCore() = default;

const ShortPlayerCore::Players& ShortPlayerCore::players() const {
    if (!m_playersMade) {
        m_playersMade = true;
        auto* self = const_cast<ShortPlayerCore*>(this);
        for (auto& player : m_players) {
            player = m_factory();
            QQmlEngine::setObjectOwnership(player.get(), QQmlEngine::CppOwnership);
            if (m_initialised && !m_disposed) self->subscribe(player.get());
        }
        Q_EMIT self->playersMadeChanged();
    }
    return m_players;
}

void ShortPlayerCore::subscribe(Player* p) {
    m_subscriptions << connect(p, &Player::completedChanged, this, [this, p](bool completed) {
        if (completed) onCompleted(p);
    });
    m_subscriptions << connect(p, &Player::positionChanged, this, [this, p](qint64 position) {
        const qint64 duration = p->duration();
        if (duration > 0 && position / 1000 >= duration / 1000) onCompleted(p);
    });
}

// ---- lifecycle ----

void ShortPlayerCore::initShortVideoPlayer() {
    if (m_initialised || m_disposed) return;
    m_initialised = true;
    m_scrollListener = connect(m_scroll, &ShortScrollModel::offsetChanged, this, &ShortPlayerCore::onScroll);
    m_subscriptions << connect(m_scroll, &ShortScrollModel::viewportHeightChanged, this, [this] {
        // A resize rescales the offset: no move of the user's, so no direction.
        if (m_lastOffset >= 0) m_lastOffset = m_scroll->offset();
        onScroll();
    });
    // The players come with the first clip (players()); ones made earlier are subscribed now.
    if (m_playersMade)
        for (auto& owned : m_players) subscribe(owned.get());
}

void ShortPlayerCore::resetShortVideoPlayer() {
    if (m_disposed) return;
    for (auto& p : m_players)
        if (p) p->stop();
    ++m_epoch; // whatever is still on its way belongs to the list that was shown
    setCurrentIndex(-1);
    m_lastAssigned = -1;
    m_assigning = false;
    m_generation = 0;
    m_loadedUrls = {};
    setSlots({0, 1, 2, 3, 4});
    m_pageOffset = 0;
    m_viewportHeight = 0;
    m_lastOffset = -1;
    m_runCount = 0;
    m_runDirection = 0;
    m_backward = false;
    m_jumping = false;
    m_completionGuard = false;
    m_suspended = true;
    Q_EMIT scrollStateChanged();
    m_scroll->stop();
    if (m_scroll->attached()) m_scroll->jumpTo(0);
}

void ShortPlayerCore::disposeShortVideoPlayer() {
    if (m_disposed) return;
    m_disposed = true;
    ++m_epoch;
    for (const QMetaObject::Connection& c : std::as_const(m_subscriptions)) disconnect(c);
    m_subscriptions.clear();
    disconnect(m_scrollListener);
    m_scroll->stop();
    for (auto& p : m_players)
        if (p) p->stop();
}

void ShortPlayerCore::itemsChanged() { m_scroll->setPageCount(static_cast<int>(m_host.shortVideos().size())); }

void ShortPlayerCore::setCurrentIndex(int index) {
    if (index == m_currentIndex) return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

// ---- geometry ----

int ShortPlayerCore::settledPage(double x, int length, int lastAssigned) {
    if (length <= 0) return 0;
    const double b = std::floor(x);
    const double f = x - b;
    int page;
    if (f < 0.45) {
        page = static_cast<int>(b);
    } else if (f > 0.55) {
        page = static_cast<int>(b) + 1;
    } else {
        // Near the half the clip already playing stands, so that a slow drag does not flip.
        if (lastAssigned >= 0) return lastAssigned;
        page = static_cast<int>(std::round(x)); // halves away from zero
    }
    return std::clamp(page, 0, length - 1);
}

double ShortPlayerCore::columnShift(double offset, double h, bool backward) {
    if (h <= 0 || offset < 0) return -2 * h;
    const double ratio = offset / h;
    const double f = ratio - std::floor(ratio);
    if (backward && f > 0) return -2 * h + (1 - f) * h;
    return -2 * h - f * h;
}

QList<int> ShortPlayerCore::rowOfPlayer() const {
    QList<int> rows(kPlayers, 0);
    for (int role = 0; role < kPlayers; ++role) rows[m_slots[role]] = role;
    return rows;
}

VideoOutput* ShortPlayerCore::outputOfPlayer(int i) const {
    if (i < 0 || i >= kPlayers || !m_players[i]) return nullptr;
    return m_players[i]->videoOutput();
}

// ---- scrolling ----

void ShortPlayerCore::onScroll() {
    if (!m_scroll->hasExtents()) return;
    const double offset = m_scroll->offset();
    const double h = m_scroll->viewportHeight();
    // Direction, from the user's own moves only (drags; not animations).
    if (!m_scroll->animating() && m_lastOffset >= 0) {
        const double change = offset - m_lastOffset;
        if (change < -0.5) {
            if (m_runDirection == -1) {
                ++m_runCount;
            } else {
                m_runDirection = -1;
                m_runCount = 1;
            }
            if (m_runCount > 2) setBackward(true);
        } else if (change > 0.5) {
            if (m_runDirection == 1) {
                ++m_runCount;
            } else {
                m_runDirection = 1;
                m_runCount = 1;
            }
            if (m_runCount > 1) setBackward(false);
        }
    }
    m_lastOffset = offset;
    m_pageOffset = offset;
    m_viewportHeight = h;
    Q_EMIT scrollStateChanged();

    // Pre-assignment: the clip under the finger is assigned as soon as it is (almost) in place.
    const int length = static_cast<int>(m_host.shortVideos().size());
    if (m_suspended || m_jumping || h <= 0 || length == 0) return;
    const int page = settledPage(offset / h, length, m_lastAssigned);
    if (page == m_lastAssigned) return;
    const double away = std::abs(offset - page * h);
    if (away >= 2) return;
    setCurrentIndex(page);
    spawnAssignment();
    if (away > 1) m_scroll->jumpTo(page * h);
}

void ShortPlayerCore::scrollSettle() {
    const int length = static_cast<int>(m_host.shortVideos().size());
    const double h = m_scroll->viewportHeight();
    if (m_disposed || !m_scroll->attached() || length == 0 || h <= 0) return;
    const int page = settledPage(m_scroll->offset() / h, length, m_lastAssigned);
    const double off = m_scroll->offset() - page * h;
    if (page == m_lastAssigned && std::abs(off) <= 1) {
        setBackward(false);
        return;
    }
    if (std::abs(off) > 1) m_scroll->jumpToPage(page);
    if (page != m_lastAssigned) {
        setCurrentIndex(page);
        spawnAssignment();
    }
}

void ShortPlayerCore::setBackward(bool backward) {
    if (backward == m_backward) return;
    m_backward = backward;
    Q_EMIT scrollStateChanged();
}

void ShortPlayerCore::setSlots(const std::array<int, kPlayers>& roles) {
    if (roles == m_slots) return;
    m_slots = roles;
    Q_EMIT slotsChanged();
}

// ---- assignment ----

void ShortPlayerCore::clear(Player* player) {
    if (!player->playlist().isEmpty() || player->playing()) player->stop();
}

void ShortPlayerCore::spawnAssignment() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->assignFiveVideos();
    });
}

QCoro::Task<> ShortPlayerCore::assignFiveVideos() {
    if (m_disposed || m_currentIndex < 0 || m_host.shortVideos().isEmpty() || m_assigning) co_return;
    m_assigning = true;
    const int generation = ++m_generation;
    const int epoch = m_epoch;
    const int index = m_currentIndex;
    const QPointer<ShortPlayerCore> self(this);
    co_await runAssignment(index, generation);
    if (!self || epoch != m_epoch || generation != m_generation) co_return;
    m_assigning = false;
    // A move that came while the players were being loaded was dropped: catch up with it.
    if (m_currentIndex >= 0 && m_currentIndex != m_lastAssigned) spawnAssignment();
}

QCoro::Task<bool> ShortPlayerCore::openIn(Player* player, const QString& clip, bool play, int generation) {
    const QString url = clip;
    const int epoch = m_epoch;
    const QPointer<ShortPlayerCore> self(this);
    const QPointer<Player> target(player);
    co_await player->open(url, play);
    co_return self && target && epoch == m_epoch && generation == m_generation;
}

QCoro::Task<> ShortPlayerCore::runAssignment(int a, int generation) {
    if (a < 0 || m_host.shortVideos().isEmpty() || a == m_lastAssigned) co_return;
    // Prefetch near the end of what is loaded.
    if (a >= m_host.shortVideos().size() - 4 && !m_host.noMoreData() && !m_host.isLoadingMore())
        m_host.loadMoreShortVideos();

    const QList<MicroVideo> items = m_host.shortVideos();
    const int length = static_cast<int>(items.size());
    if (a >= length) co_return;
    auto urlAt = [&](int i) -> std::optional<QString> {
        if (i < 0 || i >= length) return std::nullopt;
        return items[i].previewPlayUrl;
    };
    std::array<std::optional<QString>, kPlayers> urls{urlAt(a - 2), urlAt(a - 1),
                                                      items[a].previewPlayUrl.value_or(QString()), urlAt(a + 1),
                                                      urlAt(a + 2)};

    const int last = m_lastAssigned;
    const Step step = last < 0 ? Step::First : a == last + 1 ? Step::Forward : a == last - 1 ? Step::Backward : Step::Jump;
    m_lastAssigned = a;
    const std::array<std::optional<QString>, kPlayers> loaded = m_loadedUrls;
    const QPointer<ShortPlayerCore> self(this);

    if (step == Step::First || step == Step::Jump) {
        // The clip to watch first, then its neighbours, nearest first.
        if (nonEmpty(urls[Current])) {
            const QString current = *urls[Current];
            if (!co_await openIn(playerFor(Current), current, true, generation)) co_return;
        } else {
            clear(playerFor(Current));
        }
        for (Role role : {Next, Prev, NextNext, PrevPrev}) {
            if (nonEmpty(urls[role])) {
                const QString url = *urls[role];
                if (!co_await openIn(playerFor(role), url, false, generation)) co_return;
            } else {
                // Nothing of this list here: what the player held must not play unseen, nor
                // come back under another clip's title when the player is recycled.
                clear(playerFor(role));
            }
        }
    } else {
        const bool forward = step == Step::Forward;
        const std::array<int, kPlayers> old = m_slots;
        // The former role of the player that takes each role.
        const std::array<int, kPlayers> formerRole =
            forward ? std::array<int, kPlayers>{Prev, Current, Next, NextNext, PrevPrev}
                    : std::array<int, kPlayers>{NextNext, PrevPrev, Prev, Current, Next};
        std::array<int, kPlayers> rotated{};
        for (int role = 0; role < kPlayers; ++role) rotated[role] = old[formerRole[role]];
        setSlots(rotated);
        setBackward(false);
        // What the player taking `role` holds is not what the list has there now.
        auto stale = [&](Role role) { return urls[role] != loaded[formerRole[role]]; };

        // The switch comes first: the clip left behind falls silent and the new one plays on
        // the next frame, before any neighbour is loaded. The current clip normally came
        // preloaded; when the list changed under it, it is opened playing instead.
        const bool reopenCurrent = nonEmpty(urls[Current]) && stale(Current);
        if (!nonEmpty(urls[Current])) clear(playerCurrent());
        const bool playCurrent = nonEmpty(urls[Current]) && !reopenCurrent;
        const int epoch = m_epoch;
        m_nextFrame(this, [self, generation, epoch, playCurrent] {
            if (!self || self->m_disposed || epoch != self->m_epoch || generation != self->m_generation) return;
            for (Role role : {PrevPrev, Prev, Next, NextNext}) self->playerFor(role)->pause();
            if (playCurrent) self->playerCurrent()->play();
        });
        if (reopenCurrent) {
            const QString url = *urls[Current];
            if (!co_await openIn(playerCurrent(), url, true, generation)) co_return;
        }

        // Then the one clip new to the window, then its neighbour; at an end of the list also
        // the two behind. A role without a clip is cleared.
        const Role far = forward ? NextNext : PrevPrev;
        QList<Role> order{far, forward ? Next : Prev};
        if (!nonEmpty(urls[far])) order << (forward ? Prev : Next) << (forward ? PrevPrev : NextNext);
        for (Role role : order) {
            if (!stale(role)) continue;
            if (!nonEmpty(urls[role])) {
                clear(playerFor(role));
                continue;
            }
            const QString url = *urls[role];
            if (!co_await openIn(playerFor(role), url, false, generation)) co_return;
        }
    }
    if (!self) co_return;
    if (generation == m_generation) {
        m_lastAssigned = a;
        m_loadedUrls = urls;
    }
}

// ---- moves ----

void ShortPlayerCore::spawnJump(int index) {
    CrashGuard::spawn([self = QPointer(this), index]() -> QCoro::Task<> {
        if (self) co_await self->jumpToIndex(index);
    });
}

QCoro::Task<> ShortPlayerCore::jumpToIndex(int index) {
    const int length = static_cast<int>(m_host.shortVideos().size());
    if (m_disposed || index < 0 || index >= length || m_jumping) co_return;
    m_jumping = true;
    const int epoch = m_epoch;
    // The move's direction is known: a flag left from an earlier drag must not draw it backwards.
    setBackward(false);
    if (index < m_currentIndex) {
        setCurrentIndex(index);
        spawnAssignment();
    }
    const QPointer<ShortPlayerCore> self(this);
    const double target = index * m_scroll->viewportHeight();
    co_await m_scroll->animateTo(target);
    if (!self || epoch != m_epoch) co_return; // a reset ended the jump
    const double h = m_scroll->viewportHeight();
    if (m_scroll->attached() && h > 0) {
        m_pageOffset = index * h;
        m_lastOffset = index * h;
        Q_EMIT scrollStateChanged();
        if (std::abs(m_scroll->offset() - index * h) > 1) m_scroll->jumpTo(index * h);
    }
    scrollSettle();
    m_jumping = false;
}

bool ShortPlayerCore::tryPlayNext() {
    const int length = static_cast<int>(m_host.shortVideos().size());
    if (length == 0 || m_currentIndex + 1 >= length || !m_scroll->attached()) return false;
    spawnJump(m_currentIndex + 1);
    return true;
}

QCoro::Task<bool> ShortPlayerCore::tryPlayPrevious() {
    if (m_host.shortVideos().isEmpty() || m_currentIndex - 1 < 0 || !m_scroll->attached()) co_return false;
    const int index = m_currentIndex - 1;
    co_await jumpToIndex(index);
    co_return true;
}

void ShortPlayerCore::onCompleted(Player* player) {
    if (m_currentIndex < 0 || player != playerCurrent() || m_completionGuard) return;
    // The completed flag and the position at the end both report one ending: one move.
    m_completionGuard = true;
    tryPlayNext();
    QTimer::singleShot(1000, this, [this] { m_completionGuard = false; });
}

} // namespace velmoro
