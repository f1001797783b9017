#pragma once

#include <QObject>
#include <QQmlEngine>

namespace velmoro {

// The shared modal "loading" overlay: any code shows and dismisses it; MyApp draws it.
class GlobalLoading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
public:
    static GlobalLoading& instance();
    static GlobalLoading* create(QQmlEngine*, QJSEngine*);

    static void show();
    static void dismiss();
    bool isVisible() const { return m_visible; }

Q_SIGNALS:
    void visibleChanged();

private:
    using QObject::QObject;
    void setVisible(bool visible);
    bool m_visible = false;
};

} // namespace velmoro
