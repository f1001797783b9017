// The list model behind the pages' lists: its roles are the row type's properties, and it tells
// a view about a new list only when the rows differ, and about a next page as inserted rows.
#include "common/widgets/gadget_list_model.h"
#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace velmoro;

namespace {
// A plain value type whose three properties are all the model has to go by: each becomes a role
// under its own name.
struct Row {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int place MEMBER place)
    Q_PROPERTY(QStringList tags MEMBER tags)
public:
    QString name;
    int place = 0;
    QStringList tags;
    // Compares all three fields, so a change in any one of them makes a row differ.
    bool operator==(const Row&) const = default;
};

// The place is the row's position counted from 1, since the size is read before the row is added:
// "b" in {"a", "b"} gets place 2 and the tag "b!". The same name at another position is therefore
// a different row.
QList<Row> rows(const QStringList& names) {
    QList<Row> out;
    for (const QString& n : names) out.append({.name = n, .place = int(out.size()) + 1, .tags = {n + "!"}});
    return out;
}
} // namespace

class TestGadgetListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rolesAreTheRowProperties() {
        GadgetListModel<Row> model;
        // Watches the model's signals and checks its consistency at each change, so it must exist
        // before the first setRows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows({"a", "b"}));
        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.size(), 3);
        const QModelIndex second = model.index(1);
        // Role numbers are looked up by name, which leaves the model free to number them as it
        // likes.
        QCOMPARE(model.data(second, roles.key("name")).toString(), QStringLiteral("b"));
        QCOMPARE(model.data(second, roles.key("place")).toInt(), 2);
        QCOMPARE(model.data(second, roles.key("tags")).toStringList(), QStringList{"b!"});
        // Roles that no property stands behind, and an index past the last row, give an invalid
        // QVariant rather than some default value.
        QVERIFY(!model.data(second, Qt::DisplayRole).isValid());
        QVERIFY(!model.data(second, Qt::UserRole + 4).isValid());
        QVERIFY(!model.data(model.index(2), roles.key("name")).isValid());
    }

    // A next page is inserted after the rows the view already shows (a reset would send the
    // view back to its top while the viewer scrolls on).
    void newRowsReachTheView_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::newRow("the same rows") << QStringList{"a", "b"} << QStringList{"a", "b"} << false << 0 << 0;
        // The length is the same and only the second row differs, yet this is a reset; the count
        // must then stay silent.
        QTest::newRow("one row differs") << QStringList{"a", "b"} << QStringList{"a", "c"} << true << 0 << 0;
        QTest::newRow("a row more") << QStringList{"a"} << QStringList{"a", "b"} << false << 1 << 0;
        QTest::newRow("a page more") << QStringList{"a", "b"} << QStringList{"a", "b", "c", "d"} << false << 2 << 0;
        QTest::newRow("cut at the end") << QStringList{"a", "b", "c"} << QStringList{"a"} << false << 0 << 2;
        // Longer alone doesn't make it a next page: the old rows must all stand unchanged at the
        // front, and here "x" has taken the first place.
        QTest::newRow("longer, first row differs") << QStringList{"a"} << QStringList{"x", "a"} << true << 0 << 0;
        // An empty list has no rows to keep in view, so filling it is a reset, not an insertion;
        // emptying one is a reset as well.
        QTest::newRow("filled from empty") << QStringList{} << QStringList{"a"} << true << 0 << 0;
        QTest::newRow("emptied") << QStringList{"a"} << QStringList{} << true << 0 << 0;
        QTest::newRow("empty again") << QStringList{} << QStringList{} << false << 0 << 0;
    }
    void newRowsReachTheView() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, reset);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        GadgetListModel<Row> model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before));
        // The spies are attached after the first fill, so only the change from before to after is
        // counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy counts(&model, &GadgetListModelBase::countChanged);
        model.setRows(rows(after));
        QCOMPARE(resets.count(), reset ? 1 : 0);
        QCOMPARE(inserts.count(), inserted ? 1 : 0);
        // The signal carries the parent, the first and the last new row, both ends included. Going
        // from two rows to four gives 2 and 3, so 3 - 2 + 1 = 2 rows, in a single signal.
        if (inserted) QCOMPARE(inserts.at(0).at(2).toInt() - inserts.at(0).at(1).toInt() + 1, inserted);
        QCOMPARE(removes.count(), removed ? 1 : 0);
        if (removed) QCOMPARE(removes.at(0).at(2).toInt() - removes.at(0).at(1).toInt() + 1, removed);
        // The count is announced only when the length changes, whether that came by reset,
        // insertion or removal.
        QCOMPARE(counts.count(), before.size() != after.size() ? 1 : 0);
        QCOMPARE(model.count(), after.size());
        QCOMPARE(model.rows(), rows(after));
    }
};

VELMORO_TEST_MAIN(TestGadgetListModel)
#include "tst_gadget_list_model.moc"
