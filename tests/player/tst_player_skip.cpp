// Openings and endings on the long-video controller over the fake engine: the jumps the player
// makes by itself, the viewer's own marks and the prompts above the seek bar.
#include "fake_player.h"
#include "history_fixture.h"
#include "pages/video_player/video_player_controller.h"
#include "support/held_answers.h"
#include "support/test_support.h"

#include <QJsonArray>

using namespace velmoro;

namespace {
constexpr qint64 kLength = 1400 * 1000;
} // namespace

class TestPlayerSkip : public QObject {
    Q_OBJECT
    std::unique_ptr<VideoPlayerController> m_c;
    test::FakePlayer* m_player = nullptr;
    QStringList m_toasts;
    bool m_autoSkip = true;
    bool m_autoPlayNext = true;
    // What the episode details carry.
    int m_timeSource = 1;
    qint64 m_startAt = 90, m_endAt = 1300;
    bool m_customAllowed = true;
    QString m_typeId = QStringLiteral("2");
    // The viewer's marks by video, and what was asked of the service.
    QHash<QString, SkipTag> m_marks;
    QStringList m_markCalls;
    QList<QPair<QString, VideoPlayUrlDetail>> m_synced;
    // Holds the writes of the viewer's marks when set; the store has them at once.
    std::unique_ptr<test::Gate> m_writes;

    VideoPlayerController& make() {
        m_c = std::make_unique<VideoPlayerController>([this] {
            auto p = std::make_unique<test::FakePlayer>();
            p->nextDuration = kLength;
            m_player = p.get();
            return p;
        });
        PlayerCoreController::Environment env;
        env.toast = [this](const QString& key) { m_toasts << key; };
        env.autoPlayNext = [this] { return m_autoPlayNext; };
        env.remoteHistory = []() -> QCoro::Task<QList<History>> { co_return QList<History>(); };
        env.episodeHistory = [](const QString&, qint64) { return std::optional<VideoHistory>(); };
        env.saveHistory = [](qint64, qint64, VodInfo, QString, qint64, QString) -> QCoro::Task<> { co_return; };
        env.pushEvent = [](const QString&, const QJsonObject&) {};
        env.pipMode = [] { return false; };
        m_c->setEnvironment(env);
        PlayerSkip::Environment skip;
        skip.autoSkip = [this] { return m_autoSkip; };
        skip.customMarks = [this](const QString& vodId) { return m_marks.value(vodId); };
        skip.setCustomOpening = [this](QString vodId, qint64 s) -> QCoro::Task<> {
            m_markCalls << QStringLiteral("opening %1 %2").arg(vodId).arg(s);
            m_marks[vodId].opening = s;
            if (m_writes) co_await m_writes->pass();
        };
        skip.setCustomEnding = [this](QString vodId, qint64 s) -> QCoro::Task<> {
            m_markCalls << QStringLiteral("ending %1 %2").arg(vodId).arg(s);
            m_marks[vodId].ending = s;
            if (m_writes) co_await m_writes->pass();
        };
        skip.removeCustomMarks = [this](QString vodId) -> QCoro::Task<> {
            m_markCalls << QStringLiteral("reset %1").arg(vodId);
            m_marks.remove(vodId);
            co_return;
        };
        m_c->skip()->setEnvironment(skip);
        VideoPlayerController::Requests r;
        r.vodInfo = [this](QString id) {
            return test::answered(200, QJsonObject{{"vodInfo", QJsonObject{{"vod_id", id}, {"t_id", m_typeId}}}});
        };
        r.comments = [](QString) { return test::answered(200, QJsonObject{{"list", QJsonArray{}}, {"total", 0}}); };
        r.playList = [](QString) {
            QJsonArray urls;
            for (int i = 1; i <= 4; ++i)
                urls << QJsonObject{{"name", QStringLiteral("第%1集").arg(i)}, {"vurl_id", 10 + i}, {"url", QStringLiteral("https://m/%1").arg(i)}};
            return test::answered(200, QJsonObject{{"urls", urls}});
        };
        r.detail = [this](QString, qint64) {
            return test::answered(200, QJsonObject{{"time_source", m_timeSource}, {"start_at", m_startAt}, {"end_at", m_endAt},
                                                   {"show_start_end_button", m_customAllowed}});
        };
        r.resources = [](qint64) { return test::answered(500); };
        r.syncCustomMarks = [this](QString vodId, VideoPlayUrlDetail detail) -> QCoro::Task<> {
            m_synced.append({vodId, detail});
            co_return;
        };
        m_c->setRequests(r);
        m_c->player();
        return *m_c;
    }

    void open(const QString& id) {
        test::await(m_c->init(QVariantMap{{"id", id}, {"entrance", "test"}}));
        QTRY_VERIFY(!m_player->opens.isEmpty());
        QTRY_VERIFY(m_c->currentPlayUrl() && m_c->currentPlayUrl()->detail);
        QTRY_VERIFY(m_player->playing()); // the engine's length, then playing
    }

    // The seek bar dragged (and let go) during the episode.
    void drag() {
        m_c->view()->setIsDragging(true);
        m_c->skip()->offerCustomMarks();
        m_c->view()->setIsDragging(false);
    }

private slots:
    void init() {
        m_toasts.clear();
        m_marks.clear();
        m_markCalls.clear();
        m_synced.clear();
        m_autoSkip = m_autoPlayNext = true;
        m_timeSource = 1;
        m_startAt = 90;
        m_endAt = 1300;
        m_customAllowed = true;
        m_typeId = QStringLiteral("2");
        m_writes.reset();
    }
    void cleanup() { m_c.reset(); }

    // Service marks 90 s and 1300 s, auto-skip on: the opening is jumped, and at the ending the
    // episode runs to its end and the next one starts.
    void serviceMarksAreSkippedByThemselves() {
        make();
        open(QStringLiteral("v1"));
        QCOMPARE(m_c->currentPlayOpening(), qint64(90));
        m_player->reportPosition(1000);
        QCOMPARE(m_player->seeks.value(m_player->seeks.size() - 1), qint64(90000));
        m_player->reportPosition(600000);
        const int seeks = m_player->seeks.size();
        m_player->reportPosition(1300000);
        QCOMPARE(m_player->seeks.size(), seeks + 1);
        QCOMPARE(m_player->seeks.last(), kLength);
        QTRY_COMPARE(m_c->currentPlayUrlId(), qint64(12));
        QTRY_VERIFY(m_c->currentPlayUrl()->detail);
        m_player->reportPosition(2000); // and the next episode's opening too
        QCOMPARE(m_player->seeks.last(), qint64(90000));
        QTRY_VERIFY(!m_c->skip()->openingPromptShown()); // once the seek landed
    }

    // With auto-skip off the prompts offer the jumps instead, exactly over their ranges.
    void serviceMarksArePromptedWithAutoSkipOff() {
        m_autoSkip = false;
        make();
        open(QStringLiteral("v1"));
        PlayerSkip& s = *m_c->skip();
        const struct { qint64 at; bool opening; bool next; } rows[] = {
            {0, true, false}, {89990, true, false}, {90000, false, false}, {1299999, false, false},
            {1300000, false, true}, {kLength - 1, false, true},
        };
        for (const auto& row : rows) {
            m_player->reportPosition(row.at);
            QVERIFY2(s.openingPromptShown() == row.opening, qPrintable(QString::number(row.at)));
            QVERIFY2(s.nextPromptShown() == row.next, qPrintable(QString::number(row.at)));
        }
        QVERIFY(m_player->seeks.isEmpty());
        m_player->reportPosition(30000);
        s.skipOpening();
        QCOMPARE(m_player->seeks, QList<qint64>{90000});
        // The last episode offers no next one.
        m_c->switchEpisodeAt(3);
        QTRY_COMPARE(m_c->currentPlayUrlId(), qint64(14));
        QTRY_VERIFY(m_c->currentPlayUrl()->detail);
        m_player->reportPosition(1350000);
        QVERIFY(!s.nextPromptShown());
    }

    // The viewer's ending, set during episode 3, leaves episode 3 alone and ends episode 4 at it.
    void customEndingAppliesFromTheNextEpisode() {
        m_timeSource = 0;
        make();
        open(QStringLiteral("v2"));
        m_c->switchEpisodeAt(2);
        QTRY_COMPARE(m_c->currentPlayUrlId(), qint64(13));
        QTRY_VERIFY(m_c->currentPlayUrl()->detail);
        m_player->reportPosition(1250000);
        drag();
        QVERIFY(m_c->skip()->customEndingPromptShown());
        QCOMPARE(m_c->skip()->customEndingText(), QStringLiteral("点击设置 20:50 跳过全集片尾"));
        m_c->skip()->setCustomEndingHere();
        QTRY_COMPARE(m_markCalls, QStringList{QStringLiteral("ending v2 1250")});
        QCOMPARE(m_toasts.last(), QStringLiteral("此影片所有分集都会从设置的时间开始播放下一集"));
        QVERIFY(m_c->isSettingCustomSkipTag());
        const int seeks = m_player->seeks.size();
        m_player->reportPosition(1260000);
        QCOMPARE(m_player->seeks.size(), seeks); // not in the episode it was set in

        m_c->switchEpisodeAt(3);
        QTRY_COMPARE(m_c->currentPlayUrlId(), qint64(14));
        QTRY_VERIFY(m_c->currentPlayUrl()->detail);
        QVERIFY(!m_c->isSettingCustomSkipTag());
        m_player->reportPosition(1249000);
        QCOMPARE(m_player->seeks.size(), seeks);
        m_player->reportPosition(1250000);
        QCOMPARE(m_player->seeks.last(), kLength);
    }

    // A custom opening of 95 s: starting (or resuming) before it jumps to it.
    void customOpeningIsJumpedTo() {
        m_timeSource = 0;
        m_marks[QStringLiteral("v3")] = SkipTag{95, 0};
        make();
        open(QStringLiteral("v3"));
        m_player->reportPosition(30000);
        QCOMPARE(m_player->seeks.last(), qint64(95000));
        // The service's own marks win over the viewer's.
        m_timeSource = 1;
        m_c->switchEpisodeAt(1);
        QTRY_COMPARE(m_c->currentPlayUrlId(), qint64(12));
        QTRY_VERIFY(m_c->currentPlayUrl()->detail);
        m_player->reportPosition(1000);
        QCOMPARE(m_player->seeks.last(), qint64(90000));
    }

    // Which custom prompts the first drag of an episode offers.
    void customPromptsQualify_data() {
        QTest::addColumn<int>("timeSource");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<bool>("reset");
        QTest::newRow("no marks yet") << 0 << true << "2" << false << true << false;
        QTest::newRow("marks set before") << 0 << true << "2" << true << false << true;
        QTest::newRow("a film") << 0 << true << "1" << false << false << false;
        QTest::newRow("not allowed by the detail") << 0 << false << "2" << false << false << false;
        QTest::newRow("the service's marks") << 1 << true << "2" << false << false << false;
    }
    void customPromptsQualify() {
        QFETCH(int, timeSource);
        QFETCH(bool, allowed);
        QFETCH(QString, typeId);
        QFETCH(bool, marks);
        QFETCH(bool, custom);
        QFETCH(bool, reset);
        m_timeSource = timeSource;
        m_customAllowed = allowed;
        m_typeId = typeId;
        if (marks) m_marks[QStringLiteral("v4")] = SkipTag{0, 1200};
        m_autoSkip = false;
        make();
        open(QStringLiteral("v4"));
        PlayerSkip& s = *m_c->skip();
        m_player->reportPosition(10000);
        QVERIFY(!s.customOpeningPromptShown()); // not before a drag
        drag();
        QCOMPARE(s.customOpeningPromptShown(), custom);
        if (custom) QCOMPARE(s.customOpeningText(), QStringLiteral("点击设置 00:10 跳过全集片头"));
        m_player->reportPosition(1200000);
        QCOMPARE(s.customEndingPromptShown(), custom);
        QCOMPARE(s.resetPromptShown(), reset);
        if (reset) {
            s.resetCustomMarks();
            QTRY_COMPARE(m_markCalls, QStringList{QStringLiteral("reset v4")});
            QCOMPARE(m_toasts.last(), QStringLiteral("已为您重置全集片头与片尾时间"));
        }
    }

    // Set just now: the marks count as absent for the prompts made afterwards in the episode's
    // next seek bar, and the episode itself is not skipped by them.
    void markJustSetCountsAsAbsent() {
        m_timeSource = 0;
        make();
        open(QStringLiteral("v5"));
        m_player->reportPosition(400);
        drag();
        // Under a second there is no opening to keep: nothing is sent (0 would clear the ending).
        test::await(m_c->skip()->customSkipOpeningSetting(400));
        QVERIFY(m_markCalls.isEmpty());
        m_player->reportPosition(100000);
        m_c->skip()->setCustomOpeningHere();
        QTRY_COMPARE(m_markCalls, QStringList{QStringLiteral("opening v5 100")});
        QCOMPARE(m_toasts.last(), QStringLiteral("此影片所有分集都会从设置的时间开始播放"));
        const int seeks = m_player->seeks.size();
        m_player->reportPosition(50000);
        QCOMPARE(m_player->seeks.size(), seeks);
    }

    // The store shows a mark the moment it is set, while its write is still on its way: a
    // position in the new mark's range meanwhile jumps nowhere in the episode it was set on.
    void markBeingWrittenIsNotSkippedTo_data() {
        QTest::addColumn<bool>("ending");
        QTest::addColumn<qint64>("setAt");
        QTest::addColumn<qint64>("then");
        QTest::newRow("ending, playing on past it") << true << qint64(1250000) << qint64(1260000);
        QTest::newRow("opening, back before it") << false << qint64(100000) << qint64(50000);
    }
    void markBeingWrittenIsNotSkippedTo() {
        QFETCH(bool, ending);
        QFETCH(qint64, setAt);
        QFETCH(qint64, then);
        m_timeSource = 0;
        m_writes = std::make_unique<test::Gate>();
        make();
        open(QStringLiteral("v6"));
        m_player->reportPosition(setAt);
        const int seeks = m_player->seeks.size();
        ending ? m_c->skip()->setCustomEndingHere() : m_c->skip()->setCustomOpeningHere();
        QTRY_COMPARE(m_writes->waiting(), 1);
        m_player->reportPosition(then);
        QCOMPARE(m_player->seeks.size(), seeks);
        QVERIFY(m_c->isSettingCustomSkipTag());
        m_writes->release();
        QTRY_VERIFY(!m_toasts.isEmpty()); // written
        m_player->reportPosition(then + 1000);
        QCOMPARE(m_player->seeks.size(), seeks);
    }

    // A detail with the viewer's marks on the service hands them over before it is shown.
    void detailWithTheViewersMarksIsSynchronised() {
        m_timeSource = 2;
        m_startAt = 0;
        m_endAt = 0;
        make();
        open(QStringLiteral("v6"));
        QVERIFY(!m_synced.isEmpty());
        QCOMPARE(m_synced.first().first, QStringLiteral("v6"));
        QCOMPARE(m_synced.first().second.timeSource, std::optional<qint64>(2));
        QCOMPARE(m_c->currentPlayOpening(), qint64(0)); // not the service's own marks
    }

    void promptTimes_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("hours");
        QTest::newRow("zero") << qint64(0) << "00:00" << "00:00";
        QTest::newRow("fraction dropped") << qint64(65999) << "01:05" << "01:05";
        QTest::newRow("under an hour") << qint64(3599000) << "59:59" << "59:59";
        QTest::newRow("an hour") << qint64(3600000) << "60:00" << "01:00:00";
        QTest::newRow("past an hour") << qint64(4530000) << "75:30" << "01:15:30";
    }
    void promptTimes() {
        QFETCH(qint64, ms);
        QFETCH(QString, minutes);
        QFETCH(QString, hours);
        QCOMPARE(PlayerSkip::minutesSeconds(ms), minutes);
        QCOMPARE(PlayerSkip::hoursMinutesSeconds(ms), hours);
    }
};

VELMORO_TEST_MAIN(TestPlayerSkip)
#include "tst_player_skip.moc"
