#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmoro {

// What the frameless window's own edges and tool bar ask of the window manager. Stateless over
// the platform's window; QML makes the one instance.
class WindowFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // False while maximised or fullscreen: the edges then do nothing and show no resize cursor.
    Q_PROPERTY(bool resizable READ resizable NOTIFY resizableChanged)
public:
    explicit WindowFrame(QObject* parent = nullptr);

    bool resizable() const;
    Q_INVOKABLE bool startResize(int edges);
    Q_INVOKABLE void toggleMaximised();

Q_SIGNALS:
    void resizableChanged();
};

} // namespace velmoro
