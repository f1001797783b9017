#pragma once
// What the whole-client benchmarks share: waiting on the event loop and the titles a service
// answer names.
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

namespace velmoro::bench {

// Runs the event loop for `ms`.
inline void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// VELMORO_BENCH_SMAPS=dir keeps the process's mappings at each stage (dir/smaps-NN), to compare
// what a stage added by mapping.
inline void keepMappings() {
    static int stage = 0;
    const QString dir = qEnvironmentVariable("VELMORO_BENCH_SMAPS");
    if (dir.isEmpty()) return;
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(QStringLiteral("%1/smaps-%2").arg(dir).arg(stage++, 2, 10, QLatin1Char('0')));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
}

// Every "vod_id" anywhere in `v`, once each, in order of appearance.
inline void collectVodIds(const QJsonValue& v, QStringList& out) {
    if (v.isArray()) {
        for (const QJsonValue& e : v.toArray()) collectVodIds(e, out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QStringLiteral("vod_id"));
        const QString s = id.isString() ? id.toString() : id.isDouble() ? QString::number(id.toInteger()) : QString();
        if (!s.isEmpty() && s != QLatin1String("0") && !out.contains(s)) out << s;
        for (auto it = o.begin(); it != o.end(); ++it) collectVodIds(it.value(), out);
    }
}

} // namespace velmoro::bench
