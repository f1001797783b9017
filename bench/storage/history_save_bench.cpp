// One progress save as playback makes it every ~5 s: the 100-record local history re-encoded and
// written to the preferences file on disk. Reports the encoding, how long the UI thread is held
// by a save, and how long until the file is written (on the storage writer thread).
// Usage: bench_history_save [runs]
#include "common/models/history.h"
#include "common/services/storage_service.h"
#include "common/stores/history_store.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace velmoro;

namespace {
// Builds a record from its index alone. The ids 10000 + i and 1000000 + i stay distinct across the
// list, while posters repeat after 24 records and episode names after 40: records 0 and 40 both
// get 第1集. The long repeated description gives the encoder a realistic amount of non-ASCII text.
VideoHistory record(int i) {
    const QString name = QStringLiteral("长夜将尽的城市第%1部").arg(i);
    const QJsonObject vod{
        {"vod_id", QString::number(10000 + i)}, {"vod_name", name}, {"vod_title", name},
        {"vod_year", "2025"}, {"vod_scroe", "8.7"}, {"vod_addtime", "2026-12-01 10:00:00"}, {"vod_area", "大陆"},
        {"vod_actor", "黄思远,刘佳宁,张思远,马泽宇"}, {"vod_director", "周晓雪"}, {"vod_duration", 2700},
        {"pic", QStringLiteral("https://127.0.0.1:18440/media/posters/poster_%1.jpg").arg(i % 24)},
        {"t_id", "2"}, {"videoTag", QJsonArray{"悬疑", "都市", "剧情"}}, {"vod_continu", "更新至第24集"},
        {"vod_total", "40"},
        {"vod_use_content", QStringLiteral("小镇上接连发生离奇事件，一支临时组成的小队必须在七天之内找出幕后之人。"
                                           "由黄思远、刘佳宁主演。故事温暖而克制，值得细细品味。").repeated(2)},
        {"default_play_name", "第1集"}, {"default_play_url", "https://127.0.0.1:18440/media/episodes/episode_1_720p.mp4"}};
    VideoHistory h;
    h.vodInfo = VodInfo::fromJson(vod);
    h.vurlId = 1000000 + i;
    h.vurlName = QStringLiteral("第%1集").arg(i % 40 + 1);
    h.lastWatchTime = VideoHistory::nowText();
    h.playPosition = 600 + i;
    h.saveTime = VideoHistory::nowText();
    return h;
}

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty,
// since the indexes are not checked. With 200 samples the median is sorted item 100 and p95 item
// 190; with 10 samples p95 is item 9, the same as the worst.
void report(const char* what, QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-36s median %6.2f ms  p95 %6.2f ms  worst %6.2f ms  (n=%lld)\n", what, ms.at(ms.size() / 2),
                ms.at(ms.size() * 95 / 100), ms.last(), static_cast<long long>(ms.size()));
}
} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // The environment is redirected before the application and the storage service exist, so that
    // paths derived from it fall in the temporary directory, which is removed when main returns.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // the owner-only file, no credential store prompt
    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Velmoro"));
    app.setApplicationName(QStringLiteral("Velmoro_Media"));
    // The floor of 10 also covers an argument that is not a number, which atoi reads as 0, and
    // keeps the sample lists non-empty for report.
    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

    auto storage = std::make_unique<StorageService>();
    QCoro::waitFor(storage->init());
    Registry::put<StorageService>(std::move(storage));
    auto& store = Registry::put(std::make_unique<HistoryStore>(nullptr));
    QList<VideoHistory> list;
    for (int i = 0; i < 100; ++i) list << record(i);
    store.setHistory(list);

    const QByteArray sample = QJsonDocument(vodjson::putList(list)).toJson(QJsonDocument::Compact);
    std::printf("100 records: %lld bytes of JSON\n", static_cast<long long>(sample.size()));

    QList<double> encode, held, whole;
    for (int i = 0; i < runs; ++i) {
        // Changed and stored before the timer starts, so neither step is counted in the figures.
        list.first().playPosition = 600 + i; // what a progress step changes
        store.setHistory(list);
        QElapsedTimer t;
        t.start();
        // Timed apart from the save, to show how much of the held time the encoding accounts for.
        const QByteArray text = QJsonDocument(vodjson::putList(store.history())).toJson(QJsonDocument::Compact);
        encode << t.nsecsElapsed() / 1e6;
        Q_UNUSED(text);
        t.restart();
        QCoro::Task<> save = store.saveHistory(); // runs until it waits for the writer
        held << t.nsecsElapsed() / 1e6;
        QCoro::waitFor(std::move(save));
        // The timer was not restarted after the held reading, so this figure includes it.
        whole << t.nsecsElapsed() / 1e6;
    }
    report("encode 100 records", encode);
    report("save: UI thread held (encode, queue)", held);
    report("save: until written to the file", whole);
    // Done while the application object and the temporary directory still exist; store must not be
    // used after this.
    Registry::clear();
    return 0;
}
