/*
 * Reads JSON members by key into optionals and lists, writes them back, and builds the text for
 * toString. The readers test absent() first and report a wrong type through fail(), which names
 * the key. Nested records recurse through T::fromJson, so one bad member deep inside fails the
 * outermost read unless something between catches it. The put functions mirror the readers, and
 * Describe stands apart from both and only formats.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

namespace velmoro {

// A service answer or stored record of the wrong shape. Callers turn it into a failed result.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict readers for records: missing or null gives no value; a value of another JSON type fails.
namespace vodjson {

// For the key "id" and the words "an integer" the message is: "id" is not an integer.
[[noreturn]] inline void fail(const char* key, const char* expected) {
    throw DecodeError(std::string("\"") + key + "\" is not " + expected);
}

// QJsonObject::value gives Undefined for a missing key, so one test covers a missing member and a
// null one.
inline bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Whether a double converts to qint64 at all: outside that range the conversion is undefined.
inline bool fitsInt64(double d) { return d >= -9223372036854775808.0 && d < 9223372036854775808.0; }

// 3 and 3.0 pass; 3.5 fails because the round trip through qint64 gives 3. fitsInt64 has to come
// first, since it guards the cast.
inline bool isInteger(const QJsonValue& v) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    return fitsInt64(d) && d == static_cast<double>(static_cast<qint64>(d));
}

inline std::optional<QString> text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return std::nullopt;
    if (!v.isString()) fail(key, "text");
    return v.toString();
}

// Text such as "5" fails here. Values pass through double, which holds whole numbers exactly up to
// 9007199254740992.
inline std::optional<qint64> integer(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return std::nullopt;
    if (!isInteger(v)) fail(key, "an integer");
    return static_cast<qint64>(v.toDouble());
}

// An integer an int holds: a larger one would read as another number.
inline std::optional<int> int32(const QJsonObject& o, const char* key) {
    const std::optional<qint64> v = integer(o, key);
    if (!v) return std::nullopt;
    // 2147483648 gets past integer() but stops here instead of turning into another number in the
    // cast below.
    if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        fail(key, "a 32-bit integer");
    return static_cast<int>(*v);
}

inline std::optional<bool> boolean(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return std::nullopt;
    if (!v.isBool()) fail(key, "a boolean");
    return v.toBool();
}

template <class T> std::optional<T> object(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return std::nullopt;
    if (!v.isObject()) fail(key, "an object");
    return T::fromJson(v.toObject());
}

// Takes the array itself, for callers that already hold one; key is used just in the message. A
// null element fails too, and one bad element discards the whole list.
template <class T> QList<T> listOf(const QJsonArray& array, const char* key) {
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue& e : array) {
        if (!e.isObject()) fail(key, "a list of objects");
        out.append(T::fromJson(e.toObject()));
    }
    return out;
}

template <class T> QList<T> list(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return {};
    if (!v.isArray()) fail(key, "a list");
    return listOf<T>(v.toArray(), key);
}

inline QStringList textList(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return {};
    if (!v.isArray()) fail(key, "a list");
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) fail(key, "a list of text");
        out << e.toString();
    }
    return out;
}

template <class T> QJsonValue put(const std::optional<T>& v) {
    // None becomes an explicit null, which absent() turns back into none on reading.
    if (!v) return QJsonValue(QJsonValue::Null);
    if constexpr (std::is_same_v<T, qint64>)
        return QJsonValue(static_cast<double>(*v));
    else
        return QJsonValue(*v);
}

template <class T> QJsonValue putObject(const std::optional<T>& v) {
    return v ? QJsonValue(v->toJson()) : QJsonValue(QJsonValue::Null);
}

template <class T> QJsonArray putList(const QList<T>& items) {
    QJsonArray out;
    for (const T& item : items) out.append(item.toJson());
    return out;
}

// "Name(field: value, ...)" for toString.
class Describe {
public:
    explicit Describe(const char* name) : m_text(QLatin1String(name) + QLatin1Char('(')) {}
    // Returns itself so calls chain: Describe("SkipTag").f("opening", 5).f("ending", 0).str()
    // gives "SkipTag(opening: 5, ending: 0)". The type of value picks the show overload.
    template <class T> Describe& f(const char* field, const T& value) {
        // The count is raised after the test, so the first field gets no comma.
        if (m_count++) m_text += QStringLiteral(", ");
        m_text += QLatin1String(field) + QStringLiteral(": ") + show(value);
        return *this;
    }
    QString str() const { return m_text + QLatin1Char(')'); }

private:
    static QString show(const QString& v) { return v; }
    static QString show(qint64 v) { return QString::number(v); }
    static QString show(int v) { return QString::number(v); }
    static QString show(double v) { return QString::number(v); }
    static QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString show(const QJsonObject& v) {
        return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    }
    static QString show(const QStringList& v) { return QLatin1Char('[') + v.join(QStringLiteral(", ")) + QLatin1Char(']'); }
    // Unwraps and picks show again for the inner type, so an optional record prints through its
    // own toString.
    template <class T> static QString show(const std::optional<T>& v) { return v ? show(*v) : QStringLiteral("null"); }
    template <class T> static QString show(const T& v) requires requires { v.toString(); } { return v.toString(); }
    template <class T> static QString show(const QList<T>& v) {
        QStringList parts;
        for (const T& e : v) parts << show(e);
        // Goes to the QStringList overload: a non-template wins over this template, so the call
        // does not recurse into itself.
        return show(parts);
    }
    QString m_text;
    int m_count = 0;
};

} // namespace vodjson
} // namespace velmoro
