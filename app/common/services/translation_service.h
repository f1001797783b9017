#pragma once

#include "common/langs/translation_table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace velmoro {

// Supplies the translation table and the look-up every visible text goes through.
class TranslationService {
public:
    // The locales a user can choose, in the order of LanguageType.
    static const QStringList& supportsLocales();
    static constexpr auto kFallbackLocale = "zh_CN";

    static const TranslationTable::Columns& keys() { return TranslationTable::instance().keys(); }

    // The text of `key` for `locale`: that column, else another column of the same language,
    // else the fallback locale, else the key itself.
    static QString translate(const QString& locale, const QString& key,
                             const TranslationTable& table = TranslationTable::instance());
    // The same, then every "@name" replaced by params[name].
    static QString translate(const QString& locale, const QString& key, const QVariantMap& params,
                             const TranslationTable& table = TranslationTable::instance());
    static QString substitute(QString text, const QVariantMap& params);
};

// The look-up in the current locale (zh_CN while no LocalizationService is registered).
QString trText(const QString& key, const QVariantMap& params = {});

} // namespace velmoro
