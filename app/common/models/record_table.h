#pragma once

#include "common/models/vod_json.h"

#include <QJsonObject>
#include <tuple>

// A record's members listed once each: where a member is read from, where toJson writes it, the
// name toString shows and how its value is read and written (its codec). fromJson, toJson and
// toString all walk the one list.
//
//   constexpr auto kEpisode = VELMORO_TABLE(Episode,
//       VELMORO_FIELD(name, "name"),
//       VELMORO_FIELD(startAt, "start_at", required).writtenAs("startAt")); // a codec of its own
//   VELMORO_RECORD_FROM_TABLE(Episode, kEpisode)
//
// A codec is any object with `void read(const QJsonObject&, const char* key, M& out) const` and
// `QJsonValue write(const M&) const`, and optionally `show(const M&)` for toString (else the
// value is shown as Describe shows it). A written Undefined leaves the key out.
namespace velmoro::vodjson {

// The field reads and writes with its table's codec.
struct TableCodec {};

template <class R, class M, class C> struct Field {
    const char* name; // shown by toString
    M R::*member;
    const char* key;     // read by fromJson
    const char* written; // written by toJson
    C codec;

    // The printed form keeps another name for this member.
    constexpr Field writtenAs(const char* k) const {
        Field f = *this;
        f.written = k;
        return f;
    }
};

template <class R, class M, class C = TableCodec>
constexpr Field<R, M, C> field(const char* name, M R::*member, const char* key, C codec = {}) {
    return {name, member, key, key, codec};
}

// A member of the table's record R, shown under its own name; the codec is optional.
#define VELMORO_FIELD(member, key, ...) \
    ::velmoro::vodjson::field(#member, &R::member, key __VA_OPT__(, ) __VA_ARGS__)

// Strict reading (vod_json's rules): missing or null gives no value, a member of another JSON
// type fails with DecodeError. A member that is no optional keeps its default when missing.
struct Strict {
    static void read(const QJsonObject& o, const char* k, std::optional<QString>& out) { out = text(o, k); }
    static void read(const QJsonObject& o, const char* k, std::optional<qint64>& out) { out = integer(o, k); }
    static void read(const QJsonObject& o, const char* k, std::optional<int>& out) { out = int32(o, k); }
    static void read(const QJsonObject& o, const char* k, std::optional<bool>& out) { out = boolean(o, k); }
    static void read(const QJsonObject& o, const char* k, std::optional<QJsonObject>& out) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (absent(v)) out.reset();
        else if (!v.isObject()) fail(k, "an object");
        else out = v.toObject();
    }
    template <class T> static void read(const QJsonObject& o, const char* k, std::optional<T>& out) {
        out = object<T>(o, k);
    }
    static void read(const QJsonObject& o, const char* k, QStringList& out) { out = textList(o, k); }
    template <class T> static void read(const QJsonObject& o, const char* k, QList<T>& out) {
        out = list<T>(o, k);
    }
    template <class T> static void read(const QJsonObject& o, const char* k, T& out) {
        std::optional<T> v;
        read(o, k, v);
        if (v) out = std::move(*v);
    }

    template <class T> static QJsonValue write(const std::optional<T>& v) {
        if constexpr (requires { v->toJson(); }) return putObject(v);
        else return put(v);
    }
    static QJsonValue write(const QStringList& v) { return QJsonArray::fromStringList(v); }
    template <class T> static QJsonValue write(const QList<T>& v) { return putList(v); }
    static QJsonValue write(qint64 v) { return static_cast<double>(v); }
    template <class T> static QJsonValue write(const T& v) requires requires { v.toJson(); } { return v.toJson(); }
    template <class T> static QJsonValue write(const T& v) { return QJsonValue(v); }
};

// Strict, and a missing or null member fails too.
struct Required {
    template <class M> static void read(const QJsonObject& o, const char* k, M& out) {
        std::optional<M> v;
        Strict::read(o, k, v);
        if (!v) fail(k, "present");
        out = std::move(*v);
    }
    template <class M> static QJsonValue write(const M& v) { return Strict::write(v); }
};
inline constexpr Required required{};

template <class R, class Codec, class... Fs> class Table {
public:
    constexpr Table(const char* name, Fs... fields) : m_name(name), m_fields(fields...) {}

    R read(const QJsonObject& json) const {
        R r;
        readInto(json, r);
        return r;
    }
    // For records that are whole or nothing: any DecodeError gives none.
    std::optional<R> readOrNone(const QJsonObject& json) const {
        try {
            return read(json);
        } catch (const DecodeError&) {
            return std::nullopt;
        }
    }
    void readInto(const QJsonObject& json, R& r) const {
        std::apply([&](const auto&... f) { (codecOf(f).read(json, f.key, r.*f.member), ...); }, m_fields);
    }

    QJsonObject write(const R& r) const {
        QJsonObject o;
        writeInto(o, r);
        return o;
    }
    void writeInto(QJsonObject& o, const R& r) const {
        std::apply(
            [&](const auto&... f) { (o.insert(QLatin1String(f.written), codecOf(f).write(r.*f.member)), ...); },
            m_fields);
    }

    QString describe(const R& r) const {
        Describe d(m_name);
        describeInto(d, r);
        return d.str();
    }
    void describeInto(Describe& d, const R& r) const {
        std::apply([&](const auto&... f) { (show(d, f, r.*f.member), ...); }, m_fields);
    }

private:
    template <class F> static constexpr auto codecOf(const F& f) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(f.codec)>, TableCodec>) return Codec{};
        else return f.codec;
    }
    template <class F, class M> static void show(Describe& d, const F& f, const M& value) {
        const auto codec = codecOf(f);
        if constexpr (requires { codec.show(value); }) d.f(f.name, codec.show(value));
        else d.f(f.name, value);
    }

    const char* m_name;
    std::tuple<Fs...> m_fields;
};

template <class R, class Codec, class... Fs>
constexpr Table<R, Codec, Fs...> table(const char* name, Fs... fields) {
    return Table<R, Codec, Fs...>(name, fields...);
}

} // namespace velmoro::vodjson

// The table of Record, shown under its name; fields without a codec of their own use Codec
// (Strict in VELMORO_TABLE).
#define VELMORO_TABLE_WITH(Record, Codec, ...)                            \
    [] {                                                                  \
        using R = Record;                                                 \
        return ::velmoro::vodjson::table<R, Codec>(#Record, __VA_ARGS__); \
    }()
#define VELMORO_TABLE(Record, ...) VELMORO_TABLE_WITH(Record, ::velmoro::vodjson::Strict, __VA_ARGS__)

// toJson and toString of a record from its table kTable.
#define VELMORO_RECORD_PRINTED_FROM_TABLE(Record, kTable)              \
    QJsonObject Record::toJson() const { return kTable.write(*this); } \
    QString Record::toString() const { return kTable.describe(*this); }
// ... and fromJson too.
#define VELMORO_RECORD_FROM_TABLE(Record, kTable)                                  \
    Record Record::fromJson(const QJsonObject& json) { return kTable.read(json); } \
    VELMORO_RECORD_PRINTED_FROM_TABLE(Record, kTable)
