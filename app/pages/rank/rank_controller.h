#pragma once

#include "common/apis/api_result.h"
#include "common/mixins/scroll_load_more_mixin.h"
#include "common/models/rank.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"
#include "engine/player.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>
#include <memory>

namespace velmoro {

class VideoOutput;

// An entry as the rank page shows it; an empty text leaves its line out.
struct RankRowView {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString score MEMBER score)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString releaseDate MEMBER releaseDate)
    Q_PROPERTY(QString continueText MEMBER continueText)
    Q_PROPERTY(QString director MEMBER director)
    Q_PROPERTY(QString actor MEMBER actor)
    Q_PROPERTY(QString picture MEMBER picture)
    Q_PROPERTY(bool hasPreview MEMBER hasPreview)
public:
    QString title;
    QString score;       // "" when the score is 0
    QString subtitle;
    QString releaseDate; // yyyy/MM/dd
    QString continueText, director, actor;
    QString picture;     // the preview picture, else the poster
    bool hasPreview = false;
    bool operator==(const RankRowView&) const = default;
};

// One ranking, loaded six entries at a time as the list scrolls; the sub-ranking panel's state;
// and the one hover preview, played by the page's one preview player.
class RankController : public QObject, public Registered<RankController>, public ScrollLoadMoreMixin<RankItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(RankController)
    Q_PROPERTY(int cateId READ cateId NOTIFY rankingChanged)
    Q_PROPERTY(QString name READ name NOTIFY rankingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY rankingChanged)
    Q_PROPERTY(int total READ totalCount NOTIFY rankingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool showSubRankOverlay READ showSubRankOverlay NOTIFY showSubRankOverlayChanged)
    Q_PROPERTY(velmoro::GadgetListModelBase* items READ itemsModel CONSTANT)
    Q_PROPERTY(int footerState READ footerState NOTIFY footerStateChanged)
    // The entry whose preview plays, -1 for none, and the output it draws into.
    Q_PROPERTY(int previewIndex READ previewIndex NOTIFY previewChanged)
    Q_PROPERTY(velmoro::VideoOutput* previewOutput READ previewOutput NOTIFY previewChanged)
    // The preview has drawn a frame of its own clip: until then the box shows its picture (the
    // page's one player still holds the last frame of the box before).
    Q_PROPERTY(bool previewShowing READ previewShowing NOTIFY previewChanged)
public:
    static constexpr int kPageSize = 6;
    using PlayerFactory = std::function<std::unique_ptr<Player>()>;

    explicit RankController(QObject* parent, PlayerFactory previewPlayers = {});
    ~RankController() override;

    void setRequest(std::function<QCoro::Task<ApiResult>(int page, int pageSize, int cateId)> request) {
        m_request = std::move(request);
    }
    // The sub-ranking panels' request; the panels take it when they are made.
    void setSubRankRequest(std::function<QCoro::Task<ApiResult>(int page, int pageSize, int cateId)> request) {
        m_subRankRequest = std::move(request);
    }
    const std::function<QCoro::Task<ApiResult>(int, int, int)>& subRankRequest() const { return m_subRankRequest; }
    void setOpenVideo(std::function<void(QVariantMap)> open) { m_openVideo = std::move(open); }
    void setSelectRank(std::function<void(int)> select) { m_selectRank = std::move(select); }

    void onInit();
    void onClose();

    // Shows the ranking `id` (none: an empty page); the ranking already shown is not loaded again.
    QCoro::Task<> init(std::optional<int> id);
    // The rank section was left.
    void reset();

    Q_INVOKABLE void toggleSubRankOverlay();
    Q_INVOKABLE void closeSubRankOverlay();
    Q_INVOKABLE void onSelectRankItem(int index);
    Q_INVOKABLE void onSelectSubRankItem(int cateId);
    Q_INVOKABLE void onScrollChanged(double offset, double maxExtent) {
        ScrollLoadMoreMixin<RankItem>::onScrollChanged(offset, maxExtent);
    }

    // The pointer entered or left the preview box of entry `index`.
    Q_INVOKABLE void enterPreview(int index);
    Q_INVOKABLE void leavePreview(int index);

    int cateId() const { return m_cateId; }
    QString name() const { return m_name; }
    bool hasMore() const { return m_hasMore; }
    int totalCount() const { return m_total; }
    bool loading() const { return m_loading; }
    bool showSubRankOverlay() const { return m_showSubRankOverlay; }
    int footerState() const { return static_cast<int>(footer()); }
    GadgetListModel<RankRowView>* itemsModel() { return &m_rows; }
    int previewIndex() const { return m_previewIndex; }
    Player* previewPlayer() const { return m_preview.get(); }
    bool previewShowing() const { return m_previewShowing; }
    VideoOutput* previewOutput() const;

    static RankRowView rowOf(const RankItem& item);

Q_SIGNALS:
    void rankingChanged();
    void loadingChanged();
    void showSubRankOverlayChanged();
    void footerStateChanged();
    void previewChanged();

protected:
    void fetchData() override;
    void onItemsChanged() override;
    void onFooterChanged() override { Q_EMIT footerStateChanged(); }
    int total() const override { return m_total; }
    bool shouldSkipScrollLoadMore() const override { return m_cateId == 0; }

private:
    QCoro::Task<> load(int page, int cateId, quint64 generation);
    void setLoading(bool loading);
    void setOverlay(bool shown);
    void stopPreview();
    void disposePreview();
    void onPreviewFrame();

    std::function<QCoro::Task<ApiResult>(int, int, int)> m_request;
    std::function<QCoro::Task<ApiResult>(int, int, int)> m_subRankRequest;
    std::function<void(QVariantMap)> m_openVideo;
    std::function<void(int)> m_selectRank;
    PlayerFactory m_previewPlayers;
    int m_cateId = 0;
    QString m_name;
    bool m_hasMore = false;
    int m_total = 0;
    bool m_loading = false;
    bool m_showSubRankOverlay = false;
    quint64 m_generation = 0; // the ranking shown; answers for an earlier one are dropped
    GadgetListModel<RankRowView> m_rows;
    std::unique_ptr<Player> m_preview;
    int m_previewIndex = -1;
    bool m_previewShowing = false;
    // Frames the output had drawn when the clip shown was loaded; none while it loads.
    std::optional<quint64> m_previewFramesBefore;
    // Counts hovers: an open that completes after the pointer moved on is not this box's.
    quint64 m_previewSerial = 0;
};

// A related ranking's button.
struct SubRankItemView {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
public:
    QString name;
    bool operator==(const SubRankItemView&) const = default;
};

// The related rankings of one ranking, in the sub-ranking panel; the panel makes one for every
// ranking it shows.
class SubRankList : public QObject, public ScrollLoadMoreMixin<SubRankItem> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int cateId READ cateId WRITE setCateId NOTIFY cateIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(velmoro::GadgetListModelBase* items READ itemsModel CONSTANT)
    Q_PROPERTY(int footerState READ footerState NOTIFY footerStateChanged)
public:
    static constexpr int kPageSize = 6;

    explicit SubRankList(QObject* parent = nullptr);
    ~SubRankList() override;

    void setRequest(std::function<QCoro::Task<ApiResult>(int page, int pageSize, int cateId)> request) {
        m_request = std::move(request);
    }

    // Starts listening and loads the first page.
    Q_INVOKABLE void start();
    Q_INVOKABLE void onScrollChanged(double offset, double maxExtent) {
        ScrollLoadMoreMixin<SubRankItem>::onScrollChanged(offset, maxExtent);
    }
    // Opens the related ranking of row `index`.
    Q_INVOKABLE void select(int index);

    int cateId() const { return m_cateId; }
    void setCateId(int id);
    QString title() const { return m_title; }
    int footerState() const { return static_cast<int>(footer()); }
    GadgetListModel<SubRankItemView>* itemsModel() { return &m_rows; }

Q_SIGNALS:
    void cateIdChanged();
    void titleChanged();
    void footerStateChanged();

protected:
    void fetchData() override;
    void onItemsChanged() override;
    void onFooterChanged() override { Q_EMIT footerStateChanged(); }
    int total() const override { return m_total; }
    bool shouldSkipScrollLoadMore() const override { return m_cateId == 0; }

private:
    QCoro::Task<> load(int page, int cateId);

    std::function<QCoro::Task<ApiResult>(int, int, int)> m_request;
    int m_cateId = 0;
    QString m_title;
    int m_total = 0;
    GadgetListModel<SubRankItemView> m_rows;
};

} // namespace velmoro
