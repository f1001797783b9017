#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace velmoro {

// One candidate address of a one-game channel (an element of its extra.webCodeRules).
struct WebCode {
    std::optional<QString> domain;    // an http(s) link, none when the text is not one
    std::optional<QString> codeRules; // none when empty

    static WebCode fromJson(const QJsonObject& json);
    static QList<WebCode> listFromJson(const QList<QJsonObject>& rules);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const WebCode&) const = default;
};

} // namespace velmoro

Q_DECLARE_METATYPE(velmoro::WebCode)
