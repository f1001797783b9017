#pragma once

#include "common/apis/api_result.h"
#include "common/models/category.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <functional>
#include <optional>

namespace velmoro {

// A banner as the page shows it: the picture, the caption and whether "立即播放" shows.
struct CategoryBannerView {
    Q_GADGET
    QML_VALUE_TYPE(categoryBannerView)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString slidePic MEMBER slidePic)
    Q_PROPERTY(bool playable MEMBER playable)
public:
    QString title, slidePic;
    bool playable = false;
    bool operator==(const CategoryBannerView&) const = default;
};

// A card on a shelf; its click names the shelf (sessionIndex) and its row.
struct CategoryVideoView {
    Q_GADGET
    Q_PROPERTY(int sessionIndex MEMBER sessionIndex)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString poster MEMBER poster)
    Q_PROPERTY(QString brief MEMBER brief)
    Q_PROPERTY(QString tags MEMBER tags)
    Q_PROPERTY(QString badge MEMBER badge) // a text key ("今日上新"), or ""
public:
    int sessionIndex = 0;
    QString title, poster, brief, tags, badge;
    bool operator==(const CategoryVideoView&) const = default;
};

// A shelf: its heading and its cards.
struct CategorySessionView {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(velmoro::GadgetListModelBase* videos MEMBER videos)
public:
    QString title;
    GadgetListModelBase* videos = nullptr; // owned by the sessions model
    bool operator==(const CategorySessionView&) const = default;
};

// One channel's page: rotating banners with a thumbnail strip, then a shelf per session.
// Every channel is fetched once and kept for the life of the controller.
class CategoryController : public QObject, public Registered<CategoryController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool isCategoryEmpty READ isCategoryEmpty NOTIFY categoryChanged)
    Q_PROPERTY(velmoro::GadgetListModelBase* banners READ bannersModel CONSTANT)
    Q_PROPERTY(velmoro::GadgetListModelBase* sessions READ sessionsModel CONSTANT)
    Q_PROPERTY(int currentBannerIndex READ currentBannerIndex NOTIFY currentBannerIndexChanged)
    Q_PROPERTY(velmoro::CategoryBannerView currentBanner READ currentBannerView NOTIFY currentBannerIndexChanged)
    Q_PROPERTY(bool leftButton READ leftButton NOTIFY miniBannerButtonsChanged)
    Q_PROPERTY(bool rightButton READ rightButton NOTIFY miniBannerButtonsChanged)
    // Where the thumbnail strip should scroll to (animated by the view over 300 ms).
    Q_PROPERTY(double miniBannerTarget READ miniBannerTarget NOTIFY miniBannerTargetChanged)
public:
    static constexpr int kRotationMs = 5000;
    static constexpr double kThumbStep = 106; // a 94-wide thumbnail and its 12-pixel gap
    static constexpr double kStripStep = 200;
    static constexpr int kVisibleThumbs = 4;

    explicit CategoryController(QObject* parent);
    static CategoryController* create(QQmlEngine*, QJSEngine*);

    void setRequest(std::function<QCoro::Task<ApiResult>(std::optional<int>)> request) { m_request = std::move(request); }
    // The selected channel's pid; by default the side bar's selection.
    void setSelectedPid(std::function<std::optional<int>()> pid) { m_selectedPid = std::move(pid); }
    void setRotationInterval(int ms) { m_timer.setInterval(ms); }

    // The page is built: loads the selected channel's page and follows the selection from now on.
    void onInit();
    void onClose();
    // The side bar selected another channel.
    void onChannelChanged();
    QCoro::Task<> fetchCategoryList();

    bool loading() const { return m_loading; }
    const std::optional<Category>& category() const { return m_category; }
    bool isCategoryEmpty() const {
        return !m_category || (m_category->list.isEmpty() && m_category->banner.isEmpty());
    }
    int currentBannerIndex() const { return m_currentBannerIndex; }
    std::optional<CategoryBanner> currentBanner() const;
    bool leftButton() const { return m_leftButton; }
    bool rightButton() const { return m_rightButton; }
    bool isRotating() const { return m_timer.isActive(); }
    double miniBannerTarget() const { return m_miniBannerTarget; }
    GadgetListModel<CategoryBannerView>* bannersModel() { return &m_banners; }
    GadgetListModel<CategorySessionView>* sessionsModel() { return &m_sessions; }
    // A blank banner when there is none.
    CategoryBannerView currentBannerView() const;

    // The page tells whether it is on screen: the banner turns only while it is shown.
    Q_INVOKABLE void setPageShown(bool shown);

    Q_INVOKABLE void onClickBanner();
    Q_INVOKABLE void onClickItem(int sessionIndex, int videoIndex);
    Q_INVOKABLE void onClickMore(int sessionIndex);
    Q_INVOKABLE void onClickMiniBanner(int index);
    Q_INVOKABLE void miniBannerScrollToLeft();
    Q_INVOKABLE void miniBannerScrollToRight();
    // The strip reports its scroll state; the arrows follow it.
    Q_INVOKABLE void updateMiniBannerMetrics(double offset, double viewportWidth, double maxExtent);

    // A shelf's arrows: left away from the start, right before the end; a click moves 500 px.
    Q_INVOKABLE static bool shelfCanScrollLeft(double offset) { return offset > 0; }
    Q_INVOKABLE static bool shelfCanScrollRight(double offset, double maxExtent) { return offset < maxExtent; }
    Q_INVOKABLE static double shelfScrollTarget(double offset, double maxExtent, bool right);

    // "今日上新" ... "本周上新" for a video updated within the week, else "".
    Q_INVOKABLE static QString recencyBadge(qint64 updatedAtSeconds);

Q_SIGNALS:
    void loadingChanged();
    void categoryChanged();
    void currentBannerIndexChanged();
    void miniBannerButtonsChanged();
    void miniBannerTargetChanged();

private:
    void setCategory(std::optional<Category> category);
    void updateRows();
    void setLoading(bool loading);
    void setCurrentBannerIndex(int index);
    void startBannerTimer();
    void rotate();
    void setButtons(bool left, bool right);
    void scrollStripTo(double target);

    std::function<QCoro::Task<ApiResult>(std::optional<int>)> m_request;
    std::function<std::optional<int>()> m_selectedPid;
    std::optional<Category> m_category;
    QHash<QString, Category> m_cache;
    GadgetListModel<CategoryBannerView> m_banners;
    GadgetListModel<CategorySessionView> m_sessions;
    bool m_loading = true;
    int m_currentBannerIndex = 0;
    QTimer m_timer;
    bool m_pageShown = true;
    bool m_started = false;
    bool m_leftButton = false;
    bool m_rightButton = false;
    double m_stripOffset = 0;
    double m_stripViewport = 0;
    double m_stripMaxExtent = 0;
    double m_miniBannerTarget = 0;
    quint64 m_loadGeneration = 0;
};

} // namespace velmoro
