#pragma once

#include "common/mixins/refreshable_mixin.h"
#include "crash_guard.h"

#include <QPointer>
#include <QTimer>

namespace velmoro {

// Loads the next page as the list nears its end. The list view reports its scroll position
// through onScrollChanged; the decision is made here.
template <class Item> class ScrollLoadMoreMixin : public RefreshableMixin<Item> {
public:
    static constexpr double kThreshold = 200;

    void setupScrollLoadMore() {
        resetScrollLoadMore();
        m_listening = true;
    }
    void teardownScrollLoadMore() {
        m_listening = false;
        m_attached = false;
    }
    void resetScrollLoadMore() { m_reachedEnd = false; }

    void endLoadWithScrollCheck(const QList<Item>& list) {
        if (list.size() < this->pageSize()) m_reachedEnd = true;
        this->endLoad(list);
        // Once the page is laid out: a page too short to scroll pulls the next one at once.
        QTimer::singleShot(0, this->mixinContext(), [this] { loadMoreCheck(); });
    }

    // A failed page ends the scroll loading (a retry on every scroll event would hammer a
    // failing service); the page counter stays on the last page delivered.
    void failLoadWithScrollCheck() {
        m_reachedEnd = true;
        this->failLoad();
    }

    // From the list view on every scroll or content-size change.
    void onScrollChanged(double offset, double maxExtent) {
        if (!m_listening) return;
        m_attached = true;
        m_offset = offset;
        m_maxExtent = maxExtent;
        loadMoreCheck();
    }

    void loadMoreCheck() {
        if (!m_attached) return;
        if (shouldSkipScrollLoadMore() || m_isLoadingMore || m_reachedEnd) return;
        // A page on its way (the first one, while the empty list does not scroll) decides first.
        if (this->isBusy()) return;
        if (total() > 0 && this->itemCount() >= total()) return;
        if (m_maxExtent > 0 && m_offset < m_maxExtent - kThreshold) return;
        QTimer::singleShot(0, this->mixinContext(), [this] {
            // A refresh started meanwhile (or the end reached) wins over the scheduled load.
            if (m_reachedEnd || this->isBusy()) return;
            CrashGuard::spawn([this]() -> QCoro::Task<> { co_await guardedLoadMore(); });
        });
    }

    QCoro::Task<> guardedLoadMore() {
        if (m_isLoadingMore) co_return;
        m_isLoadingMore = true;
        try {
            co_await this->onLoadMore();
        } catch (...) {
            m_isLoadingMore = false;
            throw;
        }
        m_isLoadingMore = false;
    }

    bool reachedEnd() const { return m_reachedEnd; }
    bool isLoadingMore() const { return m_isLoadingMore; }

protected:
    // Total the server reported; 0 when unknown.
    virtual int total() const { return 0; }
    virtual bool shouldSkipScrollLoadMore() const { return false; }

private:
    bool m_reachedEnd = false;
    bool m_isLoadingMore = false;
    bool m_listening = false;
    bool m_attached = false;
    double m_offset = 0;
    double m_maxExtent = 0;
};

} // namespace velmoro
