#pragma once

#include "common/utils/registry.h"

#include <QObject>
#include <QQmlEngine>

#include <functional>

namespace velmoro {

// The game channel's page: its guide picture; a click opens its link in the browser.
class GameGuideController : public QObject, public Registered<GameGuideController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(GameGuideController)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed) // translation key, empty for none
    Q_PROPERTY(QString guidePic READ guidePic NOTIFY changed)
public:
    explicit GameGuideController(QObject* parent);
    // Opens a link in the system's browser; false when refused.
    void setOpener(std::function<bool(const QString&)> opener) { m_open = std::move(opener); }

    void init(const QString& guidePic, const QString& link);
    Q_INVOKABLE void openInExternalBrowser();

    QString url() const { return m_url; }
    bool isLoading() const { return m_isLoading; }
    QString errorText() const { return m_errorText; }
    QString guidePic() const { return m_guidePic; }

Q_SIGNALS:
    void changed();

private:
    std::function<bool(const QString&)> m_open;
    QString m_url;
    bool m_isLoading = true;
    QString m_errorText;
    QString m_guidePic;
};

} // namespace velmoro
