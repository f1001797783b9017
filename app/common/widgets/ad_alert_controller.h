#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>

namespace velmoro {

// The ad dialog (activity ads at start, pop-up ads of a player page): a picture, a countdown,
// "免广告" and "关闭". One at a time; MyApp draws it (AdAlert.qml) from these properties.
// A click outside does not close it.
class AdAlertController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
    Q_PROPERTY(int countDown READ countDown NOTIFY changed)
    // Changes with every dialog shown: the view restarts its countdown.
    Q_PROPERTY(int serial READ serial NOTIFY changed)
public:
    enum class Action { dismissed, tapped, adFree };
    Q_ENUM(Action)

    static AdAlertController& instance();
    static AdAlertController* create(QQmlEngine*, QJSEngine*);

    // Completes when the dialog closes, with what closed it. A dialog replaced by another one
    // counts as dismissed.
    static QCoro::Task<Action> show(QString imageUrl, int countDown);

    // Whether any dialog of the application is open (this one or those of AlertUtils).
    static bool anyDialogOpen();
    // Waits, checking every 50 ms, until no dialog is open: false after 5 s of dialogs, or when
    // `owner` went meanwhile.
    static QCoro::Task<bool> waitUntilNoDialog(QPointer<QObject> owner);

    // The box before the picture is known: 65 % of the window within 400 x 300 … 85 %.
    Q_INVOKABLE static QSizeF initialSize(qreal windowWidth, qreal windowHeight);
    // The picture's box: the smallest that is 400 wide or 300 high, at most 85 % of the window.
    Q_INVOKABLE static QSizeF fittedSize(qreal imageWidth, qreal imageHeight, qreal devicePixelRatio,
                                         qreal windowWidth, qreal windowHeight);

    Q_INVOKABLE void tap() { answer(Action::tapped); }
    Q_INVOKABLE void adFree() { answer(Action::adFree); }
    Q_INVOKABLE void dismiss() { answer(Action::dismissed); }

    bool visible() const { return m_visible; }
    QString imageUrl() const { return m_imageUrl; }
    int countDown() const { return m_countDown; }
    int serial() const { return m_serial; }

Q_SIGNALS:
    void changed();
    void answered(velmoro::AdAlertController::Action action);

private:
    AdAlertController() = default;
    void answer(Action action);

    bool m_visible = false;
    QString m_imageUrl;
    int m_countDown = 0;
    int m_serial = 0;
};

} // namespace velmoro
