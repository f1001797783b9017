#pragma once

#include "common/apis/api_result.h"
#include "common/models/discover.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"
#include "pages/discover/discover_hover_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

namespace velmoro {

// A card of the board.
struct DiscoverCardView {
    Q_GADGET
    Q_PROPERTY(int cateId MEMBER cateId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString backgroundUrl MEMBER backgroundUrl)
    Q_PROPERTY(QStringList posters MEMBER posters)
    Q_PROPERTY(QStringList titles MEMBER titles)
    Q_PROPERTY(int cardIndex MEMBER cardIndex)
    Q_PROPERTY(bool rankStyle MEMBER rankStyle)
public:
    int cateId = 0;
    QString name;
    QString backgroundUrl; // the built-in cover when the answer has none
    QStringList posters;   // three slots; "" leaves a slot empty
    QStringList titles;    // every entry's title, in place order
    int cardIndex = 0;     // the card's place on the board, the hover state's key
    bool rankStyle = false;
    bool operator==(const DiscoverCardView&) const = default;
};

// A titled module of cards.
struct DiscoverSectionView {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(velmoro::GadgetListModelBase* cards MEMBER cards)
public:
    QString name;
    GadgetListModelBase* cards = nullptr; // owned by the modules model
    bool operator==(const DiscoverSectionView&) const = default;
};

// The discover board: loaded once when the page is ready; a failed load leaves it as it was.
class DiscoverController : public QObject, public Registered<DiscoverController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY discoverChanged)
    // The modules of the board: the sections, then the rankings.
    Q_PROPERTY(velmoro::GadgetListModelBase* sections READ sectionsModel CONSTANT)
    Q_PROPERTY(velmoro::GadgetListModelBase* ranks READ ranksModel CONSTANT)
    // Which card of the board is lifted; the page has one board.
    Q_PROPERTY(velmoro::DiscoverHoverState* hover READ hover CONSTANT)
public:
    static constexpr auto kDefaultCover = "qrc:/assets/images/img_default_rank_cover.jpg";

    explicit DiscoverController(QObject* parent);
    // The controller is registered when its screen is first built.
    static DiscoverController* create(QQmlEngine*, QJSEngine*);

    void setRequest(std::function<QCoro::Task<ApiResult>()> request) { m_request = std::move(request); }

    // Loads the board the first time only.
    Q_INVOKABLE void onReady();
    QCoro::Task<> load();

    bool loading() const { return m_loading; }
    const std::optional<Discover>& discover() const { return m_discover; }
    QList<DiscoverSection> section() const { return m_discover ? m_discover->section : QList<DiscoverSection>(); }
    QList<DiscoverSection> rank() const { return m_discover ? m_discover->rank : QList<DiscoverSection>(); }
    bool isEmpty() const { return section().isEmpty() && rank().isEmpty(); }
    GadgetListModel<DiscoverSectionView>* sectionsModel() { return &m_sections; }
    GadgetListModel<DiscoverSectionView>* ranksModel() { return &m_ranks; }

    DiscoverHoverState* hover() { return &m_hover; }

    // Any card opens the rank page of its category.
    Q_INVOKABLE void onClickItem(int cateId);

Q_SIGNALS:
    void loadingChanged();
    void discoverChanged();

private:
    void setLoading(bool loading);

    std::function<QCoro::Task<ApiResult>()> m_request;
    bool m_loading = true;
    bool m_started = false;
    std::optional<Discover> m_discover;
    GadgetListModel<DiscoverSectionView> m_sections;
    GadgetListModel<DiscoverSectionView> m_ranks;
    DiscoverHoverState m_hover;
};

} // namespace velmoro
