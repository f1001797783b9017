#pragma once

#include "common/utils/registry.h"
#include "pages/auth/login_controller.h"

#include <QObject>
#include <QQmlEngine>

namespace velmoro {



enum class AuthPageType { login = 0, reg, verifyCode };

// The sign-in dialog: which of its pages shows and the direction it slid in from. Each
// opening makes a fresh login page controller.
class AuthController : public QObject, public Registered<AuthController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(AuthController)
    Q_PROPERTY(int currentPage READ currentPageValue NOTIFY currentPageChanged)
    Q_PROPERTY(bool isForward READ isForward NOTIFY currentPageChanged)
    Q_PROPERTY(int pageWidth READ pageWidth CONSTANT)
    Q_PROPERTY(velmoro::LoginController* login READ login NOTIFY loginChanged)
public:
    explicit AuthController(QObject* parent);

    // Opens the sign-in dialog over the current screen.
    static void show();

    // The dialog was built: a fresh login page.
    Q_INVOKABLE void open();
    // Closes the dialog when it is open.
    Q_INVOKABLE void close();
    bool isOpen() const { return m_open; }

    Q_INVOKABLE void backToLogin();
    Q_INVOKABLE void goToVerifyCode();

    AuthPageType currentPage() const { return m_currentPage; }
    int currentPageValue() const { return static_cast<int>(m_currentPage); }
    bool isForward() const { return m_isForward; }
    int pageWidth() const { return 540; }
    LoginController* login() const;

Q_SIGNALS:
    void currentPageChanged();
    void loginChanged();

private:
    void setPage(AuthPageType page, bool forward);

    AuthPageType m_currentPage = AuthPageType::login;
    bool m_isForward = true;
    bool m_open = false;
};

} // namespace velmoro
