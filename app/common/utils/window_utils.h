#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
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

} // namespace velmoro
