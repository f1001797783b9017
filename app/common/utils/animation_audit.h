#pragma once

#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace velmoro {

// Finds what keeps a window drawing while nothing changes: the animations still running under
// an item, visible or not (a running animation anywhere ticks the render loop).
namespace AnimationAudit {
// One line per running animation: its type and the chain of items it sits in.
QStringList running(QQuickItem* root);
QStringList running(QQuickWindow* window);
// With VELMORO_AUDIT_ANIMATIONS set, logs the list every few seconds while the window draws.
void installFromEnvironment(QQuickWindow* window);
} // namespace AnimationAudit

} // namespace velmoro
