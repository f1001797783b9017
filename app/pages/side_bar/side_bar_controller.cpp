#include "pages/side_bar/side_bar_controller.h"

#include "common/apis/api.h"
#include "common/services/one_game_web_code_picker.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcSideBar, "SideBarController")

// The web code whose address answers fastest, handed to the one-game page.
QCoro::Task<std::optional<QVariant>> fastestWebCode(QList<QJsonObject> rules) {
    const QList<WebCode> codes = WebCode::listFromJson(rules);
    const std::optional<WebCode> code = co_await OneGameWebCodePicker::shared().pickOne(codes);
    if (!code) co_return std::nullopt;
    co_return QVariant::fromValue(*code);
}

RootController* root() { return Registry::find<RootController>(); }
} // namespace

SideBarController::SideBarController(QObject* parent)
    : QObject(parent) {
    m_requests.channels = [] { return Api::indexPid(); };
    m_requests.microChannels = [] { return Api::shortDramaChannelShowList(); };
    m_requests.pickWebCode = fastestWebCode;
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setTimerType(Qt::PreciseTimer);
    m_closeTimer.setInterval(kFlyoutCloseDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &SideBarController::hideExpandedOverlay);
    m_removeTimer.setSingleShot(true);
    m_removeTimer.setInterval(kFlyoutRemoveDelayMs);
    connect(&m_removeTimer, &QTimer::timeout, this, [this] {
        if (!m_flyoutVisible) setFlyout(false, false);
    });
    // A row that goes says nothing when it goes: a hovered short-drama row would stay hovered
    // here and keep the flyout from closing. The row built in its place reports afresh.
    connect(&m_channelRows, &QAbstractItemModel::modelReset, this, [this] { m_entryHovered = false; });
    connect(&m_channelRows, &QAbstractItemModel::rowsRemoved, this, [this] { m_entryHovered = false; });
    if (RootController* r = root())
        m_rootConnection = connect(r, &RootController::pageIndexChanged, this,
                                   &SideBarController::discoverSelectedChanged);
}

SideBarController::~SideBarController() = default;

QCoro::Task<> SideBarController::onReady() { co_await fetchChannels(); }

void SideBarController::onClose() {
    m_closeTimer.stop();
    m_removeTimer.stop();
    setFlyout(false, false);
    disconnect(m_rootConnection);
}

void SideBarController::onTokenChanged(const QString& token) {
    if (!token.isEmpty()) {
        QPointer<SideBarController> self(this);
        CrashGuard::spawn([self]() -> QCoro::Task<> {
            if (self) co_await self->fetchChannels();
        });
        return;
    }
    // The next session's bar fetches its sub-channels again.
    ++m_microSession;
    m_microRequested = false;
    setChannels({});
    setMicroChannels({});
    select(std::nullopt, std::nullopt);
    hideExpandedOverlay();
}

QCoro::Task<> SideBarController::fetchChannels() {
    QPointer<SideBarController> self(this);
    const ApiResult result = co_await m_requests.channels();
    if (!self) co_return;
    if (!result.ok()) {
        qCDebug(lcSideBar) << "channels not loaded:" << result.code << result.msg;
        co_return;
    }
    const std::optional<int> previousPid = m_selectedChannel ? m_selectedChannel->pid : std::nullopt;
    const bool hadChannel = m_selectedChannel.has_value();
    const std::optional<MicroChannel> previousMicro = m_selectedMicroChannel;
    setChannels(Channel::listFromJson(result.dataList()));
    reconcile(previousPid, hadChannel, previousMicro);
}

QCoro::Task<> SideBarController::fetchMicroChannels() {
    QPointer<SideBarController> self(this);
    const int session = m_microSession;
    m_microRequested = true;
    const ApiResult result = co_await m_requests.microChannels();
    if (!self || session != m_microSession) co_return;
    if (!result.ok()) {
        m_microRequested = false; // the next build of the entry or opening of the flyout asks again
        co_return;
    }
    setMicroChannels(MicroChannel::listFromJson(result.dataList()));
}

void SideBarController::setChannels(QList<Channel> channels) {
    m_channels = std::move(channels);
    QList<SideBarChannelView> rows;
    for (const Channel& c : m_channels)
        rows.append({.name = c.name.value_or(QString()),
                     .pid = c.pid.value_or(0),
                     .isShortDrama = c.isShortDrama(),
                     .isGame = c.isGame() || c.isOneGame()});
    m_channelRows.setRows(std::move(rows));
    Q_EMIT channelsChanged();
    Q_EMIT selectedIndexChanged(); // the selected row may have moved
}

void SideBarController::setMicroChannels(QList<MicroChannel> channels) {
    m_microChannels = std::move(channels);
    QList<SideBarMicroChannelView> rows;
    for (const MicroChannel& m : m_microChannels) rows.append({.name = m.name, .type = m.type});
    m_microChannelRows.setRows(std::move(rows));
    Q_EMIT microChannelsChanged();
    Q_EMIT selectedIndexChanged();
}

void SideBarController::reconcile(std::optional<int> previousPid, bool hadChannel,
                                  std::optional<MicroChannel> previousMicro) {
    if (!hadChannel && !previousMicro) return;
    if (m_channels.isEmpty()) {
        onSelectDiscover();
        return;
    }
    auto findMicro = [this](const MicroChannel& wanted) -> std::optional<MicroChannel> {
        for (const MicroChannel& m : m_microChannels)
            if (m.type == wanted.type) return m;
        return std::nullopt;
    };
    if (hadChannel || !previousMicro) {
        const Channel* found = nullptr;
        for (const Channel& c : m_channels)
            if (c.pid == previousPid) {
                found = &c;
                break;
            }
        if (!found) return fallBack();
        if (found->isOneGame()) return select(*found, std::nullopt);
        if (found->isShortDrama() && previousMicro) {
            if (auto micro = findMicro(*previousMicro)) return select(std::nullopt, micro);
        }
        return onSelectChannel(Channel(*found));
    }
    if (auto micro = findMicro(*previousMicro)) return select(std::nullopt, micro);
    fallBack();
}

void SideBarController::fallBack() {
    const Channel first = m_channels.first();
    if (!first.isOneGame() && !first.isGame()) onSelectChannel(first);
    else onSelectDiscover();
}

void SideBarController::select(std::optional<Channel> channel, std::optional<MicroChannel> micro) {
    if (channel == m_selectedChannel && micro == m_selectedMicroChannel) return;
    const bool channelChanged = channel != m_selectedChannel;
    m_selectedChannel = std::move(channel);
    m_selectedMicroChannel = std::move(micro);
    Q_EMIT selectionChanged();
    if (channelChanged) Q_EMIT selectedChannelChanged();
    Q_EMIT selectedIndexChanged();
}

bool SideBarController::isDiscoverSelected() const {
    const RootController* r = root();
    return r && r->pageIndex() == RootPageIndex::Discover;
}

void SideBarController::onSelectDiscover() {
    ++m_generation;
    select(std::nullopt, std::nullopt);
    hideExpandedOverlay();
    if (RootController* r = root()) r->selectDiscover();
}

void SideBarController::onSelectChannel(const Channel& channel) {
    ++m_generation;
    if (channel.isOneGame()) {
        QPointer<SideBarController> self(this);
        const int generation = m_generation;
        // The choice answers later, possibly after another selection.
        CrashGuard::spawn([self, channel, generation]() -> QCoro::Task<> {
            if (self) co_await self->onSelectOneGame(channel, generation);
        });
        return;
    }
    if (channel.isGame()) return onSelectGame(channel);
    select(channel, std::nullopt);
    if (channel.isShortDrama()) {
        cancelCloseExpandedOverlay();
        openExpandedOverlay();
    } else {
        hideExpandedOverlay();
    }
    if (RootController* r = root()) r->selectCategory();
}

void SideBarController::onSelectGame(const Channel& channel) {
    if (!channel.extra || channel.extra->isEmpty()) return;
    select(channel, std::nullopt);
    hideExpandedOverlay();
    if (RootController* r = root()) r->selectGame(QVariant::fromValue(channel));
}

QCoro::Task<> SideBarController::onSelectOneGame(Channel channel, int generation) {
    if (channel.webCodes.isEmpty()) co_return;
    QPointer<SideBarController> self(this);
    const std::optional<QVariant> code = co_await m_requests.pickWebCode(channel.webCodes);
    if (!self || !code || generation != m_generation) co_return;
    select(channel, std::nullopt);
    hideExpandedOverlay();
    if (RootController* r = root()) r->selectOneGame(*code);
}

void SideBarController::onSelectMicroChannel(const MicroChannel& channel) {
    ++m_generation;
    select(std::nullopt, channel);
    hideExpandedOverlay();
    if (RootController* r = root()) r->selectShortVodOverview(QVariant::fromValue(channel));
}

void SideBarController::onSelectChannelAt(int index) {
    if (index >= 0 && index < m_channels.size()) onSelectChannel(Channel(m_channels[index]));
}

void SideBarController::onSelectMicroChannelAt(int index) {
    if (index >= 0 && index < m_microChannels.size()) onSelectMicroChannel(MicroChannel(m_microChannels[index]));
}

void SideBarController::shortDramaEntryBuilt() {
    if (m_microRequested) return;
    m_microRequested = true;
    QPointer<SideBarController> self(this);
    CrashGuard::spawn([self]() -> QCoro::Task<> {
        if (self) co_await self->fetchMicroChannels();
    });
}

bool SideBarController::selectFirstChannel() {
    if (m_channels.isEmpty()) return false;
    onSelectChannel(Channel(m_channels.first()));
    return true;
}

int SideBarController::selectedChannelIndex() const {
    return m_selectedChannel ? static_cast<int>(m_channels.indexOf(*m_selectedChannel)) : -1;
}

int SideBarController::selectedMicroChannelIndex() const {
    return m_selectedMicroChannel ? static_cast<int>(m_microChannels.indexOf(*m_selectedMicroChannel)) : -1;
}

void SideBarController::setFlyout(bool present, bool visible) {
    if (present == m_flyoutPresent && visible == m_flyoutVisible) return;
    m_flyoutPresent = present;
    m_flyoutVisible = visible;
    Q_EMIT flyoutChanged();
}

void SideBarController::openExpandedOverlay() {
    if (m_microChannels.isEmpty()) shortDramaEntryBuilt(); // an earlier fetch failed: try again
    // Hidden first, also when the panel is there, and shown one tick later so that the
    // appearance animates.
    m_removeTimer.stop(); // a removal still pending from a hide just before would take it away
    setFlyout(true, false);
    QTimer::singleShot(kFlyoutShowDelayMs, this, [this] {
        if (m_flyoutPresent) setFlyout(true, true);
    });
}

void SideBarController::hideExpandedOverlay() {
    m_closeTimer.stop();
    // The view stops taking the pointer on a hidden flyout and may not say that it left.
    m_flyoutHovered = false;
    if (m_flyoutVisible) {
        setFlyout(true, false);
        m_removeTimer.start();
    } else {
        m_removeTimer.stop();
        setFlyout(false, false);
    }
}

void SideBarController::scheduleCloseExpandedOverlay() { m_closeTimer.start(); }

void SideBarController::cancelCloseExpandedOverlay() { m_closeTimer.stop(); }

void SideBarController::setEntryHovered(bool hovered) {
    m_entryHovered = hovered;
    if (hovered) {
        cancelCloseExpandedOverlay();
        openExpandedOverlay();
    } else if (!m_flyoutHovered) {
        scheduleCloseExpandedOverlay();
    }
}

void SideBarController::setFlyoutHovered(bool hovered) {
    // A flyout on its way out takes no pointer: its hover neither keeps it nor closes it again.
    m_flyoutHovered = hovered && m_flyoutVisible;
    if (m_flyoutHovered) cancelCloseExpandedOverlay();
    else if (!hovered && !m_entryHovered && m_flyoutVisible) scheduleCloseExpandedOverlay();
}

} // namespace velmoro
