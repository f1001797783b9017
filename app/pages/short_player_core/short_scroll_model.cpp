#include "pages/short_player_core/short_scroll_model.h"

#include <QEasingCurve>
#include <algorithm>
#include <utility>

namespace velmoro {

ShortScrollModel::ShortScrollModel(QObject* parent)
    : QObject(parent) {
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (animating()) setOffset(v.toDouble());
    });
    // Waiters are resumed directly: a queued resume could reach a frame that is gone.
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] {
        setOffset(m_animation.endValue().toDouble());
        releaseWaiting();
    });
}

// Destroyed with its owner, after the owner's guards were cleared: a resumed jump sees its
// owner gone and returns.
ShortScrollModel::~ShortScrollModel() {
    m_animation.blockSignals(true);
    m_animation.stop();
    releaseWaiting();
}

double ShortScrollModel::maxOffset() const { return std::max(0.0, (m_pageCount - 1) * m_viewportHeight); }

void ShortScrollModel::setViewportHeight(double height) {
    height = std::max(0.0, height);
    if (qFuzzyCompare(height + 1, m_viewportHeight + 1)) return;
    const double old = m_viewportHeight;
    const double oldOffset = m_offset;
    m_viewportHeight = height;
    const bool rescale = old > 0 && height > 0;
    // The offset is rescaled before anyone hears of the new height: the old offset read against
    // the new height names another page.
    if (rescale) {
        m_animation.stop(); // emits no finished: its waiters are released below
        m_offset = oldOffset / old * height;
    }
    Q_EMIT viewportHeightChanged();
    if (!rescale) return;
    if (m_offset != oldOffset) Q_EMIT offsetChanged();
    // An animated move cut short by a resize ends here, as a drag or a jump would end it.
    releaseWaiting();
}

void ShortScrollModel::setPageCount(int count) {
    if (count == m_pageCount) return;
    m_pageCount = count;
    Q_EMIT pageCountChanged();
}

void ShortScrollModel::dragBy(double delta) {
    if (!hasExtents()) return;
    if (animating()) {
        m_animation.stop();
        releaseWaiting();
    }
    setOffset(std::clamp(m_offset - delta, 0.0, maxOffset()));
}

void ShortScrollModel::jumpTo(double offset) {
    if (animating()) {
        m_animation.stop();
        setOffset(offset);
        releaseWaiting();
        return;
    }
    setOffset(offset);
}

QCoro::Task<> ShortScrollModel::animateTo(double offset, int durationMs) {
    m_animation.stop();
    releaseWaiting();
    if (qFuzzyCompare(offset + 1, m_offset + 1)) co_return;
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(m_offset);
    m_animation.setEndValue(offset);
    m_animation.start();
    co_await AnimationEnd{this};
}

void ShortScrollModel::stop() {
    if (!animating()) return;
    m_animation.stop();
    releaseWaiting();
}

void ShortScrollModel::setOffset(double offset) {
    if (offset == m_offset) return;
    m_offset = offset;
    Q_EMIT offsetChanged();
}

void ShortScrollModel::releaseWaiting() {
    const QList<std::coroutine_handle<>> waiting = std::exchange(m_waiting, {});
    for (std::coroutine_handle<> h : waiting) h.resume();
}

} // namespace velmoro
