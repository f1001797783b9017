#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

namespace velmoro {

// Toasts and the modal spinner. MyApp draws the toast; the spinner is GlobalLoading.
class Loading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(bool blocking READ isBlocking NOTIFY changed)
public:
    enum Kind { Toast = 0, Success, Error };
    Q_ENUM(Kind)
    static constexpr int kToastMs = 2000;

    static Loading& instance();
    static Loading* create(QQmlEngine*, QJSEngine*);

    // The modal spinner, held and released (GlobalLoading counts the holds).
    Q_INVOKABLE static void show();
    Q_INVOKABLE static void dismiss();
    Q_INVOKABLE static void toast(const QString& text);
    Q_INVOKABLE static void success(const QString& text, bool userInteractions = true);
    // Without a text: a generic failure message.
    Q_INVOKABLE static void error(const QString& text);

    QString text() const { return m_text; }
    int kind() const { return m_kind; }
    bool isVisible() const { return m_visible; }
    bool isBlocking() const { return m_blocking; }

Q_SIGNALS:
    void changed();

private:
    Loading();
    void present(const QString& text, Kind kind, bool blocking);
    QString m_text;
    int m_kind = Toast;
    bool m_visible = false;
    bool m_blocking = false;
    QTimer m_hide;
};

} // namespace velmoro
