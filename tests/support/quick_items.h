#pragma once
// Finding items of a built scene in page tests.
#include <QQuickItem>
#include <QString>

namespace velmoro::test {

// The first item named `name` at or under `root`, depth first.
inline QQuickItem* named(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

// Whether the item and every item above it are visible and not fully transparent.
inline bool shown(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0) return false;
    return item != nullptr;
}

} // namespace velmoro::test
