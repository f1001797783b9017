#pragma once
// Finding items of a built scene in page tests.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <memory>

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

inline QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// QML of the module (an item with its properties and children), for `ShownPage`.
struct QmlSnippet {
    QByteArray qml;
};

// A page of the module built at `size` in a shown window, with the engine's warnings collected.
struct ShownPage {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
    QList<QQmlError> warnings;

    ShownPage(const QByteArray& type, QSize size)
        : ShownPage(QmlSnippet{type + QStringLiteral(" { width: %1; height: %2 }\n")
                                          .arg(size.width())
                                          .arg(size.height())
                                          .toUtf8()},
                    size) {}
    ShownPage(const QmlSnippet& snippet, QSize size) {
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& w) { warnings << w; });
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velmoro\n" + snippet.qml,
                          QUrl(QStringLiteral("qrc:/shown_page_test.qml")));
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!item) {
            qWarning().noquote() << component.errorString();
            return;
        }
        window.resize(size);
        item->setParentItem(window.contentItem());
        window.show();
    }
    ~ShownPage() { item.reset(); }
    // The item at a path of object names ("card/title"), each found under the one before.
    QQuickItem* find(const QString& path) const {
        QQuickItem* at = item.get();
        for (const QString& name : path.split(u'/')) at = named(at, name);
        return at;
    }
    bool clean() {
        for (const QQmlError& e : warnings) qWarning().noquote() << e.toString();
        return warnings.isEmpty();
    }
    void click(QQuickItem* target) {
        QVERIFY(target && shown(target));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(target));
    }
};

} // namespace velmoro::test
