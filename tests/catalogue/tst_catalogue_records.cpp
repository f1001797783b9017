// The catalogue's ranking, search and title request records: lenient reading, the printed
// forms, the order of the sort chips and the page buttons' numbers.
#include "common/models/rank.h"
#include "common/models/search.h"
#include "common/models/vod_json.h"
#include "common/models/vod_type.h"
#include "support/test_support.h"

#include <QJsonDocument>

using namespace velmoro;

namespace {
// Text that does not parse, or whose top level is not an object, yields an empty object instead of
// an error, so a typo in a literal shows up as missing fields.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

QStringList values(const QList<SearchConditionItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.value.value_or(QStringLiteral("<none>"));
    return out;
}
} // namespace

// The slots share no members and need no set-up, so they can run alone or in any order. A slot
// ending in _data supplies the rows for the slot of the same name without that ending.
class TestCatalogueRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row compares the whole printed entry, so a change to a field the row does not mention
    // fails it too. Missing ids and scores read as 0, a missing title or picture as empty text,
    // and the other fields print as null.
    void entryReadsLoosely_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // the entry's description
        QTest::newRow("ids and score as text")
            << R"({"vod_id": "12", "t_id": "3", "title": "t", "score": "8.5"})"
            << "RankItem(vodId: 12, tId: 3, title: t, subtitle: null, vodYear: null, vodContinue: null, vodDirector: null, "
               "vodActor: null, score: 8.5, vodPic: , previewPic: null, previewUrl: null)";
        // A text with digits after a letter is not read in part: "x12" gives 0, not 12. A value of
        // the wrong kind, such as the list in t_id, also gives 0 and does not throw.
        QTest::newRow("unreadable numbers are 0")
            << R"({"vod_id": "x12", "t_id": [1], "score": "high"})"
            << "RankItem(vodId: 0, tId: 0, title: , subtitle: null, vodYear: null, vodContinue: null, vodDirector: null, "
               "vodActor: null, score: 0, vodPic: , previewPic: null, previewUrl: null)";
        // The update note comes from vod_continu when vod_continue is missing. Empty texts in
        // optional fields turn into null, while the title, which is not optional, stays an empty
        // text.
        QTest::newRow("older update key, empty texts absent")
            << R"({"vod_continu": "更新至10集", "sub_title": "", "vod_director": "", "pre_video": "", "pic": "p"})"
            << "RankItem(vodId: 0, tId: 0, title: , subtitle: null, vodYear: null, vodContinue: 更新至10集, vodDirector: null, "
               "vodActor: null, score: 0, vodPic: p, previewPic: null, previewUrl: null)";
        QTest::newRow("current update key wins")
            << R"({"vod_continue": "全12集", "vod_continu": "更新至10集"})"
            << "RankItem(vodId: 0, tId: 0, title: , subtitle: null, vodYear: null, vodContinue: 全12集, vodDirector: null, "
               "vodActor: null, score: 0, vodPic: , previewPic: null, previewUrl: null)";
        // Only the day is kept; the time after it is dropped.
        QTest::newRow("date with time")
            << R"({"vod_year": "2023-05-01 20:00:00"})"
            << "RankItem(vodId: 0, tId: 0, title: , subtitle: null, vodYear: 2023-05-01, vodContinue: null, vodDirector: null, "
               "vodActor: null, score: 0, vodPic: , previewPic: null, previewUrl: null)";
        QTest::newRow("a bare year is no date")
            << R"({"vod_year": 2019})"
            << "RankItem(vodId: 0, tId: 0, title: , subtitle: null, vodYear: null, vodContinue: null, vodDirector: null, "
               "vodActor: null, score: 0, vodPic: , previewPic: null, previewUrl: null)";
        // 30 February is refused as a whole, not rolled over into March.
        QTest::newRow("an impossible day is no date")
            << R"({"vod_year": "2023-02-30"})"
            << "RankItem(vodId: 0, tId: 0, title: , subtitle: null, vodYear: null, vodContinue: null, vodDirector: null, "
               "vodActor: null, score: 0, vodPic: , previewPic: null, previewUrl: null)";
    }
    void entryReadsLoosely() {
        // The rows hold Chinese text, and the JSON parser takes UTF-8 bytes, hence the toUtf8()
        // below.
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(RankItem::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()).toString(), expected);
    }
    void pagesAndPrintedForm() {
        // An empty object is a valid page here and equals a default-built one, unlike the related
        // rankings further down, which throw without a name.
        const RankPagination empty = RankPagination::fromJson({});
        QCOMPARE(empty, RankPagination{});
        const RankPagination p = RankPagination::fromJson(
            QJsonDocument::fromJson(R"({"cate_id": "7", "total": "13", "page_size": 6, "is_more": true, "list": [{"title": "a"}, 3]})")
                .object());
        QCOMPARE(p.cateId, 7);
        // The total is the answer's own number and is not counted from the list, which holds one
        // record here.
        QCOMPARE(p.total, 13);
        QCOMPARE(p.pageSize, 6);
        QVERIFY(p.hasMore);
        // The list has two elements, but the bare 3 is not an object and is skipped without
        // failing the page.
        QCOMPARE(p.list.size(), 1);

        // The printed entry names its ids as the client does, its picture "vod_pic" and its date in ISO form.
        const RankItem item = RankItem::fromJson(
            QJsonDocument::fromJson(R"({"vod_id": 5, "t_id": 2, "pic": "p", "vod_year": "20230501", "score": 7})").object());
        const QJsonObject printed = item.toJson();
        QCOMPARE(printed.value("vodId").toInt(), 5);
        QCOMPARE(printed.value("tId").toInt(), 2);
        QCOMPARE(printed.value("vod_pic").toString(), QStringLiteral("p"));
        // The input was the compact "20230501", so this checks both that the form without dashes
        // is read and that it is printed with them.
        QCOMPARE(printed.value("vod_year").toString(), QStringLiteral("2023-05-01"));
        QCOMPARE(printed.value("score").toDouble(), 7.0);

        // A related ranking without a name is no record.
        QVERIFY_THROWS_EXCEPTION(DecodeError, SubRankPagination::fromJson(QJsonObject{{"cate_id", 1}}));
        QVERIFY_THROWS_EXCEPTION(DecodeError, SubRankItem::fromJson(QJsonObject{{"cate_id", 1}}));
        // A number is good enough as a name, so 5 does not throw. The page size is read from
        // pageSize here, whereas the RankPagination answer above used page_size.
        QCOMPARE(SubRankPagination::fromJson(QJsonObject{{"name", 5}, {"pageSize", "6"}}).pageSize, 6);
    }

    // -1 stands for a gap. Up to 7 pages are listed in full; beyond that there are seven entries.
    // With 20 pages, pages 1 to 4 show the first five, pages 17 to 20 the last five, and those
    // between show the current page with its two neighbours.
    void displayPages_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("none") << 1 << 0 << QList<int>{};
        QTest::newRow("7 pages") << 3 << 7 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("20, page 1") << 1 << 20 << QList<int>{1, 2, 3, 4, 5, -1, 20};
        QTest::newRow("20, page 4") << 4 << 20 << QList<int>{1, 2, 3, 4, 5, -1, 20};
        QTest::newRow("20, page 5") << 5 << 20 << QList<int>{1, -1, 4, 5, 6, -1, 20};
        QTest::newRow("20, page 16") << 16 << 20 << QList<int>{1, -1, 15, 16, 17, -1, 20};
        QTest::newRow("20, page 17") << 17 << 20 << QList<int>{1, -1, 16, 17, 18, 19, 20};
        QTest::newRow("20, page 20") << 20 << 20 << QList<int>{1, -1, 16, 17, 18, 19, 20};
        // The smallest count with a gap: page 5 is among the last four of 8, so it gets the
        // closing form, and -1 stands for pages 2 and 3.
        QTest::newRow("8, page 5") << 5 << 8 << QList<int>{1, -1, 4, 5, 6, 7, 8};
    }
    void displayPages() {
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(QList<int>, pages);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        QCOMPARE((PaginationInfo{.currentPage = current, .totalPages = total}.displayPages()), pages);
    }
    // The count is the total divided by the page size, rounded up: 25 by 10 gives 3, while 20 by
    // 10 gives exactly 2. A missing page size counts as 10.
    void pageCountOfAResult_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("pages");
        QTest::newRow("25, no page size") << R"({"total": 25})" << 3;
        QTest::newRow("25 as text, page size 5") << R"({"total": "25", "pageSize": "5"})" << 5;
        QTest::newRow("20, no page size") << R"({"total": 20})" << 2;
        // Without the fallback this would divide by zero; with 10 in its place, 11 results need 2
        // pages.
        QTest::newRow("page size 0 taken as 10") << R"({"total": 11, "pageSize": 0})" << 2;
        QTest::newRow("no total") << R"({"list": []})" << 0;
    }
    void pageCountOfAResult() {
        QFETCH(QString, json);
        QFETCH(int, pages);
        const SearchResult r = SearchResult::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(PaginationInfo::of(1, r).totalPages, pages);
        // No result at all gives 0 pages, whatever the row.
        QCOMPARE(PaginationInfo::of(1, std::nullopt).totalPages, 0);
    }
    void sortFollowsIntegerKeys_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("order");
        // The keys are compared as numbers. As text they would run "1", "10", "2" and give a, c,
        // b.
        QTest::newRow("object, keys out of order")
            << R"({"sort": {"10": {"value": "c"}, "2": {"value": "b"}, "1": {"value": "a"}}})" << QStringList{"a", "b", "c"};
        QTest::newRow("list kept as it is")
            << R"({"sort": [{"value": "c"}, {"value": "a"}]})" << QStringList{"c", "a"};
        // Numbers become text, and an empty text is kept as a value of its own; only null counts
        // as absent.
        QTest::newRow("values in text form")
            << R"({"sort": [{"value": 3}, {"value": ""}, {"value": null}, {"value": 1.5}]})"
            << QStringList{"3", "", "<none>", "1.5"};
        QTest::newRow("missing") << R"({})" << QStringList{};
    }
    void sortFollowsIntegerKeys() {
        QFETCH(QString, json);
        QFETCH(QStringList, order);
        const SearchCondition c = SearchCondition::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(values(c.sort), order);
        // The rows fill nothing but sort, so the condition is empty exactly when no sort item was
        // read.
        QCOMPARE(c.isEmpty(), order.isEmpty());
    }
    void resultItemReadsLoosely() {
        const SearchResultItem item = SearchResultItem::fromJson(parse(
            R"({"vod_id": 12, "vod_name": "", "vod_scroe": 8.5, "tags": ["剧情", 3, null], "t_id": "4", "is_end": 1, "d_total": null})"));
        // The id is kept as text here, whereas a ranking entry holds it as a number.
        QCOMPARE(item.vodId, QStringLiteral("12"));
        QCOMPARE(item.vodName, std::nullopt);
        QCOMPARE(item.vodScroe, QStringLiteral("8.5"));
        // The number among the tags becomes text and the null is dropped, so three elements leave
        // two.
        QCOMPARE(item.tags, (QStringList{"剧情", "3"}));
        QCOMPARE(item.tId, 4);
        QCOMPARE(item.isEnd, true);
        QCOMPARE(item.dTotal, std::nullopt);
        // Printing and reading back must lose nothing, including which fields are absent.
        QCOMPARE(SearchResultItem::fromJson(item.toJson()), item);
        const SearchResult r = SearchResult::fromJson(parse(R"({"list": [{"vod_id": 1}, "x"]})"));
        // A missing total stays absent and does not become 0 or the length of the list.
        QCOMPARE(r.total, std::nullopt);
        QCOMPARE(r.list.size(), 1);
    }

    // Number fields fall back to 0 when unreadable, like t_sort. Text fields are absent when empty
    // or missing, and a number in their place is turned into text.
    void typeReadsLoosely() {
        const VodType t = VodType::fromJson(QJsonDocument::fromJson(
            R"({"t_id": "7", "t_pid": 0, "t_name": "纪录片", "t_sort": "x", "t_enname": "", "t_des": 5})").object());
        QCOMPARE(t.tId, 7);
        QCOMPARE(t.tPid, 0);
        QCOMPARE(t.tName, QStringLiteral("纪录片"));
        QCOMPARE(t.tSort, 0);
        QCOMPARE(t.tEnname, std::nullopt);
        QCOMPARE(t.tDes, QStringLiteral("5"));
        QCOMPARE(t.tTitle, std::nullopt);
        QCOMPARE(VodType::fromJson(t.toJson()), t);
    }
};

VELMORO_TEST_MAIN(TestCatalogueRecords)
#include "tst_catalogue_records.moc"
