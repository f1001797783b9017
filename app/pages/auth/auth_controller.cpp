/*
 * Opens and closes the sign-in dialog and moves between its pages. show() pushes the route, and
 * open(), called once the dialog is built, resets the page and replaces the login controller.
 */
#include "pages/auth/auth_controller.h"

#include "common/routers/app_navigator.h"
#include "pages/auth/login_controller.h"

namespace velmoro {

AuthController::AuthController(QObject* parent)
    : QObject(parent) {}

void AuthController::show() {
    if (AuthController* auth = Registry::find<AuthController>(); auth && auth->isOpen()) return;
    AppNavigator::instance().push(QStringLiteral("/auth"));
}

void AuthController::open() {
    m_open = true;
    setPage(AuthPageType::login, true);
    // Nothing of the last opening (typed phone, a countdown, a late answer) reaches this one.
    Registry::remove<LoginController>();
    Registry::put(std::make_unique<LoginController>(nullptr));
    // The login property is looked up in the registry on each read, so QML has to be told that the
    // object behind it changed.
    Q_EMIT loginChanged();
}

void AuthController::close() {
    // A second close would otherwise pop a route that is not the dialog.
    if (!m_open) return;
    m_open = false;
    AppNavigator::instance().pop();
}

LoginController* AuthController::login() const { return Registry::find<LoginController>(); }

void AuthController::backToLogin() { setPage(AuthPageType::login, false); }

void AuthController::goToVerifyCode() { setPage(AuthPageType::verifyCode, true); }

void AuthController::setPage(AuthPageType page, bool forward) {
    // Both values share one signal, so a change of direction alone must also be announced.
    if (page == m_currentPage && forward == m_isForward) return;
    m_currentPage = page;
    m_isForward = forward;
    Q_EMIT currentPageChanged();
}

} // namespace velmoro
