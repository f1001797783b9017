/*
 * Decides which supported locale is in use, keeps it with its language type and passes
 * translations to TranslationService. At start the stored text is parsed and applied, with a
 * fallback when it gives nothing. A later switch from QML goes through updateLocale, which applies
 * the locale first and writes it afterwards. Both ways meet in apply, which updates the state
 * before it emits the change signal.
 */
#include "localization_service.h"

#include "common/services/storage_service.h"
#include "common/services/translation_service.h"
#include "crash_guard.h"

#include <QLocale>
#include <QLoggingCategory>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcLocalization, "LocalizationService")
}

LocalizationService::LocalizationService(QObject* parent)
    : QObject(parent) {}

QStringList LocalizationService::supportsLocales() const { return TranslationService::supportsLocales(); }

QCoro::Task<LocalizationService*> LocalizationService::init() {
    initLocale();
    co_return this;
}

// Without a storage service the text is empty and the fallback is applied silently; only text that
// is present but not supported is logged. The fallback is not written back.
void LocalizationService::initLocale() {
    const QString stored = StorageService::isRegistered() ? StorageService::to().getString(StorageKeys::locale) : QString();
    const std::optional<QString> parsed = parseStoredLocale(stored);
    if (!parsed && !stored.trimmed().isEmpty())
        qCInfo(lcLocalization).noquote() << "stored locale not supported, using zh_CN:" << stored;
    apply(parsed.value_or(QString::fromLatin1(TranslationService::kFallbackLocale)));
}

void LocalizationService::apply(const QString& locale) {
    m_locale = locale;
    // Reset first, so a locale that belongs to no language type gives zh and not the type used
    // before.
    m_languageType = LanguageType::zh;
    for (LanguageType type : Languages::all()) {
        if (Languages::localeOf(type) == locale) {
            m_languageType = type;
            break;
        }
    }
    QLocale::setDefault(QLocale(locale));
    // Raised before the signal, so bindings that re-evaluate on it already read the new number.
    ++m_revision;
    Q_EMIT localeChanged();
}

QCoro::Task<> LocalizationService::updateLocale(QString locale) {
    apply(locale);
    // Only the first two parts are stored: "zh_CN" splits into "zh" and "CN", and a third part
    // would be dropped.
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    const QString country = locale.contains(QLatin1Char('_')) ? locale.section(QLatin1Char('_'), 1, 1) : QString();
    if (StorageService::isRegistered())
        co_await StorageService::to().setString(StorageKeys::locale, language + QLatin1Char('_') + country);
}

void LocalizationService::setLocale(const QString& locale) {
    // The locale is captured by value, as the caller's string may be gone before the write ends.
    CrashGuard::spawn([this, locale]() -> QCoro::Task<> { co_await updateLocale(locale); });
}

// An index that matches no language type changes nothing.
void LocalizationService::setLanguageType(int index) {
    for (LanguageType type : Languages::all())
        if (static_cast<int>(type) == index) setLocale(Languages::localeOf(type));
}

QString LocalizationService::translate(const QString& key, const QVariantMap& params) const {
    return TranslationService::translate(m_locale, key, params);
}

// Accepts language and country, or a language alone. With zh_CN supported, " zh_CN " and "zh_CN_x"
// both give zh_CN, and "zh" gives the first supported locale of that language. A known language
// with an unsupported country gives none, because the last loop compares the whole text with the
// language part.
std::optional<QString> LocalizationService::parseStoredLocale(const QString& stored) {
    const QString text = stored.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('_'));
    const QStringList& supported = TranslationService::supportsLocales();
    if (parts.size() >= 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) {
        const QString candidate = parts[0] + QLatin1Char('_') + parts[1];
        if (supported.contains(candidate)) return candidate;
    }
    for (const QString& locale : supported)
        if (locale.section(QLatin1Char('_'), 0, 0) == text) return locale;
    return std::nullopt;
}

} // namespace velmoro
