#pragma once

#include "common/models/record_table.h"
#include "common/utils/parse_utils.h"

#include <QJsonArray>

namespace velmoro::vodjson {

// The catalogue's values, read leniently: texts take any value's text form (empty means
// absent), ints and doubles go through ParseUtils, lists keep their objects, an object member
// is one or none. Nothing here throws.
struct Loose {
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out.reset();
        if (absent(v)) return;
        const QString s = ParseUtils::parseString(v);
        if (!s.isEmpty()) out = s;
    }
    static void read(const QJsonObject& o, const char* k, QString& out) {
        out = ParseUtils::parseString(o.value(QLatin1String(k)));
    }
    static void read(const QJsonObject& o, const char* k, std::optional<int>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isUndefined() ? std::nullopt : std::optional<int>(static_cast<int>(ParseUtils::parseInt(v)));
    }
    static void read(const QJsonObject& o, const char* k, int& out) {
        out = static_cast<int>(ParseUtils::parseInt(o.value(QLatin1String(k))));
    }
    static void read(const QJsonObject& o, const char* k, double& out) {
        out = ParseUtils::parseDouble(o.value(QLatin1String(k)));
    }
    static void read(const QJsonObject& o, const char* k, std::optional<bool>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isBool()) out = v.toBool();
        else if (!absent(v)) out = ParseUtils::parseInt(v) != 0;
        else out.reset();
    }
    static void read(const QJsonObject& o, const char* k, bool& out) {
        std::optional<bool> v;
        read(o, k, v);
        out = v.value_or(false);
    }
    // Null elements are dropped; the others in their text form.
    static void read(const QJsonObject& o, const char* k, QStringList& out) {
        out.clear();
        for (const QJsonValue& e : o.value(QLatin1String(k)).toArray())
            if (!absent(e)) out.append(ParseUtils::parseString(e));
    }
    // A null element stays in the list as none.
    static void read(const QJsonObject& o, const char* k, QList<std::optional<QString>>& out) {
        out.clear();
        const QJsonValue v = o.value(QLatin1String(k));
        if (!v.isArray()) return;
        for (const QJsonValue& e : v.toArray())
            out.append(absent(e) ? std::nullopt : std::optional<QString>(ParseUtils::parseString(e)));
    }
    template <class T> static void read(const QJsonObject& o, const char* k, QList<T>& out) {
        out.clear();
        const QJsonValue v = o.value(QLatin1String(k));
        if (!v.isArray()) return;
        for (const QJsonValue& e : v.toArray())
            if (e.isObject()) out.append(T::fromJson(e.toObject()));
    }
    template <class T> static void read(const QJsonObject& o, const char* k, std::optional<T>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        out = v.isObject() ? std::optional<T>(T::fromJson(v.toObject())) : std::nullopt;
    }

    // An absent int is written as no member: a null one reads as 0.
    static QJsonValue write(const std::optional<int>& v) {
        return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Undefined);
    }
    static QJsonValue write(const QList<std::optional<QString>>& v) {
        QJsonArray out;
        for (const auto& e : v) out.append(put(e));
        return out;
    }
    template <class T> static QJsonValue write(const T& v) { return Strict::write(v); }
};

// Loose, and a missing or null member fails with DecodeError.
struct LooseRequired : Loose {
    template <class M> static void read(const QJsonObject& o, const char* k, M& out) {
        if (absent(o.value(QLatin1String(k)))) fail(k, "present");
        Loose::read(o, k, out);
    }
};

} // namespace velmoro::vodjson
