#pragma once

#include "common/models/web_code.h"
#include "common/utils/registry.h"

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace velmoro {

// The one-game page: the chosen web code's address, shown in a web view.
class OneGameController : public QObject, public Registered<OneGameController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(OneGameController)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // A translation key; empty for none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    explicit OneGameController(QObject* parent);

    void init(const WebCode& code);

    // The web view goes only to http(s) pages: no local files, no other schemes.
    Q_INVOKABLE static bool isAllowedUrl(const QUrl& url);
    // Before the web view is first loaded: the web engine needs an application-wide OpenGL
    // context, which the software path does not make at start.
    Q_INVOKABLE static void prepareWebEngine();
    // The web engine ends the whole process when it starts as root with its sandbox on; it
    // runs only when the sandbox can work or whoever started us turned it off knowingly.
    static bool webViewAvailable();

    QString url() const { return m_url; }
    bool isLoading() const { return m_isLoading; }
    QString errorText() const { return m_errorText; }

Q_SIGNALS:
    void changed();

private:
    QString m_url;
    bool m_isLoading = true;
    QString m_errorText;
};

} // namespace velmoro
