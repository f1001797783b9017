#pragma once

// Shared by the fuzz targets: a failed invariant aborts with both sides printed, so libFuzzer
// keeps the input as a crash; Qt's own log lines are silenced (the decoders warn on bad input).

#include <QByteArray>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velmoro::fuzz {

inline void quietQt() {
    static const bool done = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "qFatal: %s\n", qPrintable(text));
                std::abort();
            }
        });
        return true;
    }();
    (void)done;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString show(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
inline QString show(const QJsonValue& v) {
    QJsonArray wrapped{v};
    return QString::fromUtf8(QJsonDocument(wrapped).toJson(QJsonDocument::Compact));
}
inline QString show(const QString& s) { return s; }

[[noreturn]] inline void fail(const char* what, const QString& left, const QString& right) {
    std::fprintf(stderr, "invariant failed: %s\n  first:  %s\n  second: %s\n", what, qPrintable(left),
                 qPrintable(right));
    std::abort();
}

} // namespace velmoro::fuzz

#define FUZZ_CHECK(cond, what)                                                                                         \
    do {                                                                                                               \
        if (!(cond)) ::velmoro::fuzz::fail(what, QStringLiteral(#cond), QString());                                    \
    } while (0)
