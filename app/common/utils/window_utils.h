#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>

namespace velmoro {

// Window-size look-ups and the keyboard helper, for C++ and QML.
class WindowUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static WindowUtils* create(QQmlEngine*, QJSEngine*);

    // The application window's current size (not the display's); 0.0 when it cannot be read.
    static QCoro::Task<double> getScreenWidth();
    static QCoro::Task<double> getScreenHeight();

    // Leaves no text field with keyboard focus: focus moves to the window's root item.
    Q_INVOKABLE static void hideKeyboard(QQuickItem* context);

private:
    using QObject::QObject;
};

// A press anywhere outside `field` and the `inside` items takes the keyboard focus from `field`
// (WindowUtils::hideKeyboard). The press itself goes on to whatever is under it.
class KeyboardDismisser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY fieldChanged)
    // Items that count as part of the field (its drop-down panel).
    Q_PROPERTY(QQmlListProperty<QQuickItem> inside READ inside)
public:
    using QObject::QObject;

    QQuickItem* field() const { return m_field; }
    void setField(QQuickItem* field);
    QQmlListProperty<QQuickItem> inside() { return {this, &m_inside}; }

Q_SIGNALS:
    void fieldChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    bool pressIsInside(QPointF scenePos) const;

    QPointer<QQuickItem> m_field;
    QList<QQuickItem*> m_inside;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowChange;
};

} // namespace velmoro
