/*
 * Turns the cards' enter and leave reports into two states, the lifted card and the shrinking one,
 * and works out the geometry of the overlay and the grid. Timers finish each change, and a timer
 * acts only if the generation it captured is still current, so none has to be stopped when the
 * pointer moves again. After a change of state, changed() makes the bindings read it afresh.
 */
#include "pages/discover/discover_hover_state.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmoro {

DiscoverHoverState::DiscoverHoverState(QObject* parent)
    : QObject(parent) {}

void DiscoverHoverState::registerCard(int index, QQuickItem* card) {
    m_cards.insert(index, card);
    Q_EMIT changed();
}

void DiscoverHoverState::unregisterCard(int index, QQuickItem* card) {
    // A rebuilt grid may have registered the new card under the same place already.
    if (m_cards.value(index) != card) return;
    m_cards.remove(index);
    Q_EMIT changed();
}

void DiscoverHoverState::enter(int index, int cateId, const QString& name) {
    ++m_exitGeneration; // cancels a pending hide
    const Card card{index, cateId, name};
    // Only a move between two different cards starts a shrinking copy; entering the lifted card
    // again merely calls off its hide.
    const bool isSwitch = m_hovered.isSet() && !m_hovered.sameAs(card);
    if (isSwitch) m_exiting = m_hovered;
    m_hovered = card;
    m_isExiting = false;
    Q_EMIT changed();
    if (!isSwitch) return;
    // A second switch within 150 ms must not have its shrinking copy cleared by the first one's
    // timer.
    const quint64 generation = ++m_enterGeneration;
    QTimer::singleShot(kAnimationMs, this, [this, generation] {
        if (generation != m_enterGeneration) return;
        m_exiting = Card{};
        Q_EMIT changed();
    });
}

void DiscoverHoverState::leave(int index, int cateId, const QString& name) {
    const Card card{index, cateId, name};
    if (!m_hovered.sameAs(card)) return;
    const quint64 generation = ++m_exitGeneration;
    QTimer::singleShot(kLeaveDelayMs, this, [this, card, generation] {
        if (!m_hovered.sameAs(card)) return;
        // A re-entry within the delay moved the exit generation on: the card stays lifted.
        if (generation != m_exitGeneration) return;
        m_isExiting = true;
        Q_EMIT changed();
        QTimer::singleShot(kAnimationMs, this, [this, generation] {
            if (generation != m_exitGeneration) return;
            m_hovered = Card{};
            m_isExiting = false;
            Q_EMIT changed();
        });
    });
}

bool DiscoverHoverState::isHiddenInGrid(int index) const {
    return m_hovered.index == index && !m_isExiting && m_exiting.index != index;
}

QPointF DiscoverHoverState::overlayPosition(QPointF card, QSizeF size, QSizeF board) {
    auto clampAxis = [](double value, double extent, double boardExtent) {
        // Scaling by 1.4 about the centre adds 0.2 of the extent on each side: a 200 wide card on
        // a 1000 wide board stays between 40 and 760.
        const double low = 0.2 * extent;
        const double high = boardExtent - 1.2 * extent;
        return std::max(low, std::min(value, high)); // the lower bound wins an empty range
    };
    return {clampAxis(card.x(), size.width(), board.width()), clampAxis(card.y(), size.height(), board.height())};
}

double DiscoverHoverState::exitOpacity(double scale) { return std::clamp((scale - 1.0) / 0.4, 0.0, 1.0); }

// At 500 the widest card is 220, and ceil(2.27) gives 3 columns; cardWidth() then yields (500 -
// 40) / 3, about 153.
int DiscoverGrid::columns(double width) {
    if (width <= 0) return 1;
    const double widest = std::max(220.0, width / 5.0);
    return std::clamp(static_cast<int>(std::ceil(width / widest)), 1, 5);
}

double DiscoverGrid::cardWidth(double width) {
    const int n = columns(width);
    return std::max(0.0, (width - kSpacing * (n - 1)) / n);
}

} // namespace velmoro
