/*
 * Lists the QML animations running beneath an item and, when an environment variable is set, logs
 * that list while the window draws. Two trees are followed: walk goes down the visual tree of
 * items, and collect goes down the plain QObject children of each item, where animations live. The
 * logging hangs on frameSwapped, so a window that has stopped drawing logs nothing.
 */
#include "common/utils/animation_audit.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcAudit, "AnimationAudit")

bool isAnimation(const QObject* object) {
    // Compares class names up the inheritance chain, so subclasses such as NumberAnimation match
    // without Qt's private headers.
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), "QQuickAbstractAnimation") == 0) return true;
    return false;
}

QString describe(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) name += u'"' + object->objectName() + u'"';
    return name;
}

QString chainOf(const QQuickItem* item) {
    QStringList chain;
    for (; item; item = item->parentItem()) {
        // QML types show as "Name_QMLTYPE_12"; the file name is the useful part.
        QString name = describe(item);
        const qsizetype cut = name.indexOf(QLatin1String("_QML"));
        // The object name was appended after the class name, so the cut drops it too:
        // Button_QMLTYPE_12"ok" becomes Button.
        if (cut > 0) name.truncate(cut);
        chain.prepend(name + (item->isVisible() ? QString() : QStringLiteral("(hidden)")));
    }
    return chain.join(QLatin1String(" > "));
}

void collect(QObject* object, const QQuickItem* owner, QStringList& out) {
    for (QObject* child : object->children()) {
        if (qobject_cast<QQuickItem*>(child)) continue; // walked as items
        if (isAnimation(child) && child->property("running").toBool()) {
            out << describe(child) + QStringLiteral(" in ") + chainOf(owner);
            continue; // a running group stands for its members
        }
        // Looks inside non-visual objects and stopped animations as well; the owner stays the
        // nearest item, since that is where the reported chain ends.
        collect(child, owner, out);
    }
}

void walk(QQuickItem* item, QStringList& out) {
    collect(item, item, out);
    for (QQuickItem* child : item->childItems()) walk(child, out);
}
} // namespace

QStringList AnimationAudit::running(QQuickItem* root) {
    QStringList out;
    if (root) walk(root, out);
    return out;
}

QStringList AnimationAudit::running(QQuickWindow* window) {
    return window ? running(window->contentItem()) : QStringList();
}

void AnimationAudit::installFromEnvironment(QQuickWindow* window) {
    if (!window || !qEnvironmentVariableIsSet("VELMORO_AUDIT_ANIMATIONS")) return;
    auto* clock = new QElapsedTimer;
    clock->start();
    // The clock has no QObject parent, so the window's destruction is what frees it.
    QObject::connect(window, &QObject::destroyed, [clock] { delete clock; });
    // frameSwapped can come from the render thread; the queued connection runs the audit on the
    // window's own thread, where the item tree may be read.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, clock] {
        // The clock restarts only with a report: frames at 1000 and 2900 ms are skipped, one at
        // 3100 ms logs.
        if (clock->elapsed() < 3000) return;
        clock->restart();
        const QStringList found = running(window);
        qCInfo(lcAudit).noquote() << "drawing;" << found.size() << "running animation(s)"
                                  << (found.isEmpty() ? QString() : u'\n' + found.join(u'\n'));
    }, Qt::QueuedConnection);
}

} // namespace velmoro
