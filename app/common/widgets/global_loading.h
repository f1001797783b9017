#pragma once

#include <QObject>
#include <QQmlEngine>

namespace velmoro {

// The shared modal "loading" overlay: any code shows and dismisses it; MyApp draws it. It stays
// while anyone still holds it: requests overlap, and the first to end must not uncover the rest.
class GlobalLoading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
public:
    static GlobalLoading& instance();
    static GlobalLoading* create(QQmlEngine*, QJSEngine*);

    // Takes a hold; every show is matched by one dismiss.
    static void show();
    // Gives a hold back; one without a hold is ignored.
    static void dismiss();
    bool isVisible() const { return m_visible; }

Q_SIGNALS:
    void visibleChanged();

private:
    using QObject::QObject;
    void setHolds(int holds);
    int m_holds = 0;
    bool m_visible = false;
};

} // namespace velmoro
