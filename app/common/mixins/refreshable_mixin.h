#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <coroutine>
#include <utility>

namespace velmoro {

// The state of a paged list's footer indicator.
enum class FooterState { Idle, Loading, Loaded, NoMoreData };

// Counts delivered pages; the owner's context object for timers.
class PageDelivery : public QObject {
    Q_OBJECT
public:
    quint64 count = 0;
};

// Page counting and list replacement/appending for a controller whose list grows page by page.
// The owner implements fetchData(): read page()/pageSize(), request, and end in exactly one
// endLoad, or failLoad when the request failed, so that waiting callers are released.
template <class Item> class RefreshableMixin {
public:
    virtual ~RefreshableMixin() = default;

    void initRefresh(int pageSize, bool manageFooter = true) {
        m_page = 1;
        m_pageSize = pageSize;
        m_manageFooter = manageFooter;
    }

    // Page 1 again; completes when its page was delivered.
    QCoro::Task<> onRefresh() {
        m_page = 1;
        co_await startAndWait();
    }

    QCoro::Task<> onLoadMore() {
        ++m_page;
        co_await startAndWait();
    }

    void endLoad(const QList<Item>& list) { deliver(list, false); }

    // The page asked for did not come: nothing is added, and the counter goes back to the last
    // page delivered, so that the next load asks for the same page again instead of skipping it.
    void failLoad() { deliver({}, true); }

    int page() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    bool manageFooter() const { return m_manageFooter; }
    const QList<Item>& items() const { return m_items; }
    int itemCount() const { return static_cast<int>(m_items.size()); }
    FooterState footer() const { return m_footer; }
    // A refresh or a load is waiting for its page.
    bool isBusy() const { return m_busy; }

protected:
    virtual void fetchData() = 0;
    // The owner emits its own change signals from these.
    virtual void onItemsChanged() {}
    virtual void onFooterChanged() {}
    // A QObject living as long as the owner, for timers and signal waits.
    QObject* mixinContext() { return &m_delivery; }

private:
    void deliver(const QList<Item>& list, bool failed) {
        // A failed first page still empties the list: what it showed belongs to the list before.
        if (m_page == 1) m_items.clear();
        else if (failed) --m_page;
        m_items.append(list);
        onItemsChanged();
        ++m_delivery.count;
        m_busy = false;
        if (m_manageFooter) setFooter(list.size() < m_pageSize ? FooterState::NoMoreData : FooterState::Loaded);
        else onFooterChanged();
        // Every caller still waiting is released, once: a refresh that overtook a load must not
        // leave the load waiting for ever.
        const QList<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
        for (std::coroutine_handle<> handle : waiting) handle.resume();
    }

    // Resumed directly by endLoad. (A queued signal wait would be resumed a second time, after
    // its frame is gone, when two pages arrive within one turn of the event loop.)
    struct Delivery {
        RefreshableMixin* owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { owner->m_waiting.append(handle); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<> startAndWait() {
        m_busy = true;
        if (m_manageFooter && m_page > 1) setFooter(FooterState::Loading);
        const quint64 before = m_delivery.count;
        try {
            fetchData();
        } catch (...) {
            m_busy = false;
            throw;
        }
        // fetchData may already have delivered.
        if (m_delivery.count == before) co_await Delivery{this};
    }

    void setFooter(FooterState state) {
        m_footer = state;
        onFooterChanged();
    }

    int m_page = 1;
    int m_pageSize = 20;
    bool m_manageFooter = true;
    bool m_busy = false;
    FooterState m_footer = FooterState::Idle;
    QList<Item> m_items;
    QList<std::coroutine_handle<>> m_waiting;
    PageDelivery m_delivery;
};

} // namespace velmoro
