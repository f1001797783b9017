/*
 * Declares the login page's state and actions as QML sees them, together with the row type of its
 * country list. The phone, the code and the country are kept here, and the note and the enabled
 * state are computed from them on each read. The effects stand between the controller and the API,
 * the session and the loading widgets, so each can be replaced through setEffects(). The resend
 * countdown is held by a timer that exists only while it runs.
 */
#pragma once

#include "common/apis/api_result.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"
#include "pages/auth/country_codes.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <memory>

namespace velmoro {

// A row of the country picker.
struct CountryRow {
    // Makes the fields readable from QML by name while the row stays a plain value.
    Q_GADGET
    Q_PROPERTY(QString region MEMBER region)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString callingCode MEMBER callingCode)
public:
    QString region, name, callingCode;
    bool operator==(const CountryRow&) const = default;
};

// The login page of the sign-in dialog: phone and code fields, the country, sending the SMS
// code with its resend countdown, and the sign-in. A fresh one comes with each opening.
class LoginController : public QObject, public Registered<LoginController> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by AuthController")
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY phoneNumberChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY countryChanged)
    Q_PROPERTY(QString countryRegion READ countryRegion NOTIFY countryChanged)
    Q_PROPERTY(QString codeButtonText READ codeButtonText NOTIFY codeButtonTextChanged)
    Q_PROPERTY(bool phoneNoteShown READ phoneNoteShown NOTIFY phoneNumberChanged)
    Q_PROPERTY(bool isLoginEnabled READ isLoginEnabled NOTIFY loginEnabledChanged)
    // What each field accepts while typing: digits, at most 11 and 6 of them.
    Q_PROPERTY(QRegularExpression phoneInputPattern READ phoneInputPattern CONSTANT)
    Q_PROPERTY(QRegularExpression codeInputPattern READ codeInputPattern CONSTANT)
    Q_PROPERTY(velmoro::GadgetListModelBase* countries READ countriesModel CONSTANT)
    Q_PROPERTY(QString countrySearch READ countrySearch WRITE setCountrySearch NOTIFY countrySearchChanged)
public:
    // Also the value the count returns to whenever the countdown stops.
    static constexpr int kCountdownSeconds = 59;
    static constexpr int kCloseDelayMs = 1000;
    // Used for the initial country and for regions that have no calling code.
    static constexpr auto kDefaultCountryCode = "+86";

    struct Effects {
        // Here "code" is the calling code of the country, such as "+86", not the SMS code.
        std::function<QCoro::Task<ApiResult>(QString number, QString code)> generate;
        // "code" is again the calling code; the SMS code goes in as passcode and the device id as
        // newKey.
        std::function<QCoro::Task<ApiResult>(QString number, QString code, QString passcode, QString newKey)> signIn;
        std::function<QString()> deviceId;
        // Hands a signed-in answer to the session (not awaited).
        std::function<void(QJsonObject data)> login;
        std::function<void()> showSpinner;
        std::function<void()> hideSpinner;
        std::function<void(QString)> toast;
        // onLogin() passes true for blocking, sendCode() false.
        std::function<void(QString, bool blocking)> successToast;
        std::function<void(QString)> errorToast;
        // Closes the dialog (a second after a successful sign-in).
        std::function<void()> closeDialog;
    };

    explicit LoginController(QObject* parent);
    ~LoginController() override;
    // Slots left empty are filled with the defaults, so passing {} restores all of them.
    void setEffects(Effects effects);

    static bool isValidPhone(const QString& phone);
    static QRegularExpression phoneInputPattern();
    static QRegularExpression codeInputPattern();

    QString phoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(const QString& phone);
    QString code() const { return m_code; }
    void setCode(const QString& code);
    QString countryCode() const { return m_countryCode; }
    QString countryRegion() const { return m_countryRegion; }
    Q_INVOKABLE void selectCountry(const QString& region);
    QString countrySearch() const { return m_countrySearch; }
    void setCountrySearch(const QString& text);
    // The model belongs to the controller and stays the same object; a search replaces its rows,
    // which is why the property can be constant.
    GadgetListModel<CountryRow>* countriesModel() { return &m_countries; }
    // A translation key ("获取验证码") or the seconds left ("59s").
    QString codeButtonText() const { return m_codeButtonText; }
    // Stands at 59 while no countdown runs, so it cannot tell whether one is running;
    // timerRunning() does.
    int codeCountdown() const { return m_codeCountdown; }
    bool timerRunning() const { return m_codeTimer != nullptr; }
    // An empty field shows no note; one that holds "12345" does, as it is too short.
    bool phoneNoteShown() const { return !m_phoneNumber.isEmpty() && !isValidPhone(m_phoneNumber); }
    // The code only has to be non-empty here; its length is limited by the input pattern alone.
    bool isLoginEnabled() const { return isValidPhone(m_phoneNumber) && !m_code.isEmpty(); }

    // Returns at once; onGetCode() is the same action in a form that can be awaited.
    Q_INVOKABLE void getCode();
    QCoro::Task<> onGetCode();
    // Sends without the checks for a running countdown and a valid number, which onGetCode() makes
    // first.
    QCoro::Task<> sendCode();
    Q_INVOKABLE void login();
    QCoro::Task<> onLogin();

    void startTimer();
    void stopTimer();
    // One second of the countdown (the timer's tick).
    void tick();

Q_SIGNALS:
    void phoneNumberChanged();
    void codeChanged();
    // Covers both the region and the calling code, since selectCountry() sets them together.
    void countryChanged();
    void codeButtonTextChanged();
    // Emitted on each change of the phone or the code, even when the enabled state stays the same.
    void loginEnabledChanged();
    void countrySearchChanged();

private:
    void setCodeButtonText(const QString& text);
    void refreshCountries();

    Effects m_effects;
    QString m_phoneNumber;
    QString m_code;
    QString m_countryCode = QString::fromLatin1(kDefaultCountryCode);
    // Has to name the same country as the default calling code above.
    QString m_countryRegion = QStringLiteral("CN");
    QString m_countrySearch;
    // Set exactly while a countdown runs; onGetCode() relies on this to refuse another request.
    std::unique_ptr<QTimer> m_codeTimer;
    int m_codeCountdown = kCountdownSeconds;
    QString m_codeButtonText;
    GadgetListModel<CountryRow> m_countries;
};

} // namespace velmoro
