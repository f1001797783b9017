// Frame times while the discover board (20 modules), a channel page (30 shelves) or a ranking of
// 200 entries (loaded six at a time as it scrolls) scrolls from top to bottom at a steady speed,
// with posters decoding as they come into view.
// Usage: bench_catalogue_scroll [discover|category|rank] ; run under Xvfb or a real display.
#include "common/apis/api_result.h"
#include "common/services/localization_service.h"
#include "common/utils/registry.h"
#include "crash_guard.h"
#include "pages/category/category_controller.h"
#include "pages/discover/discover_controller.h"
#include "pages/rank/rank_controller.h"
#include "platform/tls.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace velmoro;

namespace {
// Writes real JPEG files and returns their file URLs, so that showing a poster costs a true
// decode. The hue moves on by 37 degrees each time and wraps at 360: poster 10 gets 370 % 360 =
// 10. The number drawn on each makes a mixed-up picture visible.
QStringList makePosters(const QString& dir, int count) {
    QStringList urls;
    for (int i = 0; i < count; ++i) {
        QImage image(600, 860, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 150));
        QPainter p(&image);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 60));
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        // The painter must let go of the image before it is saved.
        p.end();
        const QString path = dir + QStringLiteral("/p%1.jpg").arg(i);
        image.save(path, "JPG", 85);
        urls << QUrl::fromLocalFile(path).toString();
    }
    return urls;
}

QJsonObject discoverData(const QStringList& posters) {
    QJsonArray sections;
    int n = 0;
    for (int s = 0; s < 20; ++s) {
        QJsonArray items;
        for (int c = 0; c < 5; ++c) {
            QJsonArray ranks;
            // The running number n goes up in the first field, and braces evaluate left to right,
            // so the name and picture of an entry use the same new value. Across 20 modules of 5
            // lists of 10 it reaches 1000, while the pictures repeat through the modulo.
            for (int r = 0; r < 10; ++r)
                ranks.append(QJsonObject{{QStringLiteral("vod_id"), ++n}, {QStringLiteral("t_id"), 1},
                                         {QStringLiteral("name"), QStringLiteral("影片 %1").arg(n)},
                                         {QStringLiteral("vod_pic"), posters[n % posters.size()]}});
            // Module and list make the id: module 3, list 4 gives 34. The ids stay distinct
            // because the list index stays below 10.
            items.append(QJsonObject{{QStringLiteral("cate_id"), s * 10 + c}, {QStringLiteral("name"), QStringLiteral("榜单")},
                                     {QStringLiteral("pic"), posters[(n + 3) % posters.size()]},
                                     {QStringLiteral("list_vod"), ranks}});
        }
        sections.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("模块 %1").arg(s)}, {QStringLiteral("list"), items}});
    }
    return {{QStringLiteral("section"), sections}};
}

// Shared by rankPage(), which stops handing out entries here, and by the scroll's end test, which
// waits for this many rows.
constexpr int kRankEntries = 200;

// Pages count from 1. With six to a page, page 2 covers indexes 6 to 11, so ids 7 to 12; page 34
// holds just the last two entries, and a page after that comes back with an empty list.
QJsonObject rankPage(const QStringList& posters, int page, int pageSize) {
    QJsonArray list;
    for (int i = (page - 1) * pageSize; i < std::min(kRankEntries, page * pageSize); ++i)
        list.append(QJsonObject{{QStringLiteral("vod_id"), i + 1}, {QStringLiteral("t_id"), 2},
                                {QStringLiteral("title"), QStringLiteral("影片 %1").arg(i + 1)},
                                {QStringLiteral("pic"), posters[i % posters.size()]},
                                {QStringLiteral("vod_blurb"), QStringLiteral("一段不长不短的简介，占两行的位置。")},
                                {QStringLiteral("vod_actor"), QStringLiteral("主演甲,主演乙")},
                                {QStringLiteral("vod_score"), QStringLiteral("8.%1").arg(i % 10)}});
    return {{QStringLiteral("cate_id"), 101}, {QStringLiteral("name"), QStringLiteral("热播榜")}, {QStringLiteral("list"), list},
            {QStringLiteral("total"), QString::number(kRankEntries)}, {QStringLiteral("page"), page},
            {QStringLiteral("page_size"), pageSize}, {QStringLiteral("is_more"), false}};
}

QJsonObject categoryData(const QStringList& posters) {
    QJsonArray banners, sessions;
    for (int b = 0; b < 6; ++b)
        banners.append(QJsonObject{{QStringLiteral("type"), 1}, {QStringLiteral("title"), QStringLiteral("横幅 %1").arg(b)},
                                   {QStringLiteral("slide_pic"), posters[b % posters.size()]}});
    int n = 0;
    for (int s = 0; s < 30; ++s) {
        QJsonArray videos;
        // n is not reset between shelves, so the 30 shelves of 20 carry ids 0 to 599 without a
        // repeat.
        for (int v = 0; v < 20; ++v, ++n)
            videos.append(QJsonObject{{QStringLiteral("vod_id"), n}, {QStringLiteral("vod_name"), QStringLiteral("影片 %1").arg(n)},
                                      {QStringLiteral("vod_pic"), posters[n % posters.size()]},
                                      {QStringLiteral("vod_scroe"), QStringLiteral("8.%1").arg(n % 10)},
                                      {QStringLiteral("tags"), QJsonArray{QStringLiteral("剧情"), QStringLiteral("2024")}}});
        sessions.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("货架 %1").arg(s)}, {QStringLiteral("list"), videos}});
    }
    return {{QStringLiteral("banner"), banners}, {QStringLiteral("list"), sessions}};
}
} // namespace

// Prepares posters and canned answers, registers the controller for the chosen page, loads that
// page into a view, then scrolls it by timer while recording the time between frames. The
// statistics are printed at the bottom of the page, which also ends the event loop.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Tls::installExtraAuthorities();
    // Anything other than "category" or "rank" runs the discover board.
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("discover");
    const bool category = mode == "category";
    const bool rank = mode == "rank";
    // Has to outlive the event loop: the posters are read from here as they come into view, and
    // the directory is deleted with this object.
    QTemporaryDir dir;
    const QStringList posters = makePosters(dir.path(), 40);

    // The pages' texts go through the translator; the default locale needs no stored state.
    Registry::put(std::make_unique<LocalizationService>(nullptr));
    ApiResult answer;
    answer.code = 200;
    answer.data = category ? categoryData(posters) : discoverData(posters);
    if (rank) {
        auto controller = std::make_unique<RankController>(nullptr);
        // Builds each page on request, unlike the other two modes, which return one prepared
        // answer, so the ranking grows while it scrolls.
        controller->setRequest([posters](int page, int pageSize, int) -> QCoro::Task<ApiResult> {
            ApiResult r;
            r.code = 200;
            r.data = rankPage(posters, page, pageSize);
            co_return r;
        });
        RankController& c = Registry::put(std::move(controller));
        c.onInit();
        CrashGuard::spawn([&c]() -> QCoro::Task<> { co_await c.init(101); });
    } else if (category) {
        auto controller = std::make_unique<CategoryController>(nullptr);
        controller->setSelectedPid([] { return std::optional<int>(1); });
        controller->setRequest([answer](std::optional<int>) -> QCoro::Task<ApiResult> { co_return answer; });
        Registry::put(std::move(controller)).onInit();
    } else {
        auto controller = std::make_unique<DiscoverController>(nullptr);
        controller->setRequest([answer]() -> QCoro::Task<ApiResult> { co_return answer; });
        Registry::put(std::move(controller));
    }

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1400, 864);
    view.setSource(QUrl(rank       ? QStringLiteral("qrc:/qt/qml/Velmoro/pages/rank/RankPage.qml")
                        : category ? QStringLiteral("qrc:/qt/qml/Velmoro/pages/category/CategoryPage.qml")
                                   : QStringLiteral("qrc:/qt/qml/Velmoro/pages/discover/DiscoverPage.qml")));
    // A page that did not load ends the run with exit code 1 and its QML errors on stderr, before
    // anything is timed.
    if (view.status() != QQuickView::Ready) {
        for (const auto& e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.show();

    QVector<double> frames;
    QElapsedTimer clock;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        // The first swap after a reset has no earlier one to measure from, so it only starts the
        // clock. Later swaps record the gap in milliseconds, about 16.7 at a steady 60 Hz.
        if (clock.isValid()) frames << clock.nsecsElapsed() / 1e6;
        clock.restart();
    });

    QQuickItem* flick = nullptr;
    // The wait gives the page time to load and lay out, since content heights are not known
    // before. The ranking's grid is found by object name; on the other pages the first flickable
    // with content taller than the view is taken.
    QTimer::singleShot(1500, [&] {
        for (QQuickItem* item : view.rootObject()->findChildren<QQuickItem*>())
            if (item->inherits("QQuickFlickable")
                && (rank ? item->objectName() == QLatin1String("rankGrid")
                         : item->property("contentHeight").toDouble() > view.height())) {
                flick = item;
                break;
            }
        // Drops the start-up frames, and invalidating the clock keeps the gap across this point
        // out of the figures.
        frames.clear();
        clock.invalidate();
    });
    // Scroll 12 logical pixels every 16 ms until the end.
    QTimer step;
    // That is 750 pixels a second. A page of 15000 pixels in a view 864 high has 14136 to travel,
    // which takes 1178 steps or roughly 19 seconds.
    step.setInterval(16);
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (!flick) return;
        // Worked out anew on each tick, because the content grows as ranking pages arrive.
        const double maxY = flick->property("contentHeight").toDouble() - flick->height();
        const double y = flick->property("contentY").toDouble() + 12;
        // Clamped so the last step does not overshoot: with maxY 1000, a y of 1005 sets 1000.
        flick->setProperty("contentY", std::min(y, maxY));
        // A ranking ends only once every entry has come in.
        if (y >= maxY && (!rank || RankController::to().itemsModel()->rowCount() >= kRankEntries)) {
            step.stop();
            // The percentiles index into sorted times, and last() is the worst frame only after
            // this.
            std::sort(frames.begin(), frames.end());
            // The position is cut to a whole index: for 500 frames p95 gives int(0.95 * 499) =
            // 474. Scaling by size minus one keeps p = 1 inside the list, and an empty list yields
            // 0.
            auto pct = [&](double p) { return frames.isEmpty() ? 0.0 : frames[int(p * (frames.size() - 1))]; };
            std::printf("%s: %lld frames, median %.1f ms, p95 %.1f ms, p99 %.1f ms, worst %.1f ms, content %.0f px\n",
                        rank ? "rank (200 entries)" : category ? "category (30 shelves)" : "discover (20 modules)",
                        static_cast<long long>(frames.size()),
                        pct(0.5), pct(0.95), pct(0.99), frames.isEmpty() ? 0.0 : frames.last(),
                        flick->property("contentHeight").toDouble());
            app.quit();
        }
    });
    // Starts 100 ms after the flickable is picked and the frame times are cleared, so the figures
    // cover the scroll.
    QTimer::singleShot(1600, [&] { step.start(); });
    const int rc = app.exec();
    // Destroys the controllers while the application object still exists.
    Registry::clear();
    return rc;
}
