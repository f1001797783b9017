#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>

namespace velmoro {

// Which card of the discover board is lifted into an enlarged overlay copy, and which one is
// shrinking away. One per board view. Entering a neighbour hands over at once (the old copy
// shrinks while the new one grows); leaving waits 50 ms so that a quick re-entry never flickers.
class DiscoverHoverState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY changed)
    Q_PROPERTY(int exitingIndex READ exitingIndex NOTIFY changed)
    Q_PROPERTY(bool isExiting READ isExiting NOTIFY changed)
    // The grid's cards behind the two copies; null while such a card is not laid out.
    Q_PROPERTY(QObject* hoveredCard READ hoveredCard NOTIFY changed)
    Q_PROPERTY(QObject* exitingCard READ exitingCard NOTIFY changed)
public:
    static constexpr int kLeaveDelayMs = 50;
    static constexpr int kAnimationMs = 150;

    explicit DiscoverHoverState(QObject* parent = nullptr);

    int hoveredIndex() const { return m_hovered.index; }
    int exitingIndex() const { return m_exiting.index; }
    bool isExiting() const { return m_isExiting; }

    // A card is identified by its place on the board; two cards are the same card when they
    // have the same place, or the same category id and name.
    Q_INVOKABLE void enter(int index, int cateId, const QString& name);
    Q_INVOKABLE void leave(int index, int cateId, const QString& name);
    // The card in the grid hides while its enlarged copy stands above it.
    Q_INVOKABLE bool isHiddenInGrid(int index) const;

    // The grid's cards tell where they are, so that a copy can be laid over its card.
    Q_INVOKABLE void registerCard(int index, QQuickItem* card);
    Q_INVOKABLE void unregisterCard(int index, QQuickItem* card);
    QObject* hoveredCard() const { return cardAt(m_hovered.index); }
    QObject* exitingCard() const { return cardAt(m_exiting.index); }

    // Where the overlay copy goes: the card's place, clamped so that the copy scaled by 1.4
    // about its centre stays inside the board.
    Q_INVOKABLE static QPointF overlayPosition(QPointF cardPosition, QSizeF cardSize, QSizeF boardSize);
    // Opacity of a shrinking copy follows its scale.
    Q_INVOKABLE static double exitOpacity(double scale);

Q_SIGNALS:
    void changed();

private:
    struct Card {
        int index = -1;
        int cateId = 0;
        QString name;
        bool isSet() const { return index >= 0; }
        bool sameAs(const Card& other) const {
            return isSet() && other.isSet() &&
                   (index == other.index || (cateId == other.cateId && name == other.name));
        }
    };

    QQuickItem* cardAt(int index) const { return index < 0 ? nullptr : m_cards.value(index).data(); }

    QHash<int, QPointer<QQuickItem>> m_cards;
    Card m_hovered;
    Card m_exiting;
    bool m_isExiting = false;
    quint64 m_enterGeneration = 0;
    quint64 m_exitGeneration = 0;
};

// The card grid of the board: the widest card M = max(220, W/5), ceil(W/M) columns, at most five.
class DiscoverGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double spacing READ spacing CONSTANT)
    Q_PROPERTY(double aspect READ aspect CONSTANT)
public:
    static constexpr double kSpacing = 20.0;
    static constexpr double kAspect = 5.0 / 6.0;
    using QObject::QObject;
    double spacing() const { return kSpacing; }
    double aspect() const { return kAspect; }
    Q_INVOKABLE static int columns(double availableWidth);
    Q_INVOKABLE static double cardWidth(double availableWidth);
};

} // namespace velmoro
