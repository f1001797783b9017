#pragma once

#include "common/apis/api_result.h"
#include "common/models/discover.h"
#include "common/utils/registry.h"
#include "pages/discover/discover_hover_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <functional>
#include <optional>

namespace velmoro {

// The discover board: loaded once when the page is ready; a failed load leaves it as it was.
class DiscoverController : public QObject, public Registered<DiscoverController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY discoverChanged)
    // [{name, items: [{cateId, name, backgroundUrl, ranks: [{vodId, tId, vodName, vodPic}]}]}]
    Q_PROPERTY(QVariantList sections READ sectionsForView NOTIFY discoverChanged)
    Q_PROPERTY(QVariantList ranks READ ranksForView NOTIFY discoverChanged)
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
    QVariantList sectionsForView() const;
    QVariantList ranksForView() const;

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
    DiscoverHoverState m_hover;
};

} // namespace velmoro
