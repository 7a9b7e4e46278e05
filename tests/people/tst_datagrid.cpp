#include "TestSupport.h"

#include "core/Errors.h"
#include "data/Dataset.h"
#include "people/DataGrid.h"
#include "people/PeopleGridColumns.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>

using namespace tessaly;

namespace {

const QString kListed = QStringLiteral("select * from main where 1=1 order by id");

// Three people in one encrypted database, listed in a shown grid of two columns.
struct Fixture {
    Fixture() : cn(test::makeSqlCipherDatabase()) {
        for (const char* name : {"张三", "李四", "王五"}) {
            cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"),
                     {QString::fromUtf8(name)});
        }
        ds.setConnection(cn.get());
        grid.setDataset(&ds);
        grid.setColumns({{QStringLiteral("xm1"), QStringLiteral("姓名"), 80},
                         {QStringLiteral("xb1"), QStringLiteral("性别")}});
        grid.resize(400, 300);
        grid.show();
        ds.setSql(kListed);
        ds.open();
    }
    QStringList stored(const char* field = "xm1") const {
        return test::column(
            *cn, QStringLiteral("select %1 from main order by id").arg(QString::fromLatin1(field)));
    }
    QAbstractItemModel* model() const { return grid.model(); }
    void typeInto(int row, int col, const QString& text) {
        grid.setCurrentIndex(model()->index(row, col));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* editor = grid.findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        test::typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits on a queued call
    }

    test::TempAppFolder folder;
    std::unique_ptr<Connection> cn;
    Dataset ds;
    DataGrid grid;
};

}  // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    // The model's row count must follow every change the dataset makes, in the protocol
    // the views rely on.
    void modelKeepsItsProtocolThroughTheLifecycle() {
        Fixture f;
        QAbstractItemModelTester tester(f.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(f.model()->rowCount(), 3);
        f.ds.append();
        QCOMPARE(f.model()->rowCount(), 4);
        f.ds.setRecNo(0);  // drops the unchanged new record
        QCOMPARE(f.model()->rowCount(), 3);
        f.ds.append();
        f.ds.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1栋"));
        f.ds.setValue(QStringLiteral("xm1"), QStringLiteral("赵六"));
        f.ds.setRecNo(1);  // posts it
        QCOMPARE(f.model()->rowCount(), 4);
        f.ds.remove();
        QCOMPARE(f.model()->rowCount(), 3);
        QCOMPARE(f.model()->index(1, 0).data().toString(), QStringLiteral("王五"));
        f.ds.setSql(QStringLiteral("select * from main where 1=2 "));
        QCOMPARE(f.model()->rowCount(), 0);
        f.ds.open();
        f.ds.edit();  // an edit of an empty list starts a new record
        QCOMPARE(f.model()->rowCount(), 1);
        QCOMPARE(f.stored(), (QStringList{"张三", "王五", "赵六"}));
    }

    void titlesAndNullCells() {
        Fixture f;
        QCOMPARE(f.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("姓名"));
        QCOMPARE(f.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("性别"));
        QCOMPARE(f.model()->columnCount(), 2);  // id and the other fields stay hidden
        QVERIFY(f.model()->index(0, 1).data().isNull());
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(0), 80);
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(1), f.grid.defaultColumnWidth(1));
        QVERIFY(!f.grid.isSortingEnabled());
        QVERIFY(!f.grid.horizontalHeader()->sectionsClickable());
    }

    // A narrow column wraps its title; the title row grows so every line shows.
    void narrowColumnsWrapTheirTitles() {
        Fixture f;
        const int oneLine = f.grid.horizontalHeader()->height();
        f.grid.horizontalHeader()->resizeSection(1, 20);
        QVERIFY(f.grid.horizontalHeader()->height() > oneLine);
        f.grid.horizontalHeader()->resizeSection(1, 200);
        QCOMPARE(f.grid.horizontalHeader()->height(), oneLine);
    }

    // Typing in a cell changes the pending record only; leaving the row writes it.
    void editingInPlaceIsWrittenWhenTheRowIsLeft() {
        Fixture f;
        QSignalSpy resets(f.model(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(f.model(), &QAbstractItemModel::dataChanged);
        f.typeInto(1, 1, QStringLiteral("男"));
        QCOMPARE(f.ds.state(), Dataset::State::Edit);
        QCOMPARE(f.model()->index(1, 1).data().toString(), QStringLiteral("男"));
        QCOMPARE(f.stored("xb1"), (QStringList{"<null>", "<null>", "<null>"}));
        QVERIFY(changed.count() > 0);
        QCOMPARE(resets.count(), 0);
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.ds.state(), Dataset::State::Browse);
        QCOMPARE(f.ds.recNo(), 2);
        QCOMPARE(f.stored("xb1"), (QStringList{"<null>", "男", "<null>"}));
    }

    // An editor opened and left without a change commits its text: a null cell stays null
    // and nothing becomes pending.
    void editorLeftUnchangedChangesNothing() {
        Fixture f;
        f.grid.setCurrentIndex(f.model()->index(0, 1));
        QTest::keyClick(&f.grid, Qt::Key_F2);
        QVERIFY(f.grid.findChild<QLineEdit*>());
        QTest::keyClick(f.grid.findChild<QLineEdit*>(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!f.ds.isModified());
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.stored("xb1"), (QStringList{"<null>", "<null>", "<null>"}));
    }

    void keyboardRowCommands_data() {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("stored");
        const QStringList all{"张三", "李四", "王五"};
        QTest::newRow("insert appends")
            << 0 << int(Qt::Key_Insert) << 0 << QList<bool>{} << 4 << all;
        QTest::newRow("down on the last row appends")
            << 2 << int(Qt::Key_Down) << 0 << QList<bool>{} << 4 << all;
        QTest::newRow("down elsewhere only moves")
            << 0 << int(Qt::Key_Down) << 0 << QList<bool>{} << 3 << all;
        QTest::newRow("ctrl+delete confirmed")
            << 1 << int(Qt::Key_Delete) << int(Qt::ControlModifier) << QList<bool>{true} << 2
            << QStringList{"张三", "王五"};
        QTest::newRow("ctrl+delete refused") << 1 << int(Qt::Key_Delete) << int(Qt::ControlModifier)
                                             << QList<bool>{false} << 3 << all;
    }
    void keyboardRowCommands() {
        QFETCH(int, startRow);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<bool>, answers);
        Fixture f;
        for (bool a : answers) {
            Dialogs::setNextAnswer(a);
        }
        f.grid.setCurrentIndex(f.model()->index(startRow, 0));
        QCOMPARE(f.ds.recNo(), startRow);
        QTest::keyClick(&f.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QFETCH(int, rows);
        QFETCH(QStringList, stored);
        QCOMPARE(f.model()->rowCount(), rows);
        QCOMPARE(f.stored(), stored);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Confirm).size(), answers.size());
        QCOMPARE(f.grid.currentIndex().row(), f.ds.recNo());
    }

    void readOnlyGridRefusesChanges() {
        Fixture f;
        f.grid.setReadOnly(true);
        QVERIFY(!(f.model()->flags(f.model()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!f.model()->setData(f.model()->index(0, 0), QStringLiteral("x")));
        f.grid.setCurrentIndex(f.model()->index(2, 0));
        QTest::keyClick(&f.grid, Qt::Key_Insert);
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.model()->rowCount(), 3);
        QCOMPARE(f.ds.state(), Dataset::State::Browse);
    }

    // Leaving a row whose record the database refuses keeps both the record and the row.
    void refusedPostKeepsTheGridOnThePendingRow() {
        Fixture f;
        f.cn->exec(
            QStringLiteral("create trigger no_x before update on main "
                           "when new.xm1='坏' begin select raise(abort, 'refused'); end"));
        f.typeInto(0, 0, QStringLiteral("坏"));
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(f.ds.state(), Dataset::State::Edit);
        QCOMPARE(f.ds.recNo(), 0);
        QCOMPARE(f.grid.currentIndex().row(), 0);
    }

    // The model passes a refused change on to its caller: the editing grid reports it.
    void refusedChangeReachesTheCaller() {
        Fixture f;
        f.cn->exec(
            QStringLiteral("create trigger no_x before update on main "
                           "when new.xm1='坏' begin select raise(abort, 'refused'); end"));
        f.ds.setValue(QStringLiteral("xm1"), QStringLiteral("坏"));
        QVERIFY_THROWS_EXCEPTION(
            AppError, f.model()->setData(f.model()->index(1, 0), QStringLiteral("周七")));
        QVERIFY(Dialogs::records().isEmpty());
        QCOMPARE(f.ds.recNo(), 0);
        QCOMPARE(f.stored(), (QStringList{"张三", "李四", "王五"}));
    }

    // A cell takes what the entry window's box for the field takes, counted in GB18030 bytes.
    void cellEditorsKeepTheColumnsByteLimit_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("name of 16 Chinese characters")
            << "xm1" << QString(16, QChar(0x6C49)) << QString(15, QChar(0x6C49));
        QTest::newRow("name of 35 letters") << "xm1" << QString(35, 'x') << QString(30, 'x');
        QTest::newRow("sex: 10 bytes") << "xb1" << QStringLiteral("男男男男男男") << "男男男男男";
        QTest::newRow("room within its width") << "fh1"
                                               << "01-01"
                                               << "01-01";
    }
    void cellEditorsKeepTheColumnsByteLimit() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Fixture f;
        f.grid.setColumns(peopleGridColumns(f.grid));
        int col = 0;
        while (f.grid.columns().at(col).field != field) {
            ++col;
        }
        f.typeInto(0, col, typed);
        QCOMPARE(f.ds.text(field), kept);
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.stored(qPrintable(field)).first(), kept);
    }

    // A new row typed into without building or name is not stored when the clerk leaves it:
    // the entry window's message is shown and the row stays pending.
    void rowWithoutBuildingOrNameIsNotPostedWhenLeft() {
        Fixture f;
        f.grid.setCurrentIndex(f.model()->index(2, 0));
        QTest::keyClick(&f.grid, Qt::Key_Insert);
        f.typeInto(3, 1, QStringLiteral("男"));
        QTest::keyClick(&f.grid, Qt::Key_Up);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList{"单位或组楼号不能为空"});
        QCOMPARE(f.ds.state(), Dataset::State::Insert);
        QCOMPARE(f.grid.currentIndex().row(), 3);
        QCOMPARE(f.stored(), (QStringList{"张三", "李四", "王五"}));
    }

    // A register table without its key column is shown, explained once, and not changed:
    // deleting one of two equal rows would delete both.
    void tableWithoutKeyIsOnlyShown() {
        Fixture f;
        f.ds.close();
        f.cn->exec(QStringLiteral("drop table main"));
        f.cn->exec(QStringLiteral("create table main(dwhzlh1 text, xm1 text, xb1 text)"));
        for (int i = 0; i < 2; ++i) {
            f.cn->exec(QStringLiteral("insert into main values('1栋', '张三', '男')"));
        }
        f.ds.setSql(QStringLiteral("select * from main"));
        f.ds.open();
        const QStringList told = Dialogs::texts(Dialogs::Kind::Plain);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(QStringLiteral("只能查看")), qPrintable(told[0]));
        QVERIFY(!(f.model()->flags(f.model()->index(0, 0)) & Qt::ItemIsEditable));
        f.grid.setCurrentIndex(f.model()->index(1, 0));
        Dialogs::setNextAnswer(true);
        QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(&f.grid, Qt::Key_Insert);
        QCOMPARE(f.model()->rowCount(), 2);
        QCOMPARE(f.cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(), 2);
        f.ds.setSql(QStringLiteral("select * from main where xm1='张三'"));
        f.ds.open();
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain).size(), 1);
    }

    // A long list is read as the grid reaches its end: scrolling there reads on, Down on the
    // last row read moves on instead of adding a record, and the grid follows a read to the end.
    void rowsAreReadAsTheGridReachesThem() {
        Fixture f;
        {
            Transaction t(*f.cn);
            for (int i = 0; i < 500; ++i) {
                f.cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('2栋', ?)"),
                           {QStringLiteral("P%1").arg(i)});
            }
            t.commit();
        }
        f.ds.setFetchOnDemand(true);
        f.ds.setSql(kListed);
        f.ds.open();
        QCOMPARE(f.model()->rowCount(), Dataset::kFirstRows);
        const int last = f.model()->rowCount() - 1;
        f.grid.setFocus();
        f.grid.setCurrentIndex(f.model()->index(last, 0));
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.ds.state(), Dataset::State::Browse);
        QCOMPARE(f.ds.recNo(), last + 1);
        QCOMPARE(f.grid.currentIndex().row(), last + 1);
        const int read = f.model()->rowCount();
        QVERIFY(f.ds.canFetchMore());
        f.grid.scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY(f.model()->rowCount() > read);
        // The tester reads on too, as a view may, and checks each step of it.
        QAbstractItemModelTester tester(f.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.ds.fetchAll();
        QCOMPARE(f.grid.exportTable().rowCount, 503);
        QCOMPARE(f.model()->rowCount(), 503);
        QCOMPARE(f.model()->index(502, 0).data().toString(), QStringLiteral("P499"));
        QCOMPARE(f.cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(), 503);
    }

    // Down on the last row read while the next rows are still being looked for stays there
    // instead of starting a new record; once they are found it moves on to them.
    void downWaitsForRowsStillBeingLookedFor() {
        Fixture f;
        // Far beyond the first ranges of keys, which the grid may read as it lays out.
        for (int i = 0; i < 5; ++i) {
            f.cn->exec(QStringLiteral("insert into main(id, dwhzlh1, xm1) values(?, '2栋', ?)"),
                       {1000000000 + i, QStringLiteral("张%1").arg(i)});
        }
        f.ds.setFetchOnDemand(true);
        f.ds.setFetchBudget(0);  // one range of keys per turn
        f.ds.setSql(QStringLiteral("select * from main where xm1 like ?"),
                    {QStringLiteral("%张%")});
        f.ds.open();
        QCOMPARE(f.ds.recordCount(), 1);
        QVERIFY(f.ds.isReading());
        f.grid.setFocus();
        f.grid.setCurrentIndex(f.model()->index(0, 0));
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.ds.state(), Dataset::State::Browse);
        QCOMPARE(f.ds.recordCount(), 1);
        QCOMPARE(f.grid.currentIndex().row(), 0);
        while (f.ds.isReading()) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.model()->rowCount(), 6);
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.ds.state(), Dataset::State::Browse);
        QCOMPARE(f.grid.currentIndex().row(), 1);
        QCOMPARE(f.ds.recNo(), 1);
        QCOMPARE(f.cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(), 8);
    }

    void exportTableHoldsEveryRowWithThePendingOne() {
        Fixture f;
        f.ds.append();
        f.ds.setValue(QStringLiteral("dwhzlh1"), QStringLiteral("1栋"));
        f.ds.setValue(QStringLiteral("xm1"), QStringLiteral("赵六"));
        const ExportTable t = f.grid.exportTable();
        QCOMPARE(t.headers, (QStringList{"姓名", "性别"}));
        QCOMPARE(t.rowCount, 4);
        QCOMPARE(t.cell(0, 0), QStringLiteral("张三"));
        QCOMPARE(t.cell(3, 0), QStringLiteral("赵六"));
        QCOMPARE(t.cell(3, 1), QString());
        f.ds.close();
        QCOMPARE(f.grid.exportTable().rowCount, 0);
    }
};

TESSALY_TEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
