// The long-video controller against the fake engine and a scripted service: episode choice,
// resume, progress saving, completion, resolutions and rates.
#include "common/services/history_service.h"
#include "common/services/storage_service.h"
#include "common/stores/history_store.h"
#include "fake_player.h"
#include "history_fixture.h"
#include "pages/side_bar/side_bar_controller.h"
#include "pages/video_player/video_player_controller.h"
#include "platform/platform.h"
#include "platform/screen_awake.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QQuickWindow>

using namespace velmoro;

namespace {

// Episode n has id 10 + n, so 第3集 is 13. Its own address has a form no resource address has, so a
// test can tell from an opened address which of the two was used.
QJsonObject episode(int n) {
    return {{"name", QStringLiteral("第%1集").arg(n)}, {"vurl_id", 10 + n}, {"sort", n},
            {"url", QStringLiteral("https://m/%1/own").arg(n)}};
}
QString resourceUrl(int vurlId, int resId) { return QStringLiteral("https://m/%1/r%2").arg(vurlId).arg(resId); }
} // namespace

class TestPlayerCore : public QObject {
    Q_OBJECT
    std::unique_ptr<VideoPlayerController> m_c;
    // Borrowed from the controller and replaced whenever make() runs; it dangles once m_c is
    // reset.
    test::FakePlayer* m_player = nullptr;
    QStringList m_toasts;
    QList<qint64> m_saved; // remote "nowtime" of each save, in order
    // These switches are read by the scripted lambdas when a request arrives, so a test may set
    // them after make(). m_deferSeeks is the exception: it is copied when the engine is made.
    bool m_autoPlayNext = true;
    int m_episodes = 3;
    bool m_preview = false;
    bool m_withResources = true;
    int m_detailDelayMs = 0;
    int m_infoDelayMs = 0;
    int m_playListDelayMs = 0;
    bool m_deferSeeks = false;
    QList<History> m_remoteHistory;
    QList<QPair<QString, QJsonObject>> m_events;

    // Builds a controller with a fake engine, a scripted environment and scripted requests.
    // Calling it again replaces the controller, which is how a test applies a setting read at
    // creation or picks up a newly installed window.
    VideoPlayerController& make() {
        m_c = std::make_unique<VideoPlayerController>([this] {
            auto p = std::make_unique<test::FakePlayer>();
            // 1000 s, in milliseconds. The fake reports it one turn after the load, so a resume
            // has to wait for the length as with the real engine.
            p->nextDuration = 1000 * 1000;
            p->deferSeeks = m_deferSeeks;
            m_player = p.get();
            return p;
        });
        PlayerCoreController::Environment env;
        env.toast = [this](const QString& key) { m_toasts << key; };
        env.autoPlayNext = [this] { return m_autoPlayNext; };
        // Returns a copy, so a later change of the member does not reach a list already handed
        // out.
        env.remoteHistory = [this]() -> QCoro::Task<QList<History>> { co_return QList<History>(m_remoteHistory); };
        env.pushEvent = [this](const QString& event, const QJsonObject& properties) { m_events.append({event, properties}); };
        env.pipMode = [] { return false; };
        m_c->setEnvironment(env);
        VideoPlayerController::Requests r;
        r.vodInfo = [this](QString id) -> QCoro::Task<ApiResult> {
            QJsonObject vod;
            vod.insert(QStringLiteral("vod_id"), id);
            vod.insert(QStringLiteral("vod_name"), QStringLiteral("name ") + id);
            if (m_preview) vod.insert(QStringLiteral("pre_video"), QStringLiteral("https://m/preview"));
            QJsonObject answer;
            answer.insert(QStringLiteral("vodInfo"), vod);
            // A lambda coroutine reaches its captures through the lambda object, not through its
            // own frame. The answer is therefore complete before the wait, and after it just
            // locals and parameters are used; the two delayed requests below keep to the same
            // rule.
            if (m_infoDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(m_infoDelayMs));
            co_return co_await test::answered(200, answer);
        };
        r.comments = [](QString) { return test::answered(200, QJsonObject{{"list", QJsonArray{}}, {"total", 0}}); };
        r.playList = [this](QString) -> QCoro::Task<ApiResult> {
            QJsonArray urls;
            for (int i = 1; i <= m_episodes; ++i) urls << episode(i);
            QJsonObject answer;
            answer.insert(QStringLiteral("urls"), urls);
            if (m_playListDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(m_playListDelayMs));
            co_return co_await test::answered(200, answer);
        };
        // The opening mark names the episode asked for: 90 s plus its id.
        r.detail = [this](QString, qint64 vurlId) -> QCoro::Task<ApiResult> {
            if (m_detailDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(m_detailDelayMs));
            const QJsonObject marks{{"show_start_end_button", false}, {"time_source", 1}, {"start_at", 90 + vurlId}, {"end_at", 900}};
            co_return co_await test::answered(200, marks);
        };
        r.resources = [this](qint64 vurlId) {
            // A refused resource list leaves the episode with its own address from the play list.
            if (!m_withResources) return test::answered(500);
            QJsonArray list;
            // The order matters: the last entry, 1080P, is the one the controller starts with.
            for (int id : {1, 2})
                list << QJsonObject{{"id", id}, {"name", id == 1 ? "480P" : "1080P"}, {"url", resourceUrl(int(vurlId), id)}};
            return test::answered(200, list);
        };
        m_c->setRequests(r);
        m_c->player(); // the engine is made on first use
        return *m_c;
    }

    // Goes the whole way from init() to a playing medium. When it returns, the length is known and
    // a resume seek, if there is one, has been asked for, so tests can check seeks right away.
    void open(const QString& id, QVariantMap extra = {}) {
        extra.insert("id", id);
        extra.insert("entrance", "test");
        test::await(m_c->init(extra));
        QTRY_VERIFY(!m_player->opens.isEmpty());
        QTRY_VERIFY(m_player->playing()); // its length came first: resumed by now
    }

    // Saves through the real service, which also calls the scripted remote add; the list is
    // cleared so that m_saved holds just what the test itself causes. Call it before open(), as
    // the position is looked up when the episode starts.
    void seed(const QString& vodId, qint64 vurlId, qint64 position) {
        VodInfo vod;
        vod.vodId = vodId;
        test::await(HistoryService::to().addOrUpdateHistory(1000, position, vod, "u", vurlId, "x"));
        m_saved.clear();
    }

    // Gives nullopt both for a missing record and for a record without a position.
    std::optional<qint64> localPosition(const QString& vodId, qint64 vurlId) {
        const auto h = HistoryService::to().getEpisodeHistory(vodId, vurlId);
        return h ? h->playPosition : std::nullopt;
    }

private slots:
    void initTestCase() {
        // Registered once and kept for all tests; init() therefore clears the history store before
        // each of them.
        test::putHistory([this](const QJsonObject& e) { m_saved << e.value("nowtime").toInteger(); });
    }

    void init() {
        test::await(HistoryStore::to().clear());
        m_toasts.clear();
        m_saved.clear();
        m_autoPlayNext = true;
        m_episodes = 3;
        m_preview = false;
        m_withResources = true;
        m_detailDelayMs = 0;
        m_infoDelayMs = 0;
        m_playListDelayMs = 0;
        m_deferSeeks = false;
        m_remoteHistory.clear();
        m_events.clear();
        // Comes last because the new engine copies m_deferSeeks when it is made. The controller of
        // the previous test lives until this call replaces it.
        make();
    }

    // One open per video: the remote history is asked before anything plays.
    void startsWithTheHistoryEpisodeThenTheRemoteOne_data() {
        QTest::addColumn<QString>("historyEpisode");
        QTest::addColumn<QString>("remoteEpisode");
        QTest::addColumn<int>("current");
        // Ids are 10 plus the episode number, so 11, 12 and 13 stand for the first, second and
        // third episode.
        QTest::newRow("no history: first episode") << QString() << QString() << 11;
        QTest::newRow("history names the third") << "第3集" << QString() << 13;
        QTest::newRow("unknown name: first") << "第9集" << QString() << 11;
        QTest::newRow("remote history moves on") << "第3集" << "第2集" << 12;
        QTest::newRow("remote names the same episode") << "第3集" << "第3集" << 13;
    }
    void startsWithTheHistoryEpisodeThenTheRemoteOne() {
        QFETCH(QString, historyEpisode);
        QFETCH(QString, remoteEpisode);
        QFETCH(int, current);
        // The record of another video comes first in the list, so taking the first entry without
        // comparing the video id would fail.
        if (!remoteEpisode.isEmpty()) {
            History other;
            other.vodId = "other";
            other.episode = "第1集";
            History mine;
            mine.vodId = "v1";
            mine.episode = remoteEpisode;
            m_remoteHistory = {other, mine};
        }
        QVariantMap extra;
        if (!historyEpisode.isEmpty()) {
            History h;
            h.vodId = "v1";
            h.episode = historyEpisode;
            extra.insert("history", QVariant::fromValue(h));
        }
        open("v1", extra);
        // Leaves time for a second open, which the count below would show if the remote answer
        // arrived after playing had begun.
        QTest::qWait(20);
        QCOMPARE(m_c->currentPlayUrlId(), qint64(current));
        QCOMPARE(m_player->opens.size(), 1);
        QCOMPARE(m_player->opens.first().url, resourceUrl(current, 2));
        QVERIFY(!m_c->loading());
    }

    // The viewing event names the channel chosen in the side bar.
    void viewingEventNamesTheSideBarChannel_data() {
        QTest::addColumn<int>("selected"); // row of the side bar; -1: none
        QTest::addColumn<QString>("channel");
        // Rows count from 0, so row 1 is the second channel.
        QTest::newRow("a channel") << 1 << QStringLiteral("电视剧");
        QTest::newRow("none") << -1 << QString();
    }
    void viewingEventNamesTheSideBarChannel() {
        QFETCH(int, selected);
        auto& bar = Registry::put(std::make_unique<SideBarController>(nullptr));
        bar.setChannels(Channel::listFromJson(
            {QJsonObject{{"pid", 1}, {"name", "电影"}}, QJsonObject{{"pid", 2}, {"name", "电视剧"}}}));
        bar.onSelectChannelAt(selected);
        open("v1");
        // Leaving the page is what completes the event, so it has to come before the events are
        // counted.
        test::await(m_c->onLeave());
        // Removed before the first check: a failed check returns from the test at once and would
        // leave this side bar registered for the tests that follow.
        Registry::remove<SideBarController>();
        QList<QJsonObject> viewing;
        for (const auto& [event, properties] : m_events)
            if (event == QLatin1String("ViewMovieSvr")) viewing << properties;
        QCOMPARE(viewing.size(), 1);
        QTEST(viewing.first().value("channel").toString(), "channel");
    }

    void previewComesFirstAndIsNeverSaved() {
        m_preview = true;
        open("v1");
        const auto list = m_c->playList();
        // The three episodes and the preview in front of them. The preview has id 0, the same
        // value that stands for no current episode after a reset.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.first().vurlId, qint64(0));
        QCOMPARE(list.first().name, QString("预览"));
        // Although the preview is row 0, playing begins with row 1; the preview is reached only by
        // stepping back or choosing it.
        QCOMPARE(m_player->opens.first().url, resourceUrl(11, 2)); // the first real episode
        m_c->playPrevious();
        QTRY_COMPARE(m_player->opens.last().url, QString("https://m/preview"));
        QCOMPARE(m_toasts.last(), QString("播放上一集"));
        QCOMPARE(m_c->currentPlayUrlId(), qint64(0));
        // A large step forward and then a jump back: on a normal episode each would be saved, as
        // savesEveryFiveSecondsAndAfterABackwardJump shows.
        m_player->reportPosition(200000);
        m_player->reportPosition(100000);
        QTest::qWait(20);
        QVERIFY(m_saved.isEmpty());
        m_c->playPrevious();
        QCOMPARE(m_toasts.last(), QString("没有上一集"));
    }

    void resume_data() {
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<qint64>("expectedSeekMs"); // -1: no seek
        // Playing resumes 5 s before the saved position but not before the start: 3 - 5 becomes 0,
        // and the seek is still made.
        QTest::newRow("3 s starts at 0") << qint64(3) << qint64(0);
        QTest::newRow("125 s resumes at 120 s") << qint64(125) << qint64(120000);
        // The medium is 1000 s long, so a position at or past its length cannot be resumed and
        // playing starts without a seek.
        QTest::newRow("at the end: ignored") << qint64(1000) << qint64(-1);
        QTest::newRow("beyond the end: ignored") << qint64(4000) << qint64(-1);
    }
    void resume() {
        QFETCH(qint64, saved);
        QFETCH(qint64, expectedSeekMs);
        seed("v1", 11, saved);
        open("v1"); // 1000 s long
        if (expectedSeekMs < 0) {
            QVERIFY(m_player->seeks.isEmpty());
        } else {
            QCOMPARE(m_player->seeks, QList<qint64>{expectedSeekMs});
            // Saving counts from the place resumed at, 120 for a saved 125, so the next save is
            // due at 125.
            QCOMPARE(m_c->lastSavedSecond(), expectedSeekMs / 1000);
        }
    }

    void savesEveryFiveSecondsAndAfterABackwardJump() {
        open("v1");
        m_player->reportPosition(300000);
        QTRY_COMPARE(m_saved, QList<qint64>{300});
        // Any step back is saved at once, however short the time since the last save; the count
        // then goes on from 100.
        m_player->reportPosition(100000); // back
        QTRY_COMPARE(m_saved, (QList<qint64>{300, 100}));
        // 101 to 104 are less than 5 s after the saved 100, and 105 is the first that is due.
        for (qint64 s = 101; s <= 104; ++s) m_player->reportPosition(s * 1000);
        QTest::qWait(20);
        QCOMPARE(m_saved.size(), 2);
        m_player->reportPosition(105000);
        QTRY_COMPARE(m_saved, (QList<qint64>{300, 100, 105}));
        QCOMPARE(localPosition("v1", 11), qint64(105));
    }

    void noSaveWhileDragging() {
        open("v1");
        m_c->view()->setIsDragging(true);
        m_player->reportPosition(300000);
        // The length of the medium. Outside a drag this position would complete the episode and
        // stop the player, which the count of stops rules out.
        m_player->reportPosition(1000000); // even the end is ignored
        // Long enough for a save or a completion queued on the event loop to show itself.
        QTest::qWait(150);
        QVERIFY(m_saved.isEmpty());
        QCOMPARE(m_player->stops, 0);
    }

    // Switching starts the next episode's configuration while the old medium still plays: its
    // positions must not be written to the new episode.
    void oldMediumPositionsDoNotBecomeTheNewEpisodesProgress() {
        // Gives episode 12 a position of its own, so that a wrong write of the old medium's 40
        // would replace the 400.
        seed("v1", 12, 400);
        open("v1");
        m_player->reportPosition(30000);
        QTRY_COMPARE(localPosition("v1", 11), qint64(30));
        // Keeps the switch in its configuration for 50 ms. The current id changes at once but the
        // medium does not, and the next position falls into this gap.
        m_detailDelayMs = 50;
        m_c->switchEpisodeAt(1);
        QCOMPARE(m_c->currentPlayUrlId(), qint64(12));
        m_player->reportPosition(40000); // the old medium plays on while the new one is configured
        QTRY_COMPARE(m_player->opens.size(), 2);
        QCOMPARE(localPosition("v1", 11), qint64(40));
        // 5 s before the saved 400: the resume position comes from the episode's own record.
        QCOMPARE(m_player->seeks.last(), qint64(395000));
        QCOMPARE(localPosition("v1", 12), qint64(400));
    }

    // Opening a recommendation: the old episode plays on while the new video loads, and what it
    // saves meanwhile belongs to the old video; the new one gets its own record once it plays.
    void recommendationMidEpisodeLeavesACorrectRecordForBoth() {
        open("v1");
        m_player->reportPosition(30000);
        QTRY_COMPARE(localPosition("v1", 11), qint64(30));
        // The information answers at once and the list 100 ms later, so for a while the controller
        // shows v2 while the engine still plays v1.
        m_playListDelayMs = 100; // the new video's information is in before its list
        // Started but not awaited, since the checks that follow belong to the middle of the load.
        auto loading = m_c->init(QVariantMap{{"id", "v2"}, {"entrance", "猜你喜欢"}});
        QTRY_VERIFY(m_c->hasVideoInfo() && m_c->videoInfo()->vodInfo->vodId == QString("v2"));
        m_player->reportPosition(40000); // still the old medium
        QTRY_COMPARE(localPosition("v1", 11), qint64(40));
        // Both videos have an episode with id 11, so the episode id alone would not tell them
        // apart; the record has to be found by video and episode.
        QCOMPARE(localPosition("v2", 11), std::nullopt);
        // Set up before the load is finished, or the length signals of the new medium could be
        // missed. The fake reports 0 first when it drops the old medium, hence the check of the
        // last value and not of the count.
        QSignalSpy lengths(m_player, &Player::durationChanged);
        test::await(std::move(loading));
        QTRY_COMPARE(m_player->opens.size(), 2);
        // The new medium's length comes after its open: positions count from then.
        QTRY_VERIFY(!lengths.isEmpty() && lengths.last().at(0).toLongLong() > 0);
        m_player->reportPosition(50000);
        QTRY_COMPARE(localPosition("v2", 11), qint64(50));
        QCOMPARE(localPosition("v1", 11), qint64(40));
        const auto record = HistoryService::to().getEpisodeHistory("v2", 11);
        QVERIFY(record);
        // The record carries the information of the new video, not that of the one playing when
        // its load began.
        QCOMPARE(record->vodInfo->vodName, std::optional<QString>("name v2"));
    }

    // The resume seek may take a while on a network medium: the start positions reported
    // before it lands are not progress, locally or remotely.
    void resumeGuardHoldsUntilTheSeekLands() {
        m_deferSeeks = true;
        // init() has already made an engine that lands its seeks by itself; a second one is needed
        // for m_deferSeeks to count.
        make();
        seed("v1", 11, 125);
        open("v1");
        QCOMPARE(m_player->seeks, QList<qint64>{120000});
        // The steps a medium reports from its start while the seek is under way. Taken as
        // progress, 0 would look like a jump back from 120 and overwrite the saved 125.
        for (qint64 ms : {0, 400, 900, 1500}) m_player->reportPosition(ms);
        QTest::qWait(20);
        QVERIFY2(m_saved.isEmpty(), qPrintable(QString::number(m_saved.value(0))));
        QCOMPARE(localPosition("v1", 11), qint64(125));
        m_player->reportPosition(120000); // landed
        // 126 is 6 s after the resumed 120 and is saved; the landing at 120 itself is no step and
        // sends nothing.
        m_player->reportPosition(126000);
        QTRY_COMPARE(m_saved, QList<qint64>{126});
        QCOMPARE(localPosition("v1", 11), qint64(126));
    }

    // A seek of the viewer's own also ends the wait for the resume seek.
    void viewersSeekEndsTheResumeGuard() {
        m_deferSeeks = true;
        make();
        seed("v1", 11, 125);
        open("v1");
        // The fake only records this seek, so the position has to be reported. If the controller
        // still waited for 120 s, the 30 s that follow would be ignored.
        m_c->seekTo(30000);
        m_player->reportPosition(30000);
        m_player->reportPosition(36000);
        QTRY_COMPARE(m_saved, (QList<qint64>{30, 36})); // back from the saved 120, then every 5 s
    }

    // A video with only a preview clip plays it, whichever of its loads answers first.
    void previewOnlyVideoPlays_data() {
        QTest::addColumn<int>("infoDelayMs");
        QTest::addColumn<int>("listDelayMs");
        QTest::newRow("information first") << 0 << 40;
        QTest::newRow("play list first") << 40 << 0;
    }
    void previewOnlyVideoPlays() {
        QFETCH(int, infoDelayMs);
        QFETCH(int, listDelayMs);
        m_preview = true;
        // The play list answers with no episodes, so the preview, known from the information
        // alone, is all there is to play. Whichever request answers second has to start it.
        m_episodes = 0;
        m_infoDelayMs = infoDelayMs;
        m_playListDelayMs = listDelayMs;
        test::await(m_c->init(QVariantMap{{"id", "v1"}, {"entrance", "test"}}));
        QTRY_COMPARE(m_player->opens.size(), 1);
        QCOMPARE(m_player->opens.first().url, QString("https://m/preview"));
    }

    // The episode list: a switch changes the two rows whose "current" changes, nothing else;
    // the preview clip is the first row.
    void episodeListChangesOnlyTheRowsOfASwitch() {
        m_preview = true;
        open("v1");
        EpisodeListModel* model = m_c->episodes();
        // Reads one role of one row as a view would, through index() and data().
        const auto role = [&](int row, int r) { return model->data(model->index(row), r); };
        QCOMPARE(model->count(), 4);
        QCOMPARE(role(0, EpisodeListModel::PreviewRole).toBool(), true);
        QCOMPARE(role(1, EpisodeListModel::NameRole).toString(), QString("第1集"));
        QCOMPARE(role(2, EpisodeListModel::EpisodeIdRole).toLongLong(), qint64(12));
        QCOMPARE(role(1, EpisodeListModel::CurrentRole).toBool(), true);

        // The spies start after the video has loaded, so the reset that filled the list is not
        // counted.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        m_c->switchEpisodeAt(3);
        QTRY_COMPARE(m_player->opens.size(), 2); // its detail and resources are in as well
        QCOMPARE(resets.count(), 0);
        QList<int> rows;
        // Each signal must cover a single row and name just the current role; a wider one would
        // make the view refresh rows that did not change.
        for (const auto& args : changes) {
            QCOMPARE(args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row());
            QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{EpisodeListModel::CurrentRole});
            rows << args.at(0).toModelIndex().row();
        }
        // The row that loses the mark is told first, then the one that gains it. With the preview
        // in row 0, episode n is in row n.
        QCOMPARE(rows, (QList<int>{1, 3}));
        QCOMPARE(role(1, EpisodeListModel::CurrentRole).toBool(), false);
        QCOMPARE(role(3, EpisodeListModel::CurrentRole).toBool(), true);
    }

    // Quick switches: each answer goes to the episode it was asked for, and only the last
    // choice is opened.
    void episodeAnswersAttachToTheEpisodeAsked() {
        open("v1");
        QCOMPARE(m_player->opens.size(), 1);
        // The first switch waits 60 ms for its detail and the second choice comes after 10 ms, so
        // the answer for episode 12 arrives when 13 is already current.
        m_detailDelayMs = 60;
        m_c->switchEpisodeAt(1);
        QTest::qWait(10);
        m_c->switchEpisodeAt(2);
        QCOMPARE(m_c->currentPlayUrlId(), qint64(13));
        QTRY_COMPARE(m_player->opens.size(), 2);
        // Well past both delays, so a late answer for episode 12 that opened its medium would be
        // counted.
        QTest::qWait(150);
        QCOMPARE(m_player->opens.size(), 2);
        QCOMPARE(m_player->opens.last().url, resourceUrl(13, 2));
        const auto list = m_c->playList();
        QCOMPARE(list.at(2).detail->startAt, qint64(90 + 13));
        // An episode without a detail counts as 0 here and fails the comparison instead of reading
        // an empty value. Episode 12 must have 102, not the 103 of the later choice.
        QCOMPARE(list.at(1).detail ? list.at(1).detail->startAt : 0, qint64(90 + 12));
        for (const auto& r : list.at(1).resources) QVERIFY2(r.url->contains("/12/"), qPrintable(*r.url));
    }

    // Four cases from two questions: whether there is a next episode and whether it follows by
    // itself. Unless the next one plays, the finished episode is opened again without playing.
    void completion_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("autoPlayNext");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("lastOpened");
        QTest::addColumn<bool>("lastPlays");
        // The finished episode is reopened at its start unless the next one replaces it at once.
        QTest::addColumn<int>("opens");
        QTest::newRow("last episode, auto next on") << 3 << true << "没有下一集" << resourceUrl(13, 2) << false << 2;
        QTest::newRow("last episode, auto next off") << 3 << false << "没有下一集" << resourceUrl(13, 2) << false << 2;
        QTest::newRow("middle, auto next on") << 2 << true << "播放下一集" << resourceUrl(13, 2) << true << 2;
        QTest::newRow("middle, auto next off") << 2 << false << QString() << resourceUrl(12, 2) << false << 2;
    }
    void completion() {
        QFETCH(int, start);
        QFETCH(bool, autoPlayNext);
        QFETCH(QString, toast);
        QFETCH(QString, lastOpened);
        QFETCH(bool, lastPlays);
        QFETCH(int, opens);
        m_autoPlayNext = autoPlayNext;
        History h;
        // The history names just an episode, which is enough to choose where the video starts; the
        // id is left out.
        h.episode = QStringLiteral("第%1集").arg(start);
        open("v1", {{"history", QVariant::fromValue(h)}});
        // Puts a position of 500 in the record, so the 0 expected at the end can come only from
        // the completion.
        m_player->reportPosition(500000);
        QTRY_COMPARE(localPosition("v1", 10 + start), qint64(500));
        m_toasts.clear();
        // Both the position step and the completed notification report the end.
        m_player->reportPosition(1000000);
        m_player->reportCompleted(true);
        QTRY_COMPARE(m_player->stops, 1);
        QTRY_COMPARE(m_player->opens.last().url, lastOpened);
        // Time for a second completion to run, in case the two signals were handled separately.
        QTest::qWait(150);
        QCOMPARE(m_player->stops, 1); // one completion for both signals
        QCOMPARE(m_player->opens.last().play, lastPlays);
        QCOMPARE(m_player->opens.size(), opens);
        QCOMPARE(m_toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        // The finished episode is put back to 0 so that it starts over next time; without that its
        // record would point near the end.
        QTRY_COMPARE(localPosition("v1", 10 + start), qint64(0));
        if (!lastPlays) QVERIFY(m_player->seeks.isEmpty()); // reloaded at its start
    }

    void resolutionChangeRestartsNearTheSavedPosition() {
        open("v1");
        QCOMPARE(m_c->currentResolution()->id, qint64(2)); // the last is the default
        QCOMPARE(m_c->currentPlayOpening(), qint64(90 + 11)); // marks of time source 1 apply
        QCOMPARE(m_c->currentPlayEnding(), qint64(900));
        m_player->reportPosition(600000);
        QTRY_COMPARE(localPosition("v1", 11), qint64(600));
        // 3 s after the last save, so it is not written. The change of resolution starts from the
        // saved 600 less 5 s, which gives 595 and not 598.
        m_player->reportPosition(603000);
        test::await(m_c->changeResolution(1));
        QCOMPARE(m_player->opens.size(), 2);
        QCOMPARE(m_player->opens.last().url, resourceUrl(11, 1));
        QVERIFY(m_player->opens.last().play);
        // The change is done when the medium is open, but the seek needs the length, which the
        // fake reports a turn later.
        QTRY_VERIFY(!m_player->seeks.isEmpty()); // at the new medium's length
        QCOMPARE(m_player->seeks.last(), qint64(595000));
        test::await(m_c->changeResolution(1)); // the same one again: nothing
        test::await(m_c->changeResolution(7)); // unknown: nothing
        QCOMPARE(m_player->opens.size(), 2);
    }

    // The menu shows names in the service's order and marks the current one by its place; a
    // choice by place switches to that resolution, a place out of range does nothing.
    void resolutionMenuByPlace() {
        open("v1");
        QCOMPARE(m_c->resolutionNames(), (QStringList{"480P", "1080P"}));
        QCOMPARE(m_c->currentResolutionIndex(), 1);
        QSignalSpy index(m_c.get(), &PlayerCoreController::currentResolutionIndexChanged);
        // Starts the change without a task to await, so the result has to be polled.
        m_c->selectResolutionAt(0);
        QTRY_COMPARE(m_c->currentResolutionIndex(), 0);
        QVERIFY(!index.isEmpty());
        QCOMPARE(m_player->opens.last().url, resourceUrl(11, 1));
        // 2 is the first place past the two names and -1 lies before them; both ends are tried.
        m_c->selectResolutionAt(2);
        m_c->selectResolutionAt(-1);
        QTest::qWait(20);
        QCOMPARE(m_player->opens.size(), 2);
        QCOMPARE(m_c->currentResolutionIndex(), 0);
    }

    void speedAndResolutionCarryOverEpisodesButNotVideos() {
        open("v1");
        test::await(m_c->changeRate("2.0"));
        test::await(m_c->changeResolution(1));
        QCOMPARE(m_c->currentPlayRate(), QString("2.0"));
        test::await(m_c->switchEpisode(m_c->playList().at(1)));
        // Resolution 1 is found again by its id in the new episode's own list, so the address
        // changes from episode 11 to 12 but stays r1.
        QCOMPARE(m_player->opens.last().url, resourceUrl(12, 1));
        QCOMPARE(m_c->currentPlayRate(), QString("2.0"));
        open("v2");
        QCOMPARE(m_c->currentPlayRate(), QString("1.0"));
        // The engine outlives the change of video, so its rate has to be set back as well as the
        // text shown.
        QCOMPARE(m_player->rate(), 1.0);
        QCOMPARE(m_player->opens.last().url, resourceUrl(11, 2));
        QCOMPARE(m_c->currentResolution()->id, qint64(2));
    }

    void episodeWithoutResourcesPlaysItsOwnAddress() {
        m_withResources = false;
        open("v1");
        QCOMPARE(m_player->opens.first().url, QString("https://m/1/own"));
        QVERIFY(!m_c->currentResolution());
        QVERIFY(m_c->resolutions().isEmpty());
    }

    void switchingToTheCurrentEpisodeOnlyClosesThePanel() {
        open("v1");
        // The panel is opened by hand first; otherwise finding it closed would prove nothing.
        m_c->view()->setShowEpisodeMask(true);
        test::await(m_c->switchEpisode(m_c->playList().at(0)));
        QVERIFY(!m_c->view()->showEpisodeMask());
        QCOMPARE(m_player->opens.size(), 1);
    }

    void resetStopsAndClearsUnlessPictureInPicture() {
        open("v1");
        // environment() gives access to the settings in use, so the mode can change while a video
        // is loaded.
        m_c->environment().pipMode = [] { return true; };
        test::await(m_c->reset());
        QVERIFY(m_c->hasVideoInfo());
        QCOMPARE(m_player->stops, 0);
        m_c->environment().pipMode = [] { return false; };
        test::await(m_c->reset());
        QVERIFY(!m_c->hasVideoInfo());
        QVERIFY(m_c->playList().isEmpty());
        QCOMPARE(m_c->currentPlayUrlId(), qint64(0));
        // One stop for two resets: the first, in picture-in-picture, left the player alone.
        QCOMPARE(m_player->stops, 1);
        QCOMPARE(m_c->vodId(), QString("v1")); // kept until the next video
    }

    void nextAndPreviousAtTheEnds() {
        History h;
        h.episode = QStringLiteral("第3集");
        open("v1", {{"history", QVariant::fromValue(h)}});
        // At the last episode this only shows a message, so the step back that follows starts from
        // the third and lands on 12.
        m_c->playNext();
        QCOMPARE(m_toasts.last(), QString("没有下一集"));
        m_c->playPrevious();
        QTRY_COMPARE(m_c->currentPlayUrlId(), qint64(12));
        QCOMPARE(m_toasts.last(), QString("播放上一集"));
    }

    void rates_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("0.5") << 0.5 << "0.5" << "assets/images/icon_speed_0_5_n.png";
        QTest::newRow("0.75") << 0.75 << "0.75" << "assets/images/icon_speed_0_75_n.png";
        QTest::newRow("1") << 1.0 << "1.0" << "assets/images/icon_speed_1_0_n.png";
        QTest::newRow("2") << 2.0 << "2.0" << "assets/images/icon_speed_2_0_n.png";
        QTest::newRow("3") << 3.0 << "3.0" << "assets/images/icon_speed_3_0_n.png";
        // A rate without an icon of its own keeps its text but shows the icon of 1.0.
        QTest::newRow("other rate: normal icon") << 1.25 << "1.25" << "assets/images/icon_speed_1_0_n.png";
    }
    void rates() {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        // Set on the engine directly: text and icon follow the rate the player reports, not the
        // last choice in the menu.
        m_player->setRate(rate);
        QCOMPARE(m_c->currentPlayRate(), text);
        QCOMPARE(m_c->rateIcon(), icon);
    }

    void stepsClampBackwardOnly() {
        open("v1");
        m_player->reportPosition(10000);
        // 10 s less 15 s would be -5 s, so the controller limits it to 0 before it asks the
        // engine.
        m_c->backward(15000);
        QCOMPARE(m_player->seeks.last(), qint64(0));
        m_player->reportPosition(995000);
        m_c->forward(15000);
        QCOMPARE(m_player->seeks.last(), qint64(1010000)); // the engine takes it as the end
    }

    void emptyCommentSendsNothing() {
        int sent = 0;
        VideoPlayerController::Requests r;
        // The viewer counts as signed in, so the empty text is the only reason left for not
        // sending.
        r.isUser = [] { return true; };
        r.addComment = [&sent](QString, QString) { ++sent; return test::answered(200); };
        m_c->setRequests(r);
        test::await(m_c->sendComment(QString()));
        QCOMPARE(sent, 0);
        QCOMPARE(m_toasts, QStringList{"请输入评论内容"});
    }

    void pageLayout_data() {
        QTest::addColumn<qreal>("pageWidth");
        QTest::addColumn<int>("side");
        // The column takes no fixed share of the page: 280 of 1000 px, but a third of 600 px and
        // less than a quarter of 1500 px.
        QTest::newRow("1000 px") << qreal(1000) << 280;
        QTest::newRow("600 px") << qreal(600) << 200;
        QTest::newRow("1500 px") << qreal(1500) << 350;
    }
    void pageLayout() {
        QFETCH(qreal, pageWidth);
        QFETCH(int, side);
        QCOMPARE(VideoPlayerController::sideColumnWidth(pageWidth), side);
    }

    void episodeTiles() {
        QStringList short_;
        for (int i = 1; i <= 40; ++i) short_ << QString::number(i);
        QCOMPARE(VideoPlayerController::tileWidthFor(short_), 80);
        // The operator appends to the list itself, so this measures the 40 short names and one of
        // 60 characters. The wide name raises the width for all tiles, but to 150 and not to its
        // full length.
        QCOMPARE(VideoPlayerController::tileWidthFor(short_ << QString(60, QChar(0x96C6))), 150); // one very wide name
        // 500 / 80 would allow 6 tiles without any space between them; with the spacing 5 fit.
        QCOMPARE(VideoPlayerController::episodeColumns(500, 80), 5);
        // Narrower than one tile, and still one column, so a layout dividing by the count has no 0
        // to deal with.
        QCOMPARE(VideoPlayerController::episodeColumns(50, 80), 1);
    }

    void screenStaysAwakeWhilePlaying() {
        QList<bool> calls;
        // Stands in for the system's inhibition and grants it at once. It records each request, so
        // the list shows how often the system is asked, not how many players hold.
        ScreenAwake::setBackend([&calls](bool inhibit, quint32, const ScreenAwake::Granted& granted) {
            calls << inhibit;
            if (inhibit) granted(7);
        });
        open("v1");
        m_player->play();
        QTRY_VERIFY(ScreenAwake::held());
        m_player->pause();
        QTRY_VERIFY(!ScreenAwake::held());
        m_player->play();
        QTRY_VERIFY(ScreenAwake::held());
        // A second player page playing at once (picture-in-picture) shares the one inhibition.
        test::FakePlayer other;
        // Joins while the screen is already held, so no request goes out; the later pause of the
        // first player leaves this one as the last holder.
        ScreenAwake::hold(&other);
        m_player->pause();
        QTRY_VERIFY(!m_player->playing());
        QVERIFY(ScreenAwake::held());
        ScreenAwake::release(&other);
        // Held by the first player, let go on its pause, held again, and let go when the other
        // releases. The shared hold in between adds no entry.
        QCOMPARE(calls, (QList<bool>{true, false, true, false}));
        // A page going away while it plays lets the screen sleep again.
        m_player->play();
        QTRY_VERIFY(ScreenAwake::held());
        // Destroys the controller while its player is still playing, with no pause before it.
        m_c.reset();
        QVERIFY(!ScreenAwake::held());
        // The backend refers to the local list of calls, so it must be taken out before the test
        // returns.
        ScreenAwake::setBackend({});
    }

    // Minimised or hidden, the window takes the video into the background: it pauses and stays
    // paused when the window comes back.
    void pausesInTheBackground_data() {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }
    void pausesInTheBackground() {
        QFETCH(bool, minimise);
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        // The window has to be on screen first, so that minimising or hiding it is a change the
        // controller can notice.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Platform::install(&window);
        make(); // the controller follows the installed window
        open("v1");
        m_player->play();
        QTRY_VERIFY(m_player->playing());
        if (minimise)
            window.showMinimized();
        else
            window.hide();
        QTRY_VERIFY(!m_player->playing());
        window.showNormal();
        // Gives a wrong resume the time to take effect: the fake would start playing on a later
        // turn.
        QTest::qWait(20);
        QVERIFY(!m_player->playing());
        // The controller goes before the window it follows is uninstalled and destroyed at the end
        // of the test.
        m_c.reset();
        Platform::uninstall();
    }

    // The last test leaves its controller alive. It is destroyed here, while the test run and its
    // event loop are still up, and not later with the test object.
    void cleanupTestCase() { m_c.reset(); }
};

VELMORO_TEST_MAIN(TestPlayerCore)
#include "tst_player_core.moc"
