#pragma once

#include "common/langs/language_type.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <optional>

namespace velmoro {

// Holds and persists the chosen locale. QML translates through the `Tr` singleton, whose
// look-up reads `revision`: a locale switch bumps it and every binding that shows a text
// re-evaluates at once, without a restart.
class LocalizationService : public QObject, public Registered<LocalizationService> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(LocalizationService)
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(int languageType READ languageTypeIndex NOTIFY localeChanged)
    Q_PROPERTY(int revision READ revision NOTIFY localeChanged)
    Q_PROPERTY(QStringList supportsLocales READ supportsLocales CONSTANT)
public:
    explicit LocalizationService(QObject* parent);

    QCoro::Task<LocalizationService*> init();
    void initLocale();
    QCoro::Task<> updateLocale(QString locale);
    // For the language page: switch without waiting for the write.
    Q_INVOKABLE void setLocale(const QString& locale);
    Q_INVOKABLE void setLanguageType(int index);

    QString locale() const { return m_locale; }
    LanguageType languageType() const { return m_languageType; }
    int languageTypeIndex() const { return static_cast<int>(m_languageType); }
    int revision() const { return m_revision; }
    QStringList supportsLocales() const;

    Q_INVOKABLE QString translate(const QString& key, const QVariantMap& params = {}) const;

    // A stored "locale" value to a supported locale, or none.
    static std::optional<QString> parseStoredLocale(const QString& stored);

Q_SIGNALS:
    void localeChanged();

private:
    void apply(const QString& locale);

    QString m_locale = QStringLiteral("zh_CN");
    LanguageType m_languageType = LanguageType::zh;
    int m_revision = 0;
};

} // namespace velmoro
