// The viewer's own opening/ending marks: the local list, what goes to the service, what is kept.
#include "common/services/custom_video_config_service.h"
#include "common/services/storage_service.h"
#include "common/stores/custom_video_config_store.h"
#include "services/services_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

using namespace velmoro;

namespace {
// How the service takes a request.
enum class Answer { Accepted, Refused, Unreachable, Thrown };

// A coroutine, so the Thrown case does not throw at the call: the exception is kept in the
// returned task and comes out where that task is awaited, as a failing network call would.
QCoro::Task<ApiResult> answer(Answer a) {
    if (a == Answer::Thrown) throw std::runtime_error("socket closed");
    ApiResult r;
    // Accepted gives 200, Refused 500 and Unreachable -1. Thrown has left the function before this
    // line.
    r.code = a == Answer::Accepted ? 200 : a == Answer::Refused ? 500 : -1;
    r.msg = a == Answer::Unreachable ? QStringLiteral("请求超时") : QStringLiteral("refused");
    co_return r;
}

CustomVideoConfig config(const QString& vodId, qint64 opening, qint64 ending) {
    return {vodId, SkipTag{opening, ending}};
}

// "id opening/ending" per record, in list order.
QStringList listed(const QList<CustomVideoConfig>& list) {
    // A video "a" with opening 90 and no ending becomes "a 90/0". Comparing such strings checks
    // ids, both marks and the order in one go.
    QStringList out;
    for (const CustomVideoConfig& c : list)
        out << QStringLiteral("%1 %2/%3").arg(c.vodId).arg(c.skipTag.opening).arg(c.skipTag.ending);
    return out;
}
QStringList listed() {
    return listed(CustomVideoConfigStore::to().configList());
}

// Writes raw text under the storage key, past the config store. The list in memory stays as it was
// until loadConfigList() is called, which lets a test plant any stored text, broken ones included.
QCoro::Task<> store(const QString& text) {
    co_await StorageService::to().setString(QLatin1String(StorageKeys::customVideoConfig), text);
}
QString stored() {
    return StorageService::to().getString(QLatin1String(StorageKeys::customVideoConfig));
}

// The list as a fresh store reads it back.
QStringList reloaded() {
    // A local instance beside the registered one, so what it lists can come from storage alone.
    // When reloaded() equals listed(), the change was written out and not just made in memory.
    CustomVideoConfigStore fresh;
    fresh.loadConfigList();
    return listed(fresh.configList());
}
} // namespace

// Lets Answer travel through QTest::addColumn and QFETCH. The macro specialises a Qt template and
// so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Answer)

class TestSkipMarks : public QObject {
    Q_OBJECT
    QStringList m_sent; // "id start/end" per request
    // Read at each request, not when the request function is installed, so a test can change it at
    // any point before the call it is meant for.
    Answer m_answer = Answer::Accepted;

    CustomVideoConfigService& service() { return CustomVideoConfigService::to(); }

private slots:
    // Storage is initialised and registered first, because the helpers above reach it through
    // StorageService::to(). The objects are handed over to the registry and shared by all tests
    // here; init() puts their state back in between.
    void initTestCase() {
        auto storage = std::make_unique<StorageService>();
        test::await(storage->init());
        Registry::put<StorageService>(std::move(storage));
        Registry::put<CustomVideoConfigStore>(std::make_unique<CustomVideoConfigStore>());
        auto marks = std::make_unique<CustomVideoConfigService>();
        // Stands in for the network call. The request is noted before the answer is made, so
        // refused and thrown ones show up in m_sent as well.
        marks->setRequest([this](QString vodId, int startAt, int endAt) {
            m_sent << QStringLiteral("%1 %2/%3").arg(vodId).arg(startAt).arg(endAt);
            return answer(m_answer);
        });
        Registry::put<CustomVideoConfigService>(std::move(marks));
    }

    // Qt Test runs this before each test function and before each data row, so no row sees the
    // marks, requests or answer of the one before.
    void init() {
        test::await(CustomVideoConfigStore::to().clearConfig());
        m_sent.clear();
        m_answer = Answer::Accepted;
    }

    // Each request carries the one mark being set and 0 for the other; locally the other mark
    // stays and the video moves to the front.
    void settingAMarkKeepsTheOtherAndMovesTheVideoFirst() {
        test::await(service().updateOpeningConfig(QStringLiteral("a"), 90));
        test::await(service().updateEndingConfig(QStringLiteral("b"), 1300));
        QCOMPARE(listed(), (QStringList{"b 0/1300", "a 90/0"}));
        // "a" already holds opening 90, so the new ending is merged into 90/1250 and the record
        // moves ahead of "b".
        test::await(service().updateEndingConfig(QStringLiteral("a"), 1250));
        QCOMPARE(listed(), (QStringList{"a 90/1250", "b 0/1300"}));
        test::await(service().updateOpeningConfig(QStringLiteral("b"), 75));
        QCOMPARE(listed(), (QStringList{"b 75/1300", "a 90/1250"}));
        // The last request is "b 75/0" although the local record is 75/1300 by then: the request
        // is not built from the merged record.
        QCOMPARE(m_sent, (QStringList{"a 90/0", "b 0/1300", "a 0/1250", "b 75/0"}));
        QCOMPARE(reloaded(), listed());

        auto& marks = CustomVideoConfigStore::to();
        QCOMPARE(marks.skipTagFor(QStringLiteral("a")), (SkipTag{90, 1250}));
        // An unknown video yields a default SkipTag, so callers need no check for presence first.
        QCOMPARE(marks.skipTagFor(QStringLiteral("none")), SkipTag{});
        QVERIFY(marks.hasCustomMarks(QStringLiteral("a")));
        QVERIFY(!marks.hasCustomMarks(QStringLiteral("none")));
    }

    void the101stVideoDropsTheOldest() {
        QJsonArray hundred; // most recent first: "100" down to "1"
        // The number serves as id and as opening, so each record can be told apart: the front one
        // is "100 100/0", the oldest "1 1/0".
        for (int i = 100; i >= 1; --i)
            hundred.append(config(QString::number(i), i, 0).toJson());
        // Planted through storage and then loaded, which fills the list to its limit without a
        // hundred service calls.
        test::await(store(QString::fromUtf8(QJsonDocument(hundred).toJson(QJsonDocument::Compact))));
        CustomVideoConfigStore::to().loadConfigList();
        QCOMPARE(CustomVideoConfigStore::to().configList().size(), 100);

        test::await(service().updateEndingConfig(QStringLiteral("101"), 1250));
        const QStringList now = listed();
        QCOMPARE(now.size(), 100);
        QCOMPARE(now.first(), QStringLiteral("101 0/1250"));
        // "101" took the front and "1" fell off the back, which leaves "2" as the oldest.
        QCOMPARE(now.last(), QStringLiteral("2 2/0"));
        QVERIFY(!CustomVideoConfigStore::to().hasCustomMarks(QStringLiteral("1")));
        QCOMPARE(reloaded(), now);

        // A video already listed moves up without pushing anyone out.
        test::await(service().updateOpeningConfig(QStringLiteral("2"), 30));
        // "2" was the last of the 100. Updating it takes it from the back to the front, so the
        // size holds and "3" is now last.
        QCOMPARE(listed().size(), 100);
        QCOMPARE(listed().first(), QStringLiteral("2 30/0"));
        QCOMPARE(listed().last(), QStringLiteral("3 3/0"));
    }

    void removingForgetsOnlyThatVideo() {
        test::await(service().updateOpeningConfig(QStringLiteral("a"), 90));
        test::await(service().updateOpeningConfig(QStringLiteral("b"), 80));
        test::await(service().removeConfig(QStringLiteral("a")));
        QCOMPARE(listed(), QStringList{"b 80/0"});
        QCOMPARE(reloaded(), QStringList{"b 80/0"});
        // A removal reaches the service as a request with both marks 0.
        QCOMPARE(m_sent.last(), QStringLiteral("a 0/0"));
        // Nothing to remove locally: the service is still told.
        test::await(service().removeConfig(QStringLiteral("a")));
        // Two settings and two removals, the second removal being the one without a local record.
        QCOMPARE(m_sent.size(), 4);
        QCOMPARE(listed(), QStringList{"b 80/0"});
    }

    // The service's answer is not looked at: the viewer's marks change whatever it says.
    void theLocalMarksChangeWhateverTheServiceAnswers_data() {
        QTest::addColumn<Answer>("answer");
        // Whether a failure is expected in the log. A refused or unreachable service returns
        // normally with a code other than 200, while a thrown one raises, and both ways must be
        // logged.
        QTest::addColumn<bool>("failed");
        QTest::newRow("accepted") << Answer::Accepted << false;
        QTest::newRow("refused") << Answer::Refused << true;
        QTest::newRow("unreachable") << Answer::Unreachable << true;
        QTest::newRow("thrown") << Answer::Thrown << true;
    }
    void theLocalMarksChangeWhateverTheServiceAnswers() {
        QFETCH(Answer, answer);
        QFETCH(bool, failed);
        // Set up before the calls, since the messages checked at the end are logged while they
        // run.
        test::LogCapture log;
        m_answer = answer;
        test::await(service().updateOpeningConfig(QStringLiteral("v"), 95));
        test::await(service().updateEndingConfig(QStringLiteral("v"), 1250));
        QCOMPARE(listed(), QStringList{"v 95/1250"});
        QCOMPARE(reloaded(), QStringList{"v 95/1250"});
        test::await(service().removeConfig(QStringLiteral("v")));
        QCOMPARE(listed(), QStringList{});
        QCOMPARE(reloaded(), QStringList{});
        // One message for each of the three calls above: opening, ending, reset. With an accepted
        // answer none of them may appear; with any other all three must.
        for (const char* text :
             {"更新片頭自定义视频配置失败: ", "更新片尾自定义视频配置失败: ", "重置自定义视频配置失败: "})
            QVERIFY2(test::LogCapture::contains(QString::fromUtf8(text)) == failed, text);
    }

    // Time source 2 carries the viewer's own marks kept on the service: they replace the local
    // record, zeros included, and put the video first. Any other source changes nothing.
    void syncFromRemoteDetail_data() {
        QTest::addColumn<QString>("vodId");
        QTest::addColumn<int>("timeSource"); // 0: none
        QTest::addColumn<int>("startAt");
        QTest::addColumn<int>("endAt");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("hasMarks");
        // The list as the test function builds it before the sync: "a" is set after "b" and so
        // stands first.
        const QStringList before{"a 95/1250", "b 60/0"};
        QTest::newRow("viewer's marks replace the local ones")
            << "b" << 2 << 80 << 1200 << QStringList{"b 80/1200", "a 95/1250"} << true;
        // The record stays in the list as 0/0, yet hasCustomMarks() is false for it: being listed
        // and having marks are different things.
        QTest::newRow("viewer's zeros replace them too")
            << "b" << 2 << 0 << 0 << QStringList{"b 0/0", "a 95/1250"} << false;
        QTest::newRow("viewer's marks for a new video")
            << "c" << 2 << 0 << 1300 << QStringList{"c 0/1300", "a 95/1250", "b 60/0"} << true;
        QTest::newRow("viewer's zeros for a new video")
            << "c" << 2 << 0 << 0 << QStringList{"c 0/0", "a 95/1250", "b 60/0"} << false;
        // The 90/1300 of the detail is ignored. The marks reported for "b" are its local 60/0,
        // hence true.
        QTest::newRow("service's marks are not the viewer's") << "b" << 1 << 90 << 1300 << before << true;
        QTest::newRow("no source") << "b" << 0 << 90 << 1300 << before << true;
        QTest::newRow("another source") << "c" << 3 << 90 << 1300 << before << false;
    }
    void syncFromRemoteDetail() {
        QFETCH(QString, vodId);
        QFETCH(int, timeSource);
        QFETCH(int, startAt);
        QFETCH(int, endAt);
        QFETCH(QStringList, after);
        QFETCH(bool, hasMarks);
        test::await(service().updateOpeningConfig(QStringLiteral("b"), 60));
        test::await(service().updateEndingConfig(QStringLiteral("a"), 1250));
        test::await(service().updateOpeningConfig(QStringLiteral("a"), 95));
        // Drops the three requests of the setup, so the check at the end sees just what the sync
        // itself sends.
        m_sent.clear();

        VideoPlayUrlDetail detail;
        // For 0 the optional is left unset, which tests a detail without a source and not one
        // whose source is 0.
        if (timeSource) detail.timeSource = timeSource;
        detail.startAt = startAt;
        detail.endAt = endAt;
        test::await(service().syncFromRemoteDetail(vodId, detail));
        QCOMPARE(listed(), after);
        QCOMPARE(reloaded(), after);
        QCOMPARE(CustomVideoConfigStore::to().hasCustomMarks(vodId), hasMarks);
        QCOMPARE(m_sent, QStringList{}); // taking marks from the service sends nothing back
    }

    // All or nothing: a stored list with anything unreadable in it is dropped at load.
    void unreadableStoredListIsDiscarded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("readable") << "[{\"vod_id\":\"7\",\"skip_tag\":{\"opening\":95,\"ending\":0}}]"
                                  << QStringList{"7 95/0"};
        QTest::newRow("empty list") << "[]" << QStringList{};
        QTest::newRow("no JSON") << "[{" << QStringList{};
        QTest::newRow("an object") << "{\"vod_id\":\"7\"}" << QStringList{};
        QTest::newRow("no skip_tag") << "[{\"vod_id\":\"7\"}]" << QStringList{};
        QTest::newRow("no vod_id") << "[{\"skip_tag\":{\"opening\":95,\"ending\":0}}]" << QStringList{};
        // The id must be a JSON string; a number is not converted, and the record counts as
        // unreadable.
        QTest::newRow("vod_id a number")
            << "[{\"vod_id\":7,\"skip_tag\":{\"opening\":95,\"ending\":0}}]" << QStringList{};
        // Record "7" is the same as in the readable row, but the string in place of the skip_tag
        // object of "8" costs it its place too.
        QTest::newRow("one bad record among good ones")
            << "[{\"vod_id\":\"7\",\"skip_tag\":{\"opening\":95,\"ending\":0}},{\"vod_id\":\"8\",\"skip_"
               "tag\":\"95\"}]"
            << QStringList{};
    }
    void unreadableStoredListIsDiscarded() {
        QFETCH(QString, text);
        QFETCH(QStringList, loaded);
        // Puts a record in memory first. Without it, a load that failed and left the old list
        // alone would look the same as one that emptied it.
        test::await(service().updateOpeningConfig(QStringLiteral("kept in memory"), 10));
        test::LogCapture log;
        test::await(store(text));
        CustomVideoConfigStore::to().loadConfigList();
        QCOMPARE(listed(), loaded);
        // An empty result has two causes: "[]" is a valid list and logs nothing, while the other
        // texts that load as empty must log the failure.
        const bool discarded = loaded.isEmpty() && text != QLatin1String("[]");
        QCOMPARE(test::LogCapture::contains(QStringLiteral("加载自定义视频配置失败:")), discarded);
    }

    void clearingEmptiesTheListAndTheKey() {
        test::await(service().updateOpeningConfig(QStringLiteral("a"), 90));
        // Makes sure there was something under the key, as the check for an empty one below would
        // otherwise pass without any clearing.
        QVERIFY(!stored().isEmpty());
        test::await(service().clearConfig());
        QCOMPARE(listed(), QStringList{});
        QCOMPARE(stored(), QString());
        // The one request is from setting the opening of "a".
        QCOMPARE(m_sent.size(), 1); // clearing is local
    }
};

VELMORO_TEST_MAIN(TestSkipMarks)
#include "tst_skip_marks.moc"
