#pragma once

#include "common/utils/registry.h"
#include "pages/root/root_page_index.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QSizeF>
#include <functional>
#include <optional>

namespace velmoro {

// The root page's navigation: which section shows, the back/forward history of sections,
// the picture-in-picture state and the keyboard focus hand-over between players.
class RootController : public QObject, public Registered<RootController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(RootController)
    Q_PROPERTY(int pageIndex READ pageIndexValue NOTIFY pageIndexChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY canPreviousChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY canNextChanged)
    Q_PROPERTY(bool pipMode READ pipMode NOTIFY pipModeChanged)
    // -1 while there is no source.
    Q_PROPERTY(int pipSource READ pipSourceValue NOTIFY pipSourceChanged)
    Q_PROPERTY(QPointF pipPosition READ pipPosition NOTIFY pipPositionChanged)
    Q_PROPERTY(QSizeF pipSize READ pipSize CONSTANT)
public:
    // What a section's controller lets the root page do with it. Sections register these
    // when their controller exists; a missing hook is skipped, except `init`: a section's
    // controller is made while its page is built, which may end after the switch (an
    // asynchronous Loader). The newest arguments then wait, and go to the hook once the page
    // is loaded (`sectionLoaded`) and the hook registered, whichever comes last.
    struct SectionHooks {
        std::function<void(const QVariant& args)> init;
        std::function<void()> reset;
        std::function<void()> requestFocus;
        std::function<void()> releaseFocus;
        std::function<bool()> isPlaying;
        std::function<bool()> isPlayingAd;
        // Player pages: the pop-up ads shown on entering.
        std::function<void()> scheduleAdsOnEnter;
        // The section's page was built (once: a built page is kept).
        std::function<void()> built;
    };

    // The work done once the root page is ready, in this order.
    struct ReadySteps {
        std::function<QCoro::Task<>()> uploadCrashes;
        std::function<QCoro::Task<>()> enterApp;
        std::function<QCoro::Task<>()> scheduleActivityPopups;
    };

    explicit RootController(QObject* parent);

    void setSectionHooks(RootPageIndex section, SectionHooks hooks);
    void setReadySteps(ReadySteps steps) { m_readySteps = std::move(steps); }
    void setToast(std::function<void(const QString&)> toast) { m_toast = std::move(toast); }
    void setVideoFullscreenQuery(std::function<bool()> query) { m_isVideoFullscreen = std::move(query); }

    void onInit();
    QCoro::Task<> onReady();
    // The root page built the page of a section (RootPageIndex value).
    Q_INVOKABLE void sectionLoaded(int section);

    RootPageIndex pageIndex() const { return m_pageIndex; }
    int pageIndexValue() const { return static_cast<int>(m_pageIndex); }
    bool canPrevious() const { return m_canPrevious; }
    bool canNext() const { return m_canNext; }
    bool pipMode() const { return m_pipMode; }
    std::optional<PipSource> pipSource() const { return m_pipSource; }
    int pipSourceValue() const { return m_pipSource ? static_cast<int>(*m_pipSource) : -1; }
    QPointF pipPosition() const { return m_pipPosition; }
    QSizeF pipSize() const { return {500, 280}; }
    const QList<HistoryItem>& history() const { return m_history; }
    int historyPosition() const { return m_position; }

    Q_INVOKABLE void selectDiscover();
    Q_INVOKABLE void selectCategory();
    Q_INVOKABLE void selectVideoPlayer(const QVariant& args = {});
    Q_INVOKABLE void selectShortPlayer(const QVariant& args = {});
    // A MicroChannel, or none.
    Q_INVOKABLE void selectShortVodOverview(const QVariant& channel = {});
    // A web code, or none.
    Q_INVOKABLE void selectOneGame(const QVariant& webCode = {});
    // A game Channel.
    Q_INVOKABLE void selectGame(const QVariant& channel);
    Q_INVOKABLE void selectAccount(const QVariant& args = {});
    Q_INVOKABLE void selectInvite(const QVariant& args = {});
    Q_INVOKABLE void selectSearch(const QVariant& args);
    Q_INVOKABLE void selectRank(const QVariant& id = {});
    Q_INVOKABLE void selectAbout();

    Q_INVOKABLE void onPrevious();
    Q_INVOKABLE void onNext();
    // A session ended: account entries go; the shown section stays.
    Q_INVOKABLE void clearAccountHistory();

    Q_INVOKABLE void startPictureInPicture(int source);
    Q_INVOKABLE void closePictureInPicture();
    Q_INVOKABLE void restoreFromPictureInPicture();
    // A player page starts a new video: the floating window goes; its video is stopped unless
    // its own page shows (then the new video replaces it there).
    Q_INVOKABLE void dismissPictureInPicture();
    Q_INVOKABLE void updatePipPosition(QPointF offset);
    // The window's offsets from the page's bottom-right corner, kept inside a page of this size.
    QPointF pipPositionIn(qreal pageWidth, qreal pageHeight) const { return clampPipPosition(m_pipPosition, pageWidth, pageHeight); }
    Q_INVOKABLE QPointF clampPipPosition(QPointF offset, qreal pageWidth, qreal pageHeight) const;
    // A drag moved the pointer by (dx, dy): the window follows it and stays inside the page.
    Q_INVOKABLE void dragPipBy(qreal dx, qreal dy, qreal pageWidth, qreal pageHeight);

    // Gives the keyboard to the player of `index` (default: the shown section).
    void requestFocusForCurrentPlayer(std::optional<RootPageIndex> index = std::nullopt);

Q_SIGNALS:
    void pageIndexChanged();
    void canPreviousChanged();
    void canNextChanged();
    void pipModeChanged();
    void pipSourceChanged();
    void pipPositionChanged();

private:
    void show(RootPageIndex target, const QVariant& args, bool initWithArgs = true);
    void resetPreviousController(RootPageIndex target);
    void addToHistory(const HistoryItem& item);
    void navigateToHistoryItem(const HistoryItem& item);
    void updateNavigationState();
    void setPip(bool on, std::optional<PipSource> source);
    const SectionHooks& hooks(RootPageIndex section) const;
    static RootPageIndex sectionOf(PipSource source);

    void deliverInit(RootPageIndex section);

    RootPageIndex m_pageIndex = RootPageIndex::Discover;
    RootPageIndex m_previousIndex = RootPageIndex::Discover;
    bool m_canPrevious = false;
    bool m_canNext = false;
    QList<HistoryItem> m_history;
    int m_position = -1;
    bool m_navigating = false;
    bool m_pipMode = false;
    std::optional<PipSource> m_pipSource;
    QPointF m_pipPosition{0, 0};
    SectionHooks m_hooks[RootPageIndexEnum::kCount];
    std::optional<QVariant> m_pendingInit[RootPageIndexEnum::kCount];
    bool m_sectionLoaded[RootPageIndexEnum::kCount] = {};
    ReadySteps m_readySteps;
    std::function<void(const QString&)> m_toast;
    std::function<bool()> m_isVideoFullscreen;
    bool m_focusFollowsPage = false;
};

} // namespace velmoro
