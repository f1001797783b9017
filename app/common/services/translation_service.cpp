/*
 * Resolves a key to display text through a chain of fallbacks, then fills in its placeholders.
 * trText picks the locale anew at each call and hands over to the static functions, which read
 * whatever table they are given. The variant with params runs the plain look-up first, so
 * placeholders are filled in whichever text the chain ended on, even the bare key.
 */
#include "translation_service.h"

#include "common/services/localization_service.h"

#include <algorithm>

namespace velmoro {

const QStringList& TranslationService::supportsLocales() {
    static const QStringList locales{QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};
    return locales;
}

QString TranslationService::translate(const QString& locale, const QString& key, const TranslationTable& table) {
    const auto& columns = table.keys();
    // Null means that the column or the key is missing. An entry with empty text still counts as
    // found and ends the chain.
    auto lookUp = [&](const QString& column) -> const QString* {
        auto c = columns.constFind(column);
        if (c == columns.cend()) return nullptr;
        auto t = c->constFind(key);
        return t == c->cend() ? nullptr : &*t;
    };
    if (const QString* text = lookUp(locale)) return *text;
    // With columns zh_CN and zh_TW, the locale "zh_HK" gives "zh" and tries both. A locale without
    // an underscore is its own language.
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    QStringList sameLanguage;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (it.key() != locale && it.key().section(QLatin1Char('_'), 0, 0) == language) sameLanguage << it.key();
    }
    // The fallback locale first among its siblings, then the others in a stable order.
    std::sort(sameLanguage.begin(), sameLanguage.end(), [](const QString& a, const QString& b) {
        const bool fa = a == QLatin1String(kFallbackLocale), fb = b == QLatin1String(kFallbackLocale);
        return fa != fb ? fa : a < b;
    });
    for (const QString& column : sameLanguage)
        if (const QString* text = lookUp(column)) return *text;
    if (const QString* text = lookUp(QString::fromLatin1(kFallbackLocale))) return *text;
    return key;
}

QString TranslationService::translate(const QString& locale, const QString& key, const QVariantMap& params,
                                      const TranslationTable& table) {
    return substitute(translate(locale, key, table), params);
}

QString TranslationService::substitute(QString text, const QVariantMap& params) {
    if (params.isEmpty()) return text;
    // Longer names first, so "@s" never eats the start of "@size".
    QStringList names = params.keys();
    // For "@s/@size" with s=3 and size=20, this order gives "@s/20" and then "3/20"; the other way
    // round would give "3/3ize".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) text.replace(QLatin1Char('@') + name, params.value(name).toString());
    return text;
}

QString trText(const QString& key, const QVariantMap& params) {
    const QString locale = LocalizationService::isRegistered() ? LocalizationService::to().locale()
                                                               : QString::fromLatin1(TranslationService::kFallbackLocale);
    return TranslationService::translate(locale, key, params);
}

} // namespace velmoro
