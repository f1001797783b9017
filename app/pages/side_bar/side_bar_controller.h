#pragma once

#include "common/apis/api_result.h"
#include "common/models/channel.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <functional>
#include <optional>

namespace velmoro {

// A row of the channel column.
struct SideBarChannelView {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int pid MEMBER pid)
    Q_PROPERTY(bool isShortDrama MEMBER isShortDrama)
    Q_PROPERTY(bool isGame MEMBER isGame) // either kind of game
public:
    QString name;
    int pid = 0;
    bool isShortDrama = false;
    bool isGame = false;
    bool operator==(const SideBarChannelView&) const = default;
};

// A row of the short-drama flyout.
struct SideBarMicroChannelView {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int type MEMBER type)
public:
    QString name;
    int type = 0;
    bool operator==(const SideBarMicroChannelView&) const = default;
};

// The channel column: "发现", the server's channels and the short-drama flyout. At most one of
// the selected channel and the selected sub-channel is set.
class SideBarController : public QObject, public Registered<SideBarController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(SideBarController)
    Q_PROPERTY(double width READ width CONSTANT)
    // The rows stand while the selection changes; the selected places are the properties below.
    Q_PROPERTY(velmoro::GadgetListModelBase* channels READ channelsModel CONSTANT)
    Q_PROPERTY(velmoro::GadgetListModelBase* microChannels READ microChannelsModel CONSTANT)
    Q_PROPERTY(int selectedChannelIndex READ selectedChannelIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int selectedMicroChannelIndex READ selectedMicroChannelIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isExpandedItemSelected READ isExpandedItemSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool isDiscoverSelected READ isDiscoverSelected NOTIFY discoverSelectedChanged)
    Q_PROPERTY(bool flyoutPresent READ flyoutPresent NOTIFY flyoutChanged)
    Q_PROPERTY(bool flyoutVisible READ flyoutVisible NOTIFY flyoutChanged)
public:
    static constexpr int kFlyoutShowDelayMs = 1;
    static constexpr int kFlyoutRemoveDelayMs = 200;
    static constexpr int kFlyoutCloseDelayMs = 300;

    struct Requests {
        std::function<QCoro::Task<ApiResult>()> channels;
        std::function<QCoro::Task<ApiResult>()> microChannels;
        // Chooses the fastest web code of a one-game channel; nullopt when none answers.
        std::function<QCoro::Task<std::optional<QVariant>>(QList<QJsonObject>)> pickWebCode;
    };

    explicit SideBarController(QObject* parent);
    ~SideBarController() override;
    void setRequests(Requests requests) { m_requests = std::move(requests); }

    QCoro::Task<> onReady();
    void onClose();
    // The session token changed: a new one reloads, a cleared one empties the bar.
    void onTokenChanged(const QString& token);

    QCoro::Task<> fetchChannels();
    QCoro::Task<> fetchMicroChannels();

    double width() const { return 160; }
    const QList<Channel>& channels() const { return m_channels; }
    const QList<MicroChannel>& microChannels() const { return m_microChannels; }
    const std::optional<Channel>& selectedChannel() const { return m_selectedChannel; }
    const std::optional<MicroChannel>& selectedMicroChannel() const { return m_selectedMicroChannel; }
    int generation() const { return m_generation; }

    GadgetListModel<SideBarChannelView>* channelsModel() { return &m_channelRows; }
    GadgetListModel<SideBarMicroChannelView>* microChannelsModel() { return &m_microChannelRows; }
    int selectedChannelIndex() const;
    int selectedMicroChannelIndex() const;

    bool isDiscoverSelected() const;
    bool isChannelSelected(const Channel& channel) const { return m_selectedChannel == channel; }
    bool isMicroChannelSelected(const MicroChannel& channel) const { return m_selectedMicroChannel == channel; }
    bool isExpandedItemSelected() const { return m_selectedMicroChannel.has_value(); }
    bool flyoutPresent() const { return m_flyoutPresent; }
    bool flyoutVisible() const { return m_flyoutVisible; }

    Q_INVOKABLE void onSelectDiscover();
    void onSelectChannel(const Channel& channel);
    void onSelectGame(const Channel& channel);
    QCoro::Task<> onSelectOneGame(Channel channel, int generation);
    void onSelectMicroChannel(const MicroChannel& channel);
    Q_INVOKABLE void onSelectChannelAt(int index);
    Q_INVOKABLE void onSelectMicroChannelAt(int index);
    // The short-drama row was built: its sub-channels are fetched unless they are here or on
    // their way (again after a failed fetch or a sign-out).
    Q_INVOKABLE void shortDramaEntryBuilt();
    // Selects the first channel; false when there is none (session expiry).
    bool selectFirstChannel();

    Q_INVOKABLE void openExpandedOverlay();
    Q_INVOKABLE void hideExpandedOverlay();
    Q_INVOKABLE void scheduleCloseExpandedOverlay();
    Q_INVOKABLE void cancelCloseExpandedOverlay();
    // Where the pointer is, as the view reports it. Crossing from the entry into the flyout (or
    // back) reports the enter and the leave in either order, so the close follows both states
    // rather than the last edge: it is scheduled only once the pointer is on neither.
    Q_INVOKABLE void setEntryHovered(bool hovered);
    Q_INVOKABLE void setFlyoutHovered(bool hovered);

    void setChannels(QList<Channel> channels);
    void setMicroChannels(QList<MicroChannel> channels);

Q_SIGNALS:
    void channelsChanged();
    void microChannelsChanged();
    // The selected channel or sub-channel is another one (never for the same selection again).
    void selectionChanged();
    void selectedChannelChanged();
    // The selected rows' places: a new selection or new lists.
    void selectedIndexChanged();
    void discoverSelectedChanged();
    void flyoutChanged();

private:
    void select(std::optional<Channel> channel, std::optional<MicroChannel> micro);
    void reconcile(std::optional<int> previousPid, bool hadChannel, std::optional<MicroChannel> previousMicro);
    void fallBack();
    void setFlyout(bool present, bool visible);

    Requests m_requests;
    QList<Channel> m_channels;
    QList<MicroChannel> m_microChannels;
    GadgetListModel<SideBarChannelView> m_channelRows;
    GadgetListModel<SideBarMicroChannelView> m_microChannelRows;
    std::optional<Channel> m_selectedChannel;
    std::optional<MicroChannel> m_selectedMicroChannel;
    bool m_flyoutPresent = false;
    bool m_flyoutVisible = false;
    bool m_microRequested = false; // in flight or answered
    int m_microSession = 0;        // a sign-out ignores the answer of a fetch still on its way
    QTimer m_closeTimer;
    QTimer m_removeTimer; // a hidden flyout's removal, called off by opening it again
    bool m_entryHovered = false;
    bool m_flyoutHovered = false;
    int m_generation = 0;
    QMetaObject::Connection m_rootConnection;
};

} // namespace velmoro
