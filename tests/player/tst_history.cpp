// Local and remote watch history, and the playback preferences against a scripted service.
#include "common/services/history_service.h"
#include "common/services/storage_service.h"
#include "common/services/user_config_service.h"
#include "common/stores/history_store.h"
#include "common/stores/user_config_store.h"
#include "support/held_answers.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace velmoro;

namespace {
// Code, data and message are set as given, so a test can script a success, a refusal or an
// unreachable service (a code of -1) with the same helper.
ApiResult answer(int code, QJsonValue data = {}, QString msg = {}) {
    ApiResult r;
    r.code = code;
    r.data = data;
    r.msg = msg;
    return r;
}
// QCoro tasks run as soon as they are called, so with no co_await inside, the result is already
// there when the caller awaits it. Answers that have to be held back go through test::Gate
// instead.
QCoro::Task<ApiResult> ready(ApiResult r) { co_return r; }

// The title is derived from the id, which lets a test check what was sent to the service: video
// "v" goes out as "title v".
VodInfo vod(const QString& id) {
    VodInfo v;
    v.vodId = id;
    v.vodTitle = QStringLiteral("title ") + id;
    return v;
}
// The position stays optional because a missing "nowtime" and an empty or unreadable one are
// merged differently; nullopt stands for missing.
History remote(const QString& vodId, const QString& episode, std::optional<QString> nowtime) {
    History h;
    h.vodId = vodId;
    h.episode = episode;
    h.nowtime = nowtime;
    return h;
}
// One string per local record, front of the list first, as video/episode@position. Episode 1 of
// "v" at 10 s reads "v/第1集@10"; a record without a position shows @-1, one without an episode name
// has nothing between the slash and the @.
QStringList keys() {
    QStringList out;
    for (const VideoHistory& h : HistoryStore::to().history())
        out << h.vodId() + QLatin1Char('/') + h.vurlName.value_or(QString()) + QLatin1Char('@') +
                   QString::number(h.playPosition.value_or(-1));
    return out;
}
} // namespace

class TestHistory : public QObject {
    Q_OBJECT
    QList<QJsonObject> m_added;
    // The ids passed to the remote remove call, which are the record ids of the service and not
    // video ids.
    QList<QString> m_deleted;
    // Read by the scripted lambdas at the moment of each call, so a test may change it after the
    // script is installed.
    int m_addCode = 200;
    int m_deleteCode = 200;

    // The scripted service: every add and delete answered with the code the test chose, the
    // video information and the play list of any video at once.
    HistoryService::Remote scripted() {
        // The index request is refused by default; a test that syncs whole lists puts its own in.
        // The play list is the same for every video, 第1集 with id 11 and 第2集 with id 12, so a merge
        // can resolve just these two names.
        HistoryService::Remote r;
        r.add = [this](QJsonObject e) { m_added << e; return ready(answer(m_addCode, {}, QStringLiteral("refused"))); };
        r.remove = [this](QString id) { m_deleted << id; return ready(answer(m_deleteCode, {}, QStringLiteral("no"))); };
        r.index = [](int) { return ready(answer(500)); };
        r.vodInfo = [](QString id) {
            return ready(answer(200, QJsonObject{{"vodInfo", QJsonObject{{"vod_id", id}}}}));
        };
        r.playList = [](QString) {
            return ready(answer(200, QJsonObject{{"urls", QJsonArray{QJsonObject{{"name", "第1集"}, {"vurl_id", 11}},
                                                                     QJsonObject{{"name", "第2集"}, {"vurl_id", 12}}}}}));
        };
        return r;
    }

    // The episode name follows from the id, so vurlId 12 is saved as 第12集. The coroutine holds
    // vodId by reference: a caller passing a temporary must await the task in the same expression,
    // as the tests here do.
    QCoro::Task<> save(const QString& vodId, qint64 vurlId, qint64 position) {
        co_await HistoryService::to().addOrUpdateHistory(1000, position, vod(vodId), QStringLiteral("u"), vurlId,
                                                          QStringLiteral("第%1集").arg(vurlId));
    }

private slots:
    // Runs once for the whole class; the registered objects are shared by the tests, and init()
    // brings them back to an empty history. Storage is opened before it is registered, and the
    // stores follow it because their lists are loaded from it.
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        Registry::put<HistoryStore>(std::make_unique<HistoryStore>());
        Registry::put<UserConfigStore>(std::make_unique<UserConfigStore>());
        Registry::put<HistoryService>(std::make_unique<HistoryService>());
        Registry::put<UserConfigService>(std::make_unique<UserConfigService>());
    }

    // The script goes in first, so whatever clearing asks of the service meets this test's
    // lambdas. The recorded calls are emptied after the clearing, so that none of its requests
    // count towards the test.
    void init() {
        HistoryService::to().setRemote(scripted());
        test::await(HistoryService::to().clearHistory());
        m_added.clear();
        m_deleted.clear();
        m_addCode = m_deleteCode = 200;
    }

    void savesMoveToTheFrontPerEpisode() {
        test::await(save("v", 1, 10));
        test::await(save("v", 2, 20));
        test::await(save("v", 3, 30));
        QCOMPARE(keys(), (QStringList{"v/第3集@30", "v/第2集@20", "v/第1集@10"}));
        // The same episode again updates its record and moves it to the front instead of adding a
        // fourth: 10 becomes 15 and the other two keep their order.
        test::await(save("v", 1, 15));
        QCOMPARE(keys(), (QStringList{"v/第1集@15", "v/第3集@30", "v/第2集@20"}));
        QCOMPARE(HistoryService::to().getEpisodeHistory("v", 2)->playPosition, 20);
        // Episode 9 was not saved, so the lookup comes back empty rather than with another episode
        // of the same video.
        QVERIFY(!HistoryService::to().getEpisodeHistory("v", 9));
        // Each save also went to the service with the episode's facts.
        QCOMPARE(m_added.size(), 4);
        QCOMPARE(m_added.last().value("nowtime").toInt(), 15);
        QCOMPARE(m_added.last().value("play_title").toString(), QStringLiteral("title v"));
    }

    // The limit counts records of all videos together. With 101 videos saved in turn, "1" is the
    // oldest and goes, "2" is now the last one kept, and "101" stands in front.
    void the101stRecordDropsTheOldest() {
        for (int i = 1; i <= 101; ++i) test::await(save(QString::number(i), 1, i));
        QCOMPARE(HistoryStore::to().count(), 100);
        QCOMPARE(HistoryStore::to().history().first().vodId(), QStringLiteral("101"));
        QVERIFY(!HistoryService::to().getEpisodeHistory("1", 1));
        QVERIFY(HistoryService::to().getEpisodeHistory("2", 1));
    }

    void aRefusedSaveKeepsTheLocalRecord() {
        m_addCode = 500;
        // The refusal reaches the caller as an exception when the task is awaited, yet the
        // position 42 is already in the local list by then.
        QVERIFY_THROWS_EXCEPTION(HistoryError, test::await(save("v", 1, 42)));
        QCOMPARE(HistoryService::to().getEpisodeHistory("v", 1)->playPosition, 42);
    }

    void storedListSurvivesAReload() {
        test::await(save("a", 1, 5));
        test::await(save("b", 2, 6));
        // Empties the list in memory. The reload can give both records back only if the stored
        // text still holds them after this call.
        HistoryStore::to().setHistory({});
        HistoryStore::to().loadHistory();
        QCOMPARE(keys(), (QStringList{"b/第2集@6", "a/第1集@5"}));
        // A stored value of the wrong shape is discarded.
        test::await(StorageService::to().setString(StorageKeys::videoHistory, R"([{"vurlId": "x"}])"));
        HistoryStore::to().loadHistory();
        QCOMPARE(HistoryStore::to().count(), 0);
    }

    // A damaged record costs that record, not the rest of the viewer's history.
    void brokenStoredRecordIsDroppedAlone_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("loaded");
        // Both records are valid by themselves, so what goes missing from a row's result is down
        // to the damage put around them.
        const QString a = R"({"vodInfo":{"vod_id":"a"},"vurlName":"第1集","playPosition":5})";
        const QString b = R"({"vodInfo":{"vod_id":"b"},"vurlName":"第2集","playPosition":6})";
        QTest::newRow("wrong type in the middle") << "[" + a + R"(,{"vurlId":"x"},)" + b + "]" << QStringList{"a/第1集@5", "b/第2集@6"};
        QTest::newRow("not an object") << "[" + a + R"(,"junk",7,)" + b + "]" << QStringList{"a/第1集@5", "b/第2集@6"};
        // The wrong type sits one level down, in the video's duration; the whole record is
        // dropped, not just its video.
        QTest::newRow("broken video inside") << "[" + a + R"(,{"vodInfo":{"vod_duration":"long"}})" + "]" << QStringList{"a/第1集@5"};
        // The second record ends after its "vod_id" key, so the text as a whole is no JSON. No
        // single record can be told apart any more and even the intact first one is lost.
        QTest::newRow("text cut short") << "[" + a + "," + b.left(20) << QStringList{};
    }
    void brokenStoredRecordIsDroppedAlone() {
        QFETCH(QString, stored);
        QFETCH(QStringList, loaded);
        test::await(StorageService::to().setString(StorageKeys::videoHistory, stored));
        // Emptied in between, so that records left over from an earlier step cannot pass for
        // loaded ones.
        HistoryStore::to().setHistory({});
        HistoryStore::to().loadHistory();
        QCOMPARE(keys(), loaded);
    }

    // The local list starts as other@7, m/第2集@200, m/第1集@100. The remote records go to the front
    // in the order given, so the last one accepted ends up first, and the untouched "other" sinks
    // to the end.
    void mergeCases() {
        test::await(save("m", 1, 100));
        test::await(save("m", 2, 200));
        test::await(save("other", 1, 7));
        test::await(HistoryService::to().mergeRemoteToLocal({
            remote("m", "第1集", QStringLiteral("abc")), // position stays, moves to the front
            remote("m", "第2集", std::nullopt),          // missing nowtime reads as 0
            remote("new", "第2集", QStringLiteral("33")), // fetched and inserted
            remote("new", "第9集", QStringLiteral("1")),  // episode gone: not added
            History{},                                    // no video: skipped
        }));
        QCOMPARE(keys(), (QStringList{"new/第2集@33", "m/第2集@0", "m/第1集@100", "other/第1集@7"}));
        // The remote record carries just an episode name; the id 12 was looked up in the video's
        // play list.
        QCOMPARE(HistoryService::to().getEpisodeHistory("new", 12)->vurlName, QStringLiteral("第2集"));
    }

    // A remote "nowtime" that is missing or no number: a local record keeps a position (0 for a
    // missing one, its own for a wrong one); a record new to this computer gets none. A number
    // reads as the history row shows it: whole seconds, never negative.
    void remotePositionWhenMerged_data() {
        QTest::addColumn<bool>("local");
        // An empty text is still a valid QVariant, which keeps "local, empty" apart from "local,
        // missing": the first leaves the position at 100, the second sets it to 0.
        QTest::addColumn<QVariant>("nowtime"); // invalid: missing
        QTest::addColumn<int>("position");     // -1: none
        QTest::newRow("local, missing") << true << QVariant() << 0;
        QTest::newRow("local, not a number") << true << QVariant(QStringLiteral("abc")) << 100;
        QTest::newRow("local, empty") << true << QVariant(QString()) << 100;
        QTest::newRow("local, number") << true << QVariant(QStringLiteral("42")) << 42;
        QTest::newRow("local, fraction") << true << QVariant(QStringLiteral("42.7")) << 42;
        QTest::newRow("new, missing") << false << QVariant() << -1;
        QTest::newRow("new, not a number") << false << QVariant(QStringLiteral("abc")) << -1;
        QTest::newRow("new, number") << false << QVariant(QStringLiteral("42")) << 42;
        QTest::newRow("new, negative") << false << QVariant(QStringLiteral("-5")) << -1;
    }
    void remotePositionWhenMerged() {
        QFETCH(bool, local);
        QFETCH(QVariant, nowtime);
        QFETCH(int, position);
        if (local) test::await(save("p", 12, 100)); // episode 12 is "第12集"; the play list has "第2集"
        // 第12集 is absent from the play list, so the local rows can pass only by matching the
        // record already there; 第2集 has no local record and has to be looked up.
        const QString episode = local ? QStringLiteral("第12集") : QStringLiteral("第2集");
        test::await(HistoryService::to().mergeRemoteToLocal(
            {remote("p", episode, nowtime.isValid() ? std::optional<QString>(nowtime.toString()) : std::nullopt)}));
        QCOMPARE(keys(), QStringList{QStringLiteral("p/%1@%2").arg(episode).arg(position)});
    }

    // Two syncs (the history tab and the tool bar) or two merges overlapping while the video's
    // information is on its way: the remote record joins the local history once.
    void overlappingSyncsAddARecordOnce_data() {
        QTest::addColumn<bool>("wholeSync");
        QTest::newRow("two syncs") << true;
        QTest::newRow("two merges") << false;
    }
    void overlappingSyncsAddARecordOnce() {
        QFETCH(bool, wholeSync);
        // Holds back the video information until open() is called, which keeps both calls inside
        // the merge at the same time.
        test::Gate info;
        HistoryService::Remote r = scripted();
        const QJsonObject record{{"vod_id", "n"}, {"episode", "第1集"}, {"nowtime", "5"}};
        r.index = [record](int) { return ready(answer(200, QJsonObject{{"list", QJsonArray{record}}})); };
        r.vodInfo = [&info](QString id) { return info.answer(200, QJsonObject{{"vodInfo", QJsonObject{{"vod_id", id}}}}); };
        HistoryService::to().setRemote(r);
        if (wholeSync) {
            QCoro::Task<QList<History>> first = HistoryService::to().syncFromRemote(20);
            QCoro::Task<QList<History>> second = HistoryService::to().syncFromRemote(4);
            // More than 0 and not exactly 2: a second call that waits for the first instead of
            // asking for itself is just as good.
            QTRY_VERIFY(info.waiting() > 0);
            info.open();
            QCOMPARE(test::await(std::move(first)).size(), 1);
            QCOMPARE(test::await(std::move(second)).size(), 1);
        } else {
            QCoro::Task<> first = HistoryService::to().mergeRemoteToLocal({remote("n", "第1集", QStringLiteral("5"))});
            QCoro::Task<> second = HistoryService::to().mergeRemoteToLocal({remote("n", "第1集", QStringLiteral("5"))});
            QTRY_VERIFY(info.waiting() > 0);
            info.open();
            test::await(std::move(first));
            test::await(std::move(second));
        }
        QCOMPARE(keys(), QStringList{"n/第1集@5"});
        // The stored text is checked as well as the list in memory, since a duplicate written
        // there would come back with the next load.
        QCOMPARE(StorageService::to().getString(StorageKeys::videoHistory).count(QStringLiteral("\"vod_id\":\"n\"")), 1);
    }

    void deletionRemovesEveryEpisodeEvenWhenRefused() {
        test::await(save("d", 1, 1));
        test::await(save("d", 2, 2));
        test::await(save("keep", 1, 3));
        m_deleteCode = 500;
        // "77" is the record id sent to the service, "d" the video whose episodes leave the local
        // list. Both are gone although the refusal is thrown.
        QVERIFY_THROWS_EXCEPTION(HistoryError, test::await(HistoryService::to().deleteHistory("77", "d")));
        QCOMPARE(keys(), QStringList{"keep/第1集@3"});
        QCOMPARE(m_deleted, QList<QString>{"77"});
    }

    void preferencesFollowTheService() {
        auto& service = UserConfigService::to();
        auto& store = UserConfigStore::to();
        store.updateConfig(UserConfig{false, false});
        // Unreachable service: the local choice stays.
        service.setRequests([] { return ready(answer(-1, {}, QStringLiteral("请求超时"))); },
                            [](QJsonObject) { return ready(answer(-1)); });
        test::await(service.syncFromRemote());
        QCOMPARE(store.userConfig(), (UserConfig{false, false}));
        // A successful answer replaces it.
        service.setRequests([] { return ready(answer(200, QJsonObject{{"auto_play_next", "0"}})); },
                            [](QJsonObject) { return ready(answer(500)); });
        test::await(service.syncFromRemote());
        // The first value is auto skip, the second auto play next. The answer turns play next off
        // with "0" and leaves skip out, which reads as on although the local value was off.
        QCOMPARE(store.userConfig(), (UserConfig{true, false}));
        // A refused change still changes the local preference, and it is persisted.
        test::await(service.updateAutoSkip(false));
        QCOMPARE(store.userConfig(), (UserConfig{false, false}));
        // Polled, because the text may reach the storage after updateAutoSkip has finished.
        QTRY_COMPARE(StorageService::to().getString(StorageKeys::userConfig),
                     QStringLiteral(R"({"auto_play_next":"0","auto_skip_intro_outro":"0"})"));
        // A second store shares nothing in memory with the first, so its values can come only from
        // the stored text.
        UserConfigStore reloaded;
        reloaded.loadConfig();
        QCOMPARE(reloaded.userConfig(), (UserConfig{false, false}));
        test::await(service.clearConfig());
        QCOMPARE(store.userConfig(), UserConfig{});
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp; without it the
// class has no meta-object code to link.
VELMORO_TEST_MAIN(TestHistory)
#include "tst_history.moc"
