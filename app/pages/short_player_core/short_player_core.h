#pragma once

#include "common/models/micro_video.h"
#include "engine/player.h"
#include "engine/video_output.h"
#include "pages/short_player_core/short_scroll_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace velmoro {

// What the core needs of the list it swipes through (the short-video overview's paged list).
class ShortPlayerHost {
public:
    virtual ~ShortPlayerHost() = default;
    virtual const QList<MicroVideo>& shortVideos() const = 0;
    // No further page exists.
    virtual bool noMoreData() const = 0;
    virtual bool isLoadingMore() const = 0;
    // Sets the loading-more flag and asks for the next page; the host clears the flag when
    // that request ends.
    virtual void loadMoreShortVideos() = 0;
};

// The five-player swipe of short clips. Five engine players, made when the first clip is
// assigned and never replaced, hold the clips at current - 2 ... current + 2; a move by one
// clip rotates their roles and loads the one clip that comes into the window, so the next clip
// is already loaded (paused) when it slides in. The scroll model is the swipe position the view drives.
class ShortPlayerCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the short-video overview")
    Q_PROPERTY(velmoro::ShortScrollModel* scroll READ scroll CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(double pageOffset READ pageOffset NOTIFY scrollStateChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight NOTIFY scrollStateChanged)
    Q_PROPERTY(bool backward READ backward NOTIFY scrollStateChanged)
    // Where the column of five surfaces sits against the viewport (for viewportHeight).
    Q_PROPERTY(double columnShift READ columnShift NOTIFY scrollStateChanged)
    // For player i (0-4): its role, 0 prevPrev ... 4 nextNext, i.e. its row in the column.
    Q_PROPERTY(QList<int> rowOfPlayer READ rowOfPlayer NOTIFY slotsChanged)
    // The five players exist (from the first clip on); until then there is no output to show.
    Q_PROPERTY(bool playersMade READ playersMade NOTIFY playersMadeChanged)
public:
    enum Role { PrevPrev = 0, Prev, Current, Next, NextNext };
    static constexpr int kPlayers = 5;
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;
    // Runs `step` once the view has drawn the new arrangement.
    using FrameScheduler = std::function<void(QObject* context, std::function<void()> step)>;

    ShortPlayerCore(ShortPlayerHost& host, PlayerFactory factory = {}, QObject* parent = nullptr);
    ~ShortPlayerCore() override;

    void setFrameScheduler(FrameScheduler scheduler) { m_nextFrame = std::move(scheduler); }

    // Lifecycle.
    void initShortVideoPlayer();
    void resetShortVideoPlayer();
    void onShortVideoPageEnter() { m_suspended = false; }
    void disposeShortVideoPlayer();

    // The host's list changed (a page arrived).
    void itemsChanged();
    void setCurrentIndex(int index);
    QCoro::Task<> assignFiveVideos();
    // assignFiveVideos, not awaited.
    void spawnAssignment();
    QCoro::Task<> jumpToIndex(int index);
    bool tryPlayNext();
    QCoro::Task<bool> tryPlayPrevious();
    // End of a drag (and of a jump).
    void scrollSettle();
    // The view's pointer.
    Q_INVOKABLE void dragBy(double delta) { m_scroll->dragBy(delta); }
    Q_INVOKABLE void dragEnd() { scrollSettle(); }

    // The settled page for the offset ratio x (offset / page height), with hysteresis around
    // the half.
    static int settledPage(double x, int length, int lastAssigned);
    // The column's shift for page height h.
    static double columnShift(double offset, double h, bool backward);

    ShortScrollModel* scroll() const { return m_scroll; }
    int currentIndex() const { return m_currentIndex; }
    double pageOffset() const { return m_pageOffset; }
    double viewportHeight() const { return m_viewportHeight; }
    bool backward() const { return m_backward; }
    double columnShift() const { return columnShift(m_pageOffset, m_viewportHeight, m_backward); }
    QList<int> rowOfPlayer() const;
    int lastAssignedIndex() const { return m_lastAssigned; }
    bool assigning() const { return m_assigning; }
    bool jumping() const { return m_jumping; }
    bool suspended() const { return m_suspended; }
    int generation() const { return m_generation; }
    bool playersMade() const { return m_playersMade; }
    const std::array<std::optional<QString>, kPlayers>& loadedUrls() const { return m_loadedUrls; }
    // Role -> player index.
    const std::array<int, kPlayers>& slotMap() const { return m_slots; }

    // These make the players when they do not exist yet.
    Player* player(int i) const { return players()[i].get(); }
    Player* playerFor(Role role) const { return players()[m_slots[role]].get(); }
    Player* playerPrevPrev() const { return playerFor(PrevPrev); }
    Player* playerPrev() const { return playerFor(Prev); }
    Player* playerCurrent() const { return playerFor(Current); }
    Player* playerNext() const { return playerFor(Next); }
    Player* playerNextNext() const { return playerFor(NextNext); }
    // Null until the players are made (a view asking makes none).
    Q_INVOKABLE velmoro::VideoOutput* outputOfPlayer(int i) const;
    VideoOutput* videoControllerPrevPrev() const { return outputOfPlayer(m_slots[PrevPrev]); }
    VideoOutput* videoControllerPrev() const { return outputOfPlayer(m_slots[Prev]); }
    VideoOutput* videoControllerCurrent() const { return outputOfPlayer(m_slots[Current]); }
    VideoOutput* videoControllerNext() const { return outputOfPlayer(m_slots[Next]); }
    VideoOutput* videoControllerNextNext() const { return outputOfPlayer(m_slots[NextNext]); }

Q_SIGNALS:
    void currentIndexChanged();
    void scrollStateChanged();
    void slotsChanged();
    void playersMadeChanged();

private:
    enum class Step { First, Forward, Backward, Jump };
    void onScroll();
    void onCompleted(Player* player);
    QCoro::Task<> runAssignment(int a, int generation);
    // Opens a clip; false when a reset or a newer assignment took over meanwhile.
    QCoro::Task<bool> openIn(Player* player, const QString& clip, bool play, int generation);
    void setBackward(bool backward);
    void setSlots(const std::array<int, kPlayers>& roles);
    void spawnJump(int index);
    void subscribe(Player* player);
    // Stops a player whose role has no clip and drops its medium.
    static void clear(Player* player);

    ShortPlayerHost& m_host;
    // A child: it goes after the core's guards were cleared (see its destructor).
    ShortScrollModel* m_scroll;
    using Players = std::array<std::unique_ptr<Player>, kPlayers>;
    // Made on first use (the first clip to play) and never replaced: five idle engines cost
    // every viewer memory and threads though most never open a short drama.
    const Players& players() const;
    PlayerFactory m_factory;
    mutable Players m_players;
    mutable bool m_playersMade = false;
    std::array<int, kPlayers> m_slots{0, 1, 2, 3, 4};
    std::array<std::optional<QString>, kPlayers> m_loadedUrls;
    FrameScheduler m_nextFrame;
    QList<QMetaObject::Connection> m_subscriptions;
    QMetaObject::Connection m_scrollListener;
    bool m_initialised = false;

    double m_pageOffset = 0;
    double m_viewportHeight = 0;
    bool m_backward = false;
    double m_lastOffset = -1;
    int m_runCount = 0;
    int m_runDirection = 0;
    int m_currentIndex = -1;
    int m_lastAssigned = -1;
    bool m_assigning = false;
    int m_generation = 0;
    bool m_jumping = false;
    bool m_suspended = false;
    bool m_completionGuard = false;
    bool m_disposed = false;
    // Counts resets and the disposal: work started before one of them stops.
    int m_epoch = 0;
};

} // namespace velmoro
