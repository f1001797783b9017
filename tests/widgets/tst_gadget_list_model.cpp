// The list model behind the pages' lists: its roles are the row type's properties, and it tells
// a view about a new list only when the rows differ.
#include "common/widgets/gadget_list_model.h"
#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace velmoro;

namespace {
struct Row {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int place MEMBER place)
    Q_PROPERTY(QStringList tags MEMBER tags)
public:
    QString name;
    int place = 0;
    QStringList tags;
    bool operator==(const Row&) const = default;
};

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
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows({"a", "b"}));
        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.size(), 3);
        const QModelIndex second = model.index(1);
        QCOMPARE(model.data(second, roles.key("name")).toString(), QStringLiteral("b"));
        QCOMPARE(model.data(second, roles.key("place")).toInt(), 2);
        QCOMPARE(model.data(second, roles.key("tags")).toStringList(), QStringList{"b!"});
        QVERIFY(!model.data(second, Qt::DisplayRole).isValid());
        QVERIFY(!model.data(second, Qt::UserRole + 4).isValid());
        QVERIFY(!model.data(model.index(2), roles.key("name")).isValid());
    }

    void newRowsReachTheView_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("countChanged");
        QTest::newRow("the same rows") << QStringList{"a", "b"} << QStringList{"a", "b"} << false << false;
        QTest::newRow("one row differs") << QStringList{"a", "b"} << QStringList{"a", "c"} << true << false;
        QTest::newRow("a row more") << QStringList{"a"} << QStringList{"a", "b"} << true << true;
        QTest::newRow("emptied") << QStringList{"a"} << QStringList{} << true << true;
        QTest::newRow("empty again") << QStringList{} << QStringList{} << false << false;
    }
    void newRowsReachTheView() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, reset);
        QFETCH(bool, countChanged);
        GadgetListModel<Row> model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &GadgetListModelBase::countChanged);
        model.setRows(rows(after));
        QCOMPARE(resets.count(), reset ? 1 : 0);
        QCOMPARE(counts.count(), countChanged ? 1 : 0);
        QCOMPARE(model.count(), after.size());
        QCOMPARE(model.rows(), rows(after));
    }
};

VELMORO_TEST_MAIN(TestGadgetListModel)
#include "tst_gadget_list_model.moc"
