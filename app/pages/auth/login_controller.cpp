/*
 * Runs the phone sign-in: it checks the number, requests an SMS code, counts down to the next
 * request and signs in with the code. getCode() and login() are the entries for QML and spawn the
 * coroutines that do the work. Each request copies the effects and inputs first, because the
 * dialog and this controller may be gone when the answer comes. A successful code request starts
 * the countdown, and a successful sign-in hands the answer to the user store and closes the dialog
 * after a delay.
 */
#include "pages/auth/login_controller.h"

#include "common/apis/api.h"
#include "common/services/config_service.h"
#include "common/services/translation_service.h"
#include "common/stores/user_store.h"
#include "common/widgets/loading.h"
#include "crash_guard.h"
#include "pages/auth/auth_controller.h"

#include <QPointer>
#include <QScopeGuard>

namespace velmoro {

LoginController::LoginController(QObject* parent)
    : QObject(parent)
    , m_codeButtonText(QStringLiteral("获取验证码")) {
    // The effects must be complete before anything runs, since they are called without a check.
    setEffects({});
    refreshCountries();
}

LoginController::~LoginController() = default;

void LoginController::setEffects(Effects e) {
    if (!e.generate) e.generate = [](QString number, QString code) { return Api::mobileGenerate(number, code); };
    if (!e.signIn) {
        e.signIn = [](QString number, QString code, QString passcode, QString newKey) {
            return Api::mobileSignIn(number, code, passcode, newKey);
        };
    }
    // Without a config service the sign-in carries an empty device id.
    if (!e.deviceId) e.deviceId = [] { return ConfigService::isRegistered() ? ConfigService::to().deviceId() : QString(); };
    if (!e.login) {
        e.login = [](QJsonObject data) {
            CrashGuard::spawn([data]() -> QCoro::Task<> {
                if (UserStore* users = Registry::find<UserStore>()) co_await users->login(data);
            });
        };
    }
    if (!e.showSpinner) e.showSpinner = [] { Loading::show(); };
    if (!e.hideSpinner) e.hideSpinner = [] { Loading::dismiss(); };
    if (!e.toast) e.toast = [](QString text) { Loading::toast(text); };
    // The flag is turned round here: the effect is told whether the toast blocks, while
    // Loading::success gets the opposite.
    if (!e.successToast) e.successToast = [](QString text, bool blocking) { Loading::success(text, !blocking); };
    if (!e.errorToast) e.errorToast = [](QString text) { Loading::error(text); };
    if (!e.closeDialog) e.closeDialog = [] {
        if (AuthController* auth = Registry::find<AuthController>()) auth->close();
    };
    m_effects = std::move(e);
}

bool LoginController::isValidPhone(const QString& phone) {
    // Allows leading plus signs, one to four digits that may stand in brackets, then digits,
    // spaces, dashes, dots and slashes. The length limit of 9 to 16 counts the punctuation too:
    // "(021) 5555-0100" has 15 characters and passes, "12345678" has 8 and fails.
    static const QRegularExpression pattern(QStringLiteral("^[+]*[(]{0,1}[0-9]{1,4}[)]{0,1}[-\\s\\./0-9]*$"));
    return phone.size() >= 9 && phone.size() <= 16 && pattern.match(phone).hasMatch();
}

// Zero digits are accepted, so the field can be emptied; whether a number is complete is up to
// isValidPhone().
QRegularExpression LoginController::phoneInputPattern() { return QRegularExpression(QStringLiteral("^[0-9]{0,11}$")); }
QRegularExpression LoginController::codeInputPattern() { return QRegularExpression(QStringLiteral("^[0-9]{0,6}$")); }

void LoginController::setPhoneNumber(const QString& phone) {
    if (phone == m_phoneNumber) return;
    m_phoneNumber = phone;
    Q_EMIT phoneNumberChanged();
    // isLoginEnabled is computed from the phone and the code, so each of their setters has to
    // announce it as well.
    Q_EMIT loginEnabledChanged();
}

void LoginController::setCode(const QString& code) {
    if (code == m_code) return;
    m_code = code;
    Q_EMIT codeChanged();
    Q_EMIT loginEnabledChanged();
}

void LoginController::selectCountry(const QString& region) {
    const std::optional<Country> country = CountryCodes::find(region);
    // An unknown region keeps the country chosen before.
    if (!country) return;
    m_countryRegion = country->region;
    // A region without a calling code falls back to "+86", while the region itself still changes.
    m_countryCode = country->callingCode.isEmpty() ? QString::fromLatin1(kDefaultCountryCode) : country->callingCode;
    Q_EMIT countryChanged();
}

void LoginController::setCountrySearch(const QString& text) {
    if (text == m_countrySearch) return;
    m_countrySearch = text;
    Q_EMIT countrySearchChanged();
    // The rows are filtered by m_countrySearch, so this has to come after the assignment.
    refreshCountries();
}

void LoginController::refreshCountries() {
    QList<CountryRow> rows;
    for (const Country& c : CountryCodes::search(m_countrySearch))
        rows << CountryRow{.region = c.region, .name = c.name, .callingCode = c.callingCode};
    m_countries.setRows(std::move(rows));
}

void LoginController::getCode() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onGetCode();
    });
}

QCoro::Task<> LoginController::onGetCode() {
    // A running countdown means a code was sent a short while ago, so the press is ignored without
    // a toast.
    if (m_codeTimer) co_return;
    if (m_phoneNumber.isEmpty()) {
        m_effects.toast(trText(QStringLiteral("请输入手机号")));
        co_return;
    }
    if (!isValidPhone(m_phoneNumber)) {
        m_effects.toast(trText(QStringLiteral("请输入正确的手机号")));
        co_return;
    }
    co_await sendCode();
}

QCoro::Task<> LoginController::sendCode() {
    const QPointer<LoginController> self(this);
    const Effects effects = m_effects; // the toasts outlive a dialog closed meanwhile
    const QString number = m_phoneNumber;
    const QString country = m_countryCode;
    effects.showSpinner();
    // Covers an exception from the request or the wait, which would otherwise leave the spinner on
    // screen.
    auto hide = qScopeGuard([hideSpinner = effects.hideSpinner] { hideSpinner(); });
    QCoro::Task<ApiResult> request = effects.generate(number, country);
    const ApiResult result = co_await std::move(request);
    // On the normal path the spinner is hidden by hand, so that it goes before the toast appears;
    // the guard would run after it, at the end of the scope.
    hide.dismiss();
    effects.hideSpinner();
    if (result.ok()) {
        effects.successToast(trText(QStringLiteral("验证码发送成功")), false);
        // The countdown starts only after a success, so a failed request can be repeated at once.
        // The toast above is shown even when the controller is gone.
        if (self) self->startTimer();
    } else if (result.code == -1) {
        effects.errorToast(trText(QStringLiteral("短信验证码发送失败，请稍后重试")));
    } else {
        effects.errorToast(result.msg);
    }
}

void LoginController::login() {
    CrashGuard::spawn([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->onLogin();
    });
}

QCoro::Task<> LoginController::onLogin() {
    const QPointer<LoginController> self(this);
    const Effects effects = m_effects;
    const QString number = m_phoneNumber;
    const QString country = m_countryCode;
    const QString passcode = m_code;
    // The device id is read before the spinner appears and travels as the last argument of the
    // sign-in request.
    const QString newKey = effects.deviceId();
    effects.showSpinner();
    // As in sendCode(), the guard is there for exceptions and is dismissed before the spinner is
    // hidden by hand.
    auto hide = qScopeGuard([hideSpinner = effects.hideSpinner] { hideSpinner(); });
    QCoro::Task<ApiResult> request = effects.signIn(number, country, passcode, newKey);
    const ApiResult result = co_await std::move(request);
    hide.dismiss();
    effects.hideSpinner();
    if (!result.ok()) {
        // No answer at all is an error on the way; otherwise the service says why.
        effects.errorToast(result.code == -1 || result.msg.isEmpty() ? trText(QStringLiteral("登录失败，请稍后重试"))
                                                                     : result.msg);
        co_return;
    }
    // An answer without a token signs nobody in: the session stays and the dialog with it.
    const QJsonValue token = result.dataJson().value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty()) {
        effects.errorToast(trText(QStringLiteral("登录失败，请稍后重试")));
        co_return;
    }
    // The session gets the answer before the check on self, so a sign-in still counts when the
    // dialog was closed meanwhile.
    effects.login(result.dataJson());
    effects.successToast(trText(QStringLiteral("登录成功")), true);
    if (!self) co_return;
    // With the controller as context the call is dropped if it is destroyed within the delay. A
    // dialog opened again in that time has a new controller and is not closed by this old timer.
    QTimer::singleShot(kCloseDelayMs, self, [close = effects.closeDialog] { close(); });
}

void LoginController::startTimer() {
    // Drops a countdown still running and sets the count back to 59, so the text below starts at
    // "59s".
    stopTimer();
    setCodeButtonText(QString::number(m_codeCountdown) + QLatin1Char('s'));
    m_codeTimer = std::make_unique<QTimer>();
    m_codeTimer->setInterval(1000);
    connect(m_codeTimer.get(), &QTimer::timeout, this, &LoginController::tick);
    m_codeTimer->start();
}

void LoginController::tick() {
    // tick() is public; without a running countdown it must not change the count.
    if (!m_codeTimer) return;
    // The count starts at 59: the first tick shows "58s", the 58th "1s", and the 59th reaches 0
    // and stops the countdown.
    --m_codeCountdown;
    if (m_codeCountdown > 0) setCodeButtonText(QString::number(m_codeCountdown) + QLatin1Char('s'));
    else stopTimer();
}

void LoginController::stopTimer() {
    m_codeCountdown = kCountdownSeconds;
    setCodeButtonText(QStringLiteral("获取验证码"));
    // Stopped from its own tick: deleted once the tick is over.
    if (m_codeTimer) {
        m_codeTimer->stop();
        // release() empties the pointer right away, so timerRunning() is false and a new code can
        // be requested before the old timer is deleted.
        m_codeTimer.release()->deleteLater();
    }
}

void LoginController::setCodeButtonText(const QString& text) {
    if (text == m_codeButtonText) return;
    m_codeButtonText = text;
    Q_EMIT codeButtonTextChanged();
}

} // namespace velmoro
