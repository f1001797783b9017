/*
 * Holds the selection of the language dialog apart from the language in use. open() copies the
 * current language into m_language, select() changes only that copy, and confirm() applies it as a
 * locale before closing. close() puts the copy back first, so a dropped choice does not linger in
 * this shared instance.
 */
#include "pages/language/language_controller.h"

#include "common/routers/app_navigator.h"
#include "common/services/localization_service.h"

namespace velmoro {

LanguageController::LanguageController(QObject* parent)
    : QObject(parent) {
    setEffects({});
}

LanguageController* LanguageController::create(QQmlEngine*, QJSEngine*) {
    // QML prefers a default constructor over create(), which would yield a second instance outside
    // the registry.
    static_assert(!std::is_default_constructible_v<LanguageController>, "QML would construct its own instance");
    if (!isRegistered()) Registry::put(std::make_unique<LanguageController>(nullptr));
    LanguageController* instance = &to();
    // Keeps the QML engine from deleting an object the registry holds.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void LanguageController::show() { AppNavigator::instance().push(QStringLiteral("/language")); }

void LanguageController::setEffects(Effects e) {
    if (!e.currentLanguage) e.currentLanguage = [] {
        const LocalizationService* l10n = Registry::find<LocalizationService>();
        return l10n ? l10n->languageType() : LanguageType::zh;
    };
    if (!e.applyLocale) e.applyLocale = [](QString locale) {
        if (LocalizationService* l10n = Registry::find<LocalizationService>()) l10n->setLocale(locale);
    };
    if (!e.closeDialog) e.closeDialog = [] { AppNavigator::instance().pop(); };
    m_effects = std::move(e);
}

void LanguageController::open() { setLanguage(m_effects.currentLanguage()); }

void LanguageController::select(int language) {
    // Any other number from QML is ignored, so the cast cannot produce a language outside these
    // two.
    if (language == static_cast<int>(LanguageType::zh) || language == static_cast<int>(LanguageType::tw))
        setLanguage(static_cast<LanguageType>(language));
}

void LanguageController::confirm() {
    // Anything but tw maps to zh_CN.
    m_effects.applyLocale(m_language == LanguageType::tw ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN"));
    m_effects.closeDialog();
}

void LanguageController::close() {
    setLanguage(m_effects.currentLanguage());
    m_effects.closeDialog();
}

void LanguageController::setLanguage(LanguageType language) {
    if (language == m_language) return;
    m_language = language;
    Q_EMIT languageChanged();
}

} // namespace velmoro
