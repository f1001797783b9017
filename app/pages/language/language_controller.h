#pragma once

#include "common/langs/language_type.h"
#include "common/utils/registry.h"

#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// The language dialog: a selection that applies only on "确认".
class LanguageController : public QObject, public Registered<LanguageController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int language READ languageValue NOTIFY languageChanged)
public:
    struct Effects {
        std::function<LanguageType()> currentLanguage;
        std::function<void(QString locale)> applyLocale;
        std::function<void()> closeDialog;
    };

    explicit LanguageController(QObject* parent);
    static LanguageController* create(QQmlEngine*, QJSEngine*);
    // Opens the dialog over the current screen.
    static void show();
    void setEffects(Effects effects);

    // The dialog was built: the selection starts on the language in use.
    Q_INVOKABLE void open();
    Q_INVOKABLE void select(int language);
    Q_INVOKABLE void confirm();
    // The cross: the selection goes back to the language in use.
    Q_INVOKABLE void close();

    LanguageType language() const { return m_language; }
    int languageValue() const { return static_cast<int>(m_language); }

Q_SIGNALS:
    void languageChanged();

private:
    void setLanguage(LanguageType language);

    Effects m_effects;
    LanguageType m_language = LanguageType::zh;
};

} // namespace velmoro
