#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace velmoro {

// The confirm dialog (answers true for the right button, false otherwise) and the custom
// alert with one "确定" button. MyApp draws both from these properties.
class AlertUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool confirmVisible READ confirmVisible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(bool customVisible READ customVisible NOTIFY changed)
    Q_PROPERTY(QString customMessage READ customMessage NOTIFY changed)
public:
    static AlertUtils& instance();
    static AlertUtils* create(QQmlEngine*, QJSEngine*);

    static QCoro::Task<bool> show(QString cancelText, QString confirmText, QString message);
    Q_INVOKABLE static void showCustom(const QString& message);

    // The dialog's buttons; any other way of closing answers false.
    Q_INVOKABLE void answer(bool confirmed);
    Q_INVOKABLE void closeCustom();

    bool confirmVisible() const { return m_confirmVisible; }
    QString message() const { return m_message; }
    QString cancelText() const { return m_cancelText; }
    QString confirmText() const { return m_confirmText; }
    bool customVisible() const { return m_customVisible; }
    QString customMessage() const { return m_customMessage; }

Q_SIGNALS:
    void changed();
    void answered(bool confirmed);

private:
    AlertUtils() = default;
    bool m_confirmVisible = false;
    QString m_message, m_cancelText, m_confirmText;
    bool m_customVisible = false;
    QString m_customMessage;
};

} // namespace velmoro
