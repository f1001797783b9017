#pragma once

#include "common/apis/api_result.h"
#include "common/mixins/refreshable_mixin.h"
#include "common/models/micro_video.h"
#include "common/utils/registry.h"
#include "pages/short_player_core/short_player_core.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace velmoro {

// The short-video overview: one short-drama channel swiped clip by clip in the five-player
// core, two clips a page, the next page asked for by the core as the viewer nears the end.
class ShortVodOverviewController : public QObject,
                                   public Registered<ShortVodOverviewController>,
                                   public RefreshableMixin<MicroVideo>,
                                   public ShortPlayerHost {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(velmoro::ShortPlayerCore* core READ core CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ itemCount NOTIFY itemsChanged)
    Q_PROPERTY(bool canPlayPrevious READ canPlayPrevious NOTIFY currentChanged)
    Q_PROPERTY(bool canPlayNext READ canPlayNext NOTIFY currentChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentChanged)
    // The channel's own text, else the translation key of the default one.
    Q_PROPERTY(QString pillText READ pillText NOTIFY channelChanged)
public:
    static constexpr int kPageSize = 2;
    // A page of a channel's clips; `microType` none asks for every channel.
    using Request = std::function<QCoro::Task<ApiResult>(std::optional<int> microType, int pageSize, int page)>;

    // Not default-constructible: Qt 6.4 would build the QML singleton itself.
    explicit ShortVodOverviewController(QObject* parent, ShortPlayerCore::PlayerFactory players = {});
    ~ShortVodOverviewController() override;
    static ShortVodOverviewController* create(QQmlEngine*, QJSEngine*);

    void setRequest(Request request) { m_request = std::move(request); }
    // Receives the untranslated key.
    void setToast(std::function<void(const QString&)> toast) { m_toast = std::move(toast); }
    // Opens the full drama (the short-drama player section).
    void setOpenDrama(std::function<void(QVariantMap)> open) { m_openDrama = std::move(open); }

    void onInit();
    void onClose();
    // Shows a channel from its first clip.
    QCoro::Task<> init(const std::optional<MicroChannel>& channel);
    // The section was left: the five players stop.
    void reset();

    Q_INVOKABLE void playNext();
    Q_INVOKABLE void playPrevious();
    QCoro::Task<> playPreviousOrTell();
    // The full drama of the clip on screen.
    Q_INVOKABLE void enter();
    // A mouse wheel turned by `angleDelta` (eighths of a degree): a notch moves one clip.
    Q_INVOKABLE void wheel(double angleDelta);
    Q_INVOKABLE void requestFocus() { Q_EMIT focusRequested(); }
    Q_INVOKABLE void releaseFocus() { Q_EMIT focusReleaseRequested(); }

    ShortPlayerCore* core() { return &m_core; }
    bool loading() const { return m_loading; }
    int total() const { return m_total; }
    std::optional<int> microType() const { return m_microType; }
    std::optional<QString> buttonText() const { return m_buttonText; }
    bool canPlayPrevious() const { return m_core.currentIndex() > 0; }
    bool canPlayNext() const { return m_core.currentIndex() < itemCount() - 1; }
    std::optional<MicroVideo> currentMicroVideo() const;
    bool hasCurrent() const { return currentMicroVideo().has_value(); }
    QString currentName() const;
    QString pillText() const;

    // ShortPlayerHost.
    const QList<MicroVideo>& shortVideos() const override { return items(); }
    bool noMoreData() const override { return pageSize() * page() >= m_total; }
    bool isLoadingMore() const override { return m_loadingMore; }
    void loadMoreShortVideos() override;

Q_SIGNALS:
    void loadingChanged();
    void itemsChanged();
    void currentChanged();
    void channelChanged();
    void focusRequested();
    void focusReleaseRequested();

protected:
    void fetchData() override;
    void onItemsChanged() override;

private:
    QCoro::Task<> load(std::optional<int> microType, int page, quint64 generation);
    void setLoading(bool loading);

    ShortPlayerCore m_core;
    Request m_request;
    std::function<void(const QString&)> m_toast;
    std::function<void(QVariantMap)> m_openDrama;
    bool m_loading = false;
    bool m_loadingMore = false;
    int m_total = 0;
    std::optional<int> m_microType;
    std::optional<QString> m_buttonText;
    double m_wheel = 0;
    // The channel shown; answers for an earlier one are dropped.
    quint64 m_generation = 0;
};

} // namespace velmoro
