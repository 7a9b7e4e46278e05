/*
 * Exercises the register page against a scratch office database: searching, adding, editing and
 * deleting people, status changes, history, reverse lookup, export and the identity number check.
 * A test seeds rows, queues answers, file names or scripts with Dialogs, and only then clicks,
 * because the click runs straight through the dialogs it opens. Outcomes are checked on two sides,
 * the grid through Fixture::listed and the table through Fixture::stored or storedRows, since a
 * pending record shows in one and not in the other. For long lists the fetch budget is set to 0
 * and ProgressClerk acts from within the progress window, so writes and cancellations land in the
 * middle of a read.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "core/TextCodec.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "io/SpreadsheetReader.h"
#include "people/DataGrid.h"
#include "people/PersonHistoryDialog.h"
#include "people/RegisterPage.h"
#include "people/TFPeople.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace tessaly;

namespace {

// page stays null when no database could be opened, so tests that choose their backend must pass
// TESSALY_REQUIRE_DATABASE before they use it. The search columns are filled here because search()
// picks one by its title.
struct Fixture : test::Office {
    explicit Fixture(const QString& kind = QStringLiteral("MDB")) : Office(kind) {
        if (dm) {
            page = window().people;
            page->FillSearchColumns();
        }
    }
    // Reads the table itself and not the grid, so records that are still pending do not show up.
    // The order by id makes the result follow the order of insertion.
    QStringList stored() const {
        return column(QStringLiteral("select xm1 from main order by id"));
    }
    // The names the grid lists, sorted (the statements impose no order).
    QStringList listed() const {
        QStringList out;
        const QAbstractItemModel* m = page->DBGridEh1->model();
        const int nameCol = 3;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QVariant v = m->index(r, nameCol).data();
            // A null name gets a visible mark, because toString() would turn it into an empty
            // string and hide the difference from the person whose name really is empty.
            out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        // QString sorts by character code and not by stroke or pronunciation, so expected lists
        // have to be written as 丙, 乙, 甲 (U+4E19, U+4E59, U+7532).
        out.sort();
        return out;
    }
    void search(const QString& title, const QString& value) {
        page->MainCombo->setCurrentIndex(page->MainCombo->findText(title));
        // An unknown title gives index -1, which this check turns into a failure. It leaves only
        // this helper, so the calling test still runs on.
        QCOMPARE(page->MainCombo->currentText(), title);
        page->Edit4->setText(value + QStringLiteral("?"));  // so that the value below is a change
        page->Edit4->setText(value);
    }

    RegisterPage* page = nullptr;
};

// count people with keys far apart and every field set ("a7", "b7" ... for the seventh): a
// range of keys then holds few of them, so reading them all takes many steps.
void spreadPeople(Connection& cn, int count) {
    QStringList fields;
    QStringList marks{QStringLiteral("?")};
    for (int c = 0; c < 20; ++c) {
        fields << peopleField(c);
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into main(id, %1) values(%2)")
                               .arg(fields.join(u','), marks.join(u','));
    Transaction t(cn);
    for (int i = 1; i <= count; ++i) {
        // Person 7 gets key 7000 and person 300 gets key 300000.
        Params values{qint64(i) * 1000};
        for (int c = 0; c < 20; ++c) {
            // The letter follows the column: column 0 gives "a7" for person 7, column 3, the name,
            // gives "d7", and column 7, the identity number, gives "h7".
            values << QStringLiteral("%1%2").arg(QChar(u'a' + c)).arg(i);
        }
        cn.exec(insert, values);
    }
    // The rows are committed before the tests open a second connection, which could not see them
    // otherwise.
    t.commit();
}

// The titles and then each person of main as the register lists them, in key order.
QList<QStringList> storedRows(Connection& cn) {
    QStringList fields;
    for (int c = 0; c < 20; ++c) {
        fields << peopleField(c);
    }
    return QList<QStringList>{test::gridTitles()} +
           test::textRows(cn,
                          QStringLiteral("select %1 from main order by id").arg(fields.join(u',')));
}

// Reads sheet 0, which for a CSV file is its only content. The file must exist and open, since the
// reader is used without a further look.
QList<QStringList> fileRows(const QString& path) {
    QList<QStringList> rows;
    SpreadsheetReader::open(path)->readRows(0, [&rows](const SheetRow& row) {
        rows << row.cells;
        return true;
    });
    return rows;
}

// Presses 取消 in the progress window once it says label; records every label it showed and
// whether it kept the other windows from input. When write is given, it runs once there.
struct ProgressClerk {
    explicit ProgressClerk(const QString& cancelAt = {}, std::function<void()> write = {})
        : watch([this, cancelAt, write](QProgressDialog* d) {
              // The callback sees the same window many times; each text is kept once, in order of
              // first appearance.
              if (!labels.contains(d->labelText())) {
                  labels << d->labelText();
              }
              // One sighting without application modality turns this false for good.
              modal = modal && d->windowModality() == Qt::ApplicationModal;
              if (write && !wrote) {
                  // Set before the call, so a write that throws, or that lets the callback run
                  // again, is not repeated.
                  wrote = true;
                  // An exception must not escape into Qt's event handling. Its text is kept
                  // instead, and the test compares writeFailure with an empty string once the
                  // click has returned.
                  try {
                      write();
                  } catch (const std::exception& e) {
                      writeFailure = QString::fromUtf8(e.what());
                  }
              }
              // Needs an exact match of the label, so a test can let the reading phase pass and
              // cancel a later one. The flag keeps it to a single cancellation.
              if (!cancelAt.isEmpty() && d->labelText() == cancelAt && !cancelled) {
                  cancelled = true;
                  for (QPushButton* b : d->findChildren<QPushButton*>()) {
                      if (b->text() == QStringLiteral("取消")) {
                          QTest::mouseClick(b, Qt::LeftButton);
                      }
                  }
              }
          }) {}

    QStringList labels;
    bool modal = true;
    bool wrote = false;
    bool cancelled = false;
    QString writeFailure;
    // Declared last on purpose: members are built in this order and destroyed in reverse, so the
    // fields the callback uses exist for as long as the watch does.
    test::ProgressWatch watch;
};

// Queues an entry window that types a building and a name and is closed without saving.
void typeThenClose(const QString& building, const QString& name) {
    Dialogs::setNextModal([building, name](QDialog* d) {
        auto* w = static_cast<TFPeople*>(d);
        if (!building.isEmpty()) {
            w->Edit1->setText(building);
        }
        if (!name.isEmpty()) {
            w->Edit4->setText(name);
        }
        // Closing this way neither posts nor cancels the record; it stays pending in the dataset,
        // and the page's next action decides what becomes of it.
        w->SpeedButton2->click();
    });
}

}  // namespace

class TestRegisterPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void search_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("names");
        // Written in the order listed() sorts: the ideographic space U+3000 comes before 三
        // (U+4E09), and the backslash before the underscore. The person with a null name is
        // absent, since a null never matches a like.
        const QStringList nonNull{"",    "100%纯", "O'Brien",    "a\\b",
                                  "a_b", "axb",    "张\u3000三", "张三"};
        // The value goes into a like pattern with its wildcards alive: "a_b" also finds "axb" and
        // "a\b", while a lone "_" leaves out only the empty name. Plain blanks at the ends are
        // trimmed, so "  张 " finds both people named 张, but U+3000 counts as part of the value.
        const struct {
            const char* name;
            const char* title;
            const char* value;
            QStringList names;
        } cases[] = {
            {"quote is a character", "姓名", "'", {"O'Brien"}},
            {"quote inside a word", "姓名", "O'B", {"O'Brien"}},
            {"percent is a wildcard", "姓名", "%", nonNull},
            {"underscore is a wildcard", "姓名", "a_b", {"a\\b", "a_b", "axb"}},
            {"one underscore needs one character",
             "姓名",
             "_",
             {"100%纯", "O'Brien", "a\\b", "a_b", "axb", "张\u3000三", "张三"}},
            {"backslash is a character", "姓名", "a\\b", {"a\\b"}},
            {"ideographic space is kept", "姓名", "\u3000三", {"张\u3000三"}},
            {"empty value lists all but nulls", "姓名", "", nonNull},
            {"blanks around the value go", "姓名", "  张 ", {"张\u3000三", "张三"}},
            {"no match", "姓名", "李", {}},
            {"another column", "房号", "01-0", {"O'Brien", "张三"}},
            {"title with a blank", "是 否暂住", "是", {"a_b"}},
        };
        // Each case runs on both backends, as quoting, backslash and wildcard handling are where
        // two SQL dialects may differ.
        for (const char* kind : {"MDB", "SQL"}) {
            for (const auto& c : cases) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, c.name)))
                    << QString::fromLatin1(kind) << QString::fromUtf8(c.title)
                    << QString::fromUtf8(c.value) << c.names;
            }
        }
    }
    void search() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, value);
        QFETCH(QStringList, names);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        f.person("1栋", "01-01", QStringLiteral("张三"));
        f.person("1栋", "01-02", QStringLiteral("O'Brien"));
        f.person("1栋", QVariant(), QStringLiteral("100%纯"));
        f.person("1栋", "02-01", QStringLiteral("a_b"));
        f.person("2栋", "02-01", QStringLiteral("axb"));
        // This empty name and the null in the next row are separate cases: the empty search must
        // list the first and leave out the second.
        f.person("2栋", "02-02", QString(""));
        f.person("2栋", "02-03", QVariant());
        f.person("3栋", "03-01", QStringLiteral("a\\b"));
        f.person("3栋", "03-02", QStringLiteral("张\u3000三"));
        // The only value in that column, so the search under the title "是 否暂住" has exactly one
        // person to find.
        f.dm->cn->exec(QStringLiteral("update main set sfzz1='是' where xm1='a_b'"));
        f.search(title, value);
        QVERIFY(f.page->ADOQPeople->isActive());
        QCOMPARE(f.listed(), names);
        // Neither an error nor any other message may appear, even for a quote or a search without
        // a match.
        QVERIFY(Dialogs::records().isEmpty());
    }

    // Keys typed faster than a search of a large register reads: each change starts a new
    // search, the grid ends with the rows of the last text only, and the window was never kept
    // waiting for rows (the register reads one range of keys per turn here).
    void theGridShowsTheLastTextTyped_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void theGridShowsTheLastTextTyped() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        Connection& cn = *f.dm->cn;
        {
            Transaction t(cn);
            // Names run from P0000 to P5999. "P59" therefore matches just the last hundred, while
            // the shorter texts typed on the way, "P" and "P5", match 6000 and 1000.
            for (int i = 0; i < 6000; ++i) {
                cn.exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1栋', ?)"),
                        {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))});
            }
            t.commit();
        }
        Dataset& people = *f.page->ADOQPeople;
        // Set before the typing, so that none of the three searches can finish inside a keystroke.
        people.setFetchBudget(0);
        f.page->MainCombo->setCurrentIndex(f.page->MainCombo->findText(QStringLiteral("姓名")));
        QTest::keyClicks(f.page->Edit4, QStringLiteral("P59"));
        // Still reading right after the last key, which shows that typing did not wait for the
        // rows.
        QVERIFY(people.isReading());
        // The like's pattern is the last value, after the gram index's.
        QCOMPARE(people.params().last(), QVariant(QStringLiteral("%P59%")));
        // The remaining steps run from the event loop, so they advance only while events are
        // processed.
        while (people.isReading()) {
            QCoreApplication::processEvents();
        }
        QStringList wanted;
        for (int i = 5900; i < 6000; ++i) {
            wanted << QStringLiteral("P%1").arg(i);
        }
        // Reading may pause before the end of the result, so at this point the names are only
        // checked for belonging to the last search. A single row left over from "P" or "P5" would
        // fail. The exact comparison follows after fetchAll().
        const QStringList shown = f.listed();
        QVERIFY(!shown.isEmpty());
        for (const QString& name : shown) {
            QVERIFY2(wanted.contains(name), qPrintable(name));
        }
        people.fetchAll();
        QCOMPARE(f.listed(), wanted);
        QVERIFY(Dialogs::records().isEmpty());
    }

    // Every column can be searched: each title finds the one person with a mark in that field.
    void searchReachesEveryColumn() {
        Fixture f;
        // Person i is named "p<i>" and carries the mark "k<i>k" in field i. The closing k matters,
        // because a search for "k1" would also find k10 to k19.
        for (int i = 0; i < 20; ++i) {
            // The name column needs its own branch: the insert below would list xm1 twice. Here
            // the name itself is the mark, and the expected value further down follows suit.
            if (peopleField(i) == QLatin1String("xm1")) {
                f.person(QVariant(), QVariant(), QStringLiteral("k%1k").arg(i));
                continue;
            }
            f.dm->cn->exec(
                QStringLiteral("insert into main(xm1, %1) values(?, ?)").arg(peopleField(i)),
                {QStringLiteral("p%1").arg(i), QStringLiteral("k%1k").arg(i)});
        }
        for (int i = 0; i < 20; ++i) {
            // Relies on gridTitles() and peopleField() counting the columns in the same order.
            f.search(test::gridTitles().at(i), QStringLiteral("k%1k").arg(i));
            const QString expected = peopleField(i) == QLatin1String("xm1")
                                         ? QStringLiteral("k%1k").arg(i)
                                         : QStringLiteral("p%1").arg(i);
            QCOMPARE(f.listed(), QStringList{expected});
        }
    }

    void searchWithoutColumnsDoesNothing() {
        Fixture f;
        // With no column to search in, the changed text must not open the dataset.
        f.page->MainCombo->clear();
        f.page->Edit4->setText(QStringLiteral("x"));
        QVERIFY(!f.page->ADOQPeople->isActive());
    }

    void fillingTheSearchListTwiceKeepsEachTitleOnce() {
        Fixture f;
        // Moves the selection off the first entry, so that the return to index 0 after refilling
        // is visible.
        f.page->MainCombo->setCurrentIndex(7);
        f.page->FillSearchColumns();
        QStringList items;
        for (int i = 0; i < f.page->MainCombo->count(); ++i) {
            items << f.page->MainCombo->itemText(i);
        }
        QCOMPARE(items, test::gridTitles());
        QCOMPARE(f.page->MainCombo->currentIndex(), 0);
        QCOMPARE(f.page->MainCombo->currentText(), QStringLiteral("单位或组楼号"));
    }

    void searchListIgnoresTheKeyboard() {
        Fixture f;
        // The window is shown so that the combo box can take the focus and react to keys as it
        // would for a user.
        f.w->show();
        f.page->MainCombo->setCurrentIndex(2);
        f.page->MainCombo->setFocus();
        QTest::keyClicks(f.page->MainCombo, QStringLiteral("xyz"));
        // Keys that would move the selection of an ordinary combo box or open its list. Alt+Down
        // is sent separately since it needs a modifier.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown,
                            Qt::Key_Space, Qt::Key_F4}) {
            QTest::keyClick(f.page->MainCombo, key);
        }
        QTest::keyClick(f.page->MainCombo, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(f.page->MainCombo->currentIndex(), 2);
        QCOMPARE(f.page->MainCombo->count(), 20);
    }

    void householdPickListsThatRoomOnly_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void householdPickListsThatRoomOnly() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        // The building name carries a quote, so it must reach the statement as a value. The other
        // two people differ from the household in one part each: 丙 in the room, 丁 in the building.
        f.person("O'Hara楼", "01-02", QStringLiteral("甲"));
        f.person("O'Hara楼", "01-02", QStringLiteral("乙"));
        f.person("O'Hara楼", "01-03", QStringLiteral("丙"));
        f.person("其他楼", "01-02", QStringLiteral("丁"));
        // Set to another column first, so the check at the end proves that ShowHousehold() puts
        // the search column back to the first one.
        f.page->MainCombo->setCurrentIndex(4);
        f.w->CurBuilding = QStringLiteral("O'Hara楼");
        f.w->CurRoom = QStringLiteral("01-02");
        f.page->ShowHousehold();
        QCOMPARE(f.listed(), (QStringList{"乙", "甲"}));
        QCOMPARE(f.page->MainCombo->currentIndex(), 0);
    }

    // The pending record's fate, decided by the page's next action.
    void pendingRecordFate_data() {
        // steps are carried out in order. stored is what the table holds afterwards; listed counts
        // grid rows and includes a pending record. In the first case 甲, 乙 and the posted 丙 are
        // stored, and the empty new record makes 4 rows listed.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("errors");
        const QStringList start{"甲", "乙"};
        QTest::newRow("second add posts a typed record")
            << QStringList{"search", "add-typed", "add-empty"} << QStringList{"甲", "乙", "丙"} << 4
            << 0;
        QTest::newRow("second add drops an empty record")
            << QStringList{"search", "add-empty", "add-empty"} << start << 3 << 0;
        QTest::newRow("delete drops a pending new record")
            << QStringList{"search", "add-typed", "delete"} << start << 2 << 0;
        QTest::newRow("delete removes the record whose edit was pending")
            << QStringList{"search", "edit-typed", "delete"} << QStringList{"乙"} << 1 << 0;
        QTest::newRow("search drops a typed record")
            << QStringList{"search", "add-typed", "search"} << start << 2 << 0;
        QTest::newRow("search drops a typed edit")
            << QStringList{"search", "edit-typed", "search"} << start << 2 << 0;
        // The typed name replaces 甲 on the first record, and leaving the row posts it. The key is
        // unchanged, so 丙 comes first in the stored list.
        QTest::newRow("moving to another row posts a typed edit")
            << QStringList{"search", "edit-typed", "down"} << QStringList{"丙", "乙"} << 2 << 0;
        QTest::newRow("edit again reopens the same pending record")
            << QStringList{"search", "add-typed", "edit-save"} << QStringList{"甲", "乙", "丙"} << 3
            << 0;
        // Without a search before it, adding opens a list that lacks 甲 and 乙: the 2 rows are the
        // posted 丙 and the new empty record.
        QTest::newRow("add on a closed list lists only the added")
            << QStringList{"add-typed", "add-empty"} << QStringList{"甲", "乙", "丙"} << 2 << 0;
        QTest::newRow("edit on a closed list is refused")
            << QStringList{"edit-typed"} << start << 0 << 1;
        QTest::newRow("delete on a closed list is refused")
            << QStringList{"delete"} << start << 0 << 1;
        QTest::newRow("delete on an empty list is refused")
            << QStringList{"search-none", "delete"} << start << 0 << 1;
    }
    void pendingRecordFate() {
        QFETCH(QStringList, steps);
        Fixture f;
        f.person("1栋", "01-01", QStringLiteral("甲"));
        f.person("1栋", "01-02", QStringLiteral("乙"));
        for (const QString& step : steps) {
            if (step == QLatin1String("search")) {
                f.search(QStringLiteral("单位或组楼号"), QStringLiteral("1"));
            } else if (step == QLatin1String("search-none")) {
                f.search(QStringLiteral("单位或组楼号"), QStringLiteral("无此楼"));
            } else if (step == QLatin1String("add-typed")) {
                typeThenClose(QStringLiteral("1栋"), QStringLiteral("丙"));
                f.page->BtnMainAdd->click();
            } else if (step == QLatin1String("add-empty")) {
                typeThenClose(QString(), QString());
                f.page->BtnMainAdd->click();
            } else if (step == QLatin1String("edit-typed")) {
                typeThenClose(QString(), QStringLiteral("丙"));
                f.page->BtnMainEdit->click();
            } else if (step == QLatin1String("edit-save")) {
                Dialogs::setNextModal([](QDialog* d) {
                    auto* w = static_cast<TFPeople*>(d);
                    // Finding 丙 in the field proves that the window came back on the pending
                    // record and did not start another. SpeedButton1 then saves it, which is how
                    // the third name gets into the table.
                    QCOMPARE(w->Edit4->text(), QStringLiteral("丙"));
                    QCOMPARE(w->EntryMode, 0);
                    w->SpeedButton1->click();
                });
                f.page->BtnMainEdit->click();
            } else if (step == QLatin1String("delete")) {
                Dialogs::setNextAnswer(true);
                f.page->BtnMainDelete->click();
            } else if (step == QLatin1String("down")) {
                f.page->DBGridEh1->setFocus();
                QTest::keyClick(f.page->DBGridEh1, Qt::Key_Down);
            }
        }
        QFETCH(QStringList, stored);
        QFETCH(int, listed);
        QFETCH(int, errors);
        QCOMPARE(f.stored(), stored);
        // Counted on the model, because a pending record is a row in the grid but not yet one in
        // the table.
        QCOMPARE(f.page->DBGridEh1->model()->rowCount(), listed);
        const QStringList shown = Dialogs::texts(Dialogs::Kind::Error);
        QCOMPARE(shown.size(), errors);
        for (const QString& e : shown) {
            // Two wordings are allowed: one for a list that was never opened, one for an open list
            // without a record.
            QVERIFY2(
                e.contains(QStringLiteral("数据集未打开")) || e.contains(QStringLiteral("没有")),
                qPrintable(e));
        }
        // An error opens no window.
        if (errors > 0 && steps.last().startsWith(QLatin1String("edit"))) {
            QVERIFY(Dialogs::texts(Dialogs::Kind::Modal).isEmpty());
        }
    }

    void editOfAnEmptyListStartsANewRecord() {
        Fixture f;
        f.search(QStringLiteral("姓名"), QStringLiteral("无人"));
        // Both start values differ from the expected ones, so a window that never opened cannot
        // pass for a correct result.
        Dataset::State seen = Dataset::State::Inactive;
        int mode = -1;
        Dialogs::setNextModal([&](QDialog* d) {
            seen = static_cast<TFPeople*>(d)->ds->state();
            mode = static_cast<TFPeople*>(d)->EntryMode;
        });
        f.page->BtnMainEdit->click();
        QCOMPARE(seen, Dataset::State::Insert);
        QCOMPARE(mode, 0);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal), QStringList{"人口信息登记"});
    }

    void deleteAsksFirst_data() {
        // The stored list is checked for both answers: a cancelled question must leave 甲 in the
        // table as well as on the screen.
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("ok") << true << QStringList{"乙"};
        QTest::newRow("cancel") << false << QStringList{"甲", "乙"};
    }
    void deleteAsksFirst() {
        QFETCH(bool, answer);
        QFETCH(QStringList, stored);
        Fixture f;
        f.person("1栋", "01-01", QStringLiteral("甲"));
        f.person("1栋", "01-02", QStringLiteral("乙"));
        f.search(QStringLiteral("姓名"), QStringLiteral("甲"));
        Dialogs::setNextAnswer(answer);
        f.page->BtnMainDelete->click();
        // The question is the only dialog allowed; a success message or a second question would
        // fail here.
        QCOMPARE(Dialogs::records().size(), 1);
        QCOMPARE(Dialogs::records().first().text, QStringLiteral("确认要删除此记录吗?"));
        QCOMPARE(Dialogs::records().first().caption, QStringLiteral("提醒"));
        QCOMPARE(f.stored(), stored);
    }

    // The entry window saves, the grid changes, both windows show the history newest first.
    void historyFromMenuAndEntryWindow_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void historyFromMenuAndEntryWindow() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        // Opens the list without any row, so the record added next is the only one and remains
        // current for the steps below.
        f.search(QStringLiteral("姓名"), QStringLiteral("无人"));
        Dialogs::setNextModal([](QDialog* d) {
            auto* w = static_cast<TFPeople*>(d);
            w->BtnHistory->click();  // not saved yet: nothing to show
            w->Edit1->setText(QStringLiteral("1栋"));
            w->Edit4->setText(QStringLiteral("周七"));
            w->SpeedButton1->click();
        });
        f.page->BtnMainAdd->click();
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info),
                 QStringList{"这条记录还没有保存，没有历史记录。"});
        QCOMPARE(f.stored(), QStringList{"周七"});
        // Changes the name through the dataset, as an edit in the grid would, and posts it. This
        // is the second event in the history, after the insert.
        f.page->ADOQPeople->setValue(QStringLiteral("xm1"), QStringLiteral("周柒"));
        f.page->ADOQPeople->post();

        const auto rowsOf = [](QDialog* d) {
            const QTableWidget* g = static_cast<PersonHistoryDialog*>(d)->GridHistory;
            QStringList rows;
            for (int r = 0; r < g->rowCount(); ++r) {
                QStringList cells;
                // The first two columns are left out of the comparison; it covers the field, the
                // old value, the new value and the kind of change.
                for (int c = 2; c < g->columnCount(); ++c) {
                    cells << g->item(r, c)->text();
                }
                rows << cells.join('|');
            }
            return rows;
        };
        // Newest first also holds within one save: the insert logged the building before the name,
        // so the name comes out above it.
        const QStringList expected{"姓名|周七|周柒|修改", "姓名||周七|新增",
                                   "单位或组楼号||1栋|新增"};
        QStringList fromMenu;
        Dialogs::setNextModal([&](QDialog* d) { fromMenu = rowsOf(d); });
        f.page->MenuItemHistory->trigger();
        QCOMPARE(fromMenu, expected);

        QStringList fromEntry;
        Dialogs::setNextModal([&](QDialog* d) {
            // Queued from inside the first handler, because the history window opens while the
            // entry window is still up.
            Dialogs::setNextModal([&](QDialog* h) { fromEntry = rowsOf(h); });
            static_cast<TFPeople*>(d)->BtnHistory->click();
            static_cast<TFPeople*>(d)->SpeedButton2->click();
        });
        f.page->BtnMainEdit->click();
        QCOMPARE(fromEntry, expected);
        // The caption carries the name as it stands after the change, not the one the person was
        // entered with.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal).last(), QStringLiteral("历史记录 - 周柒"));
    }

    // 迁出 and 死亡 keep the record with its status and date, out of the default lists; the
    // check box lists them again, and 恢复为在住 brings one back.
    void movedOutAndDeceasedAreHidden_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void movedOutAndDeceasedAreHidden() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        for (const char* name : {"甲", "乙", "丙"}) {
            f.person("1栋", "01-01", QString::fromUtf8(name));
        }
        // Moves the dataset to the named person, since the menu items act on the current record.
        // Record numbers count from 0. When the name is not listed, the test fails but runs on
        // with whichever record was reached last.
        const auto pick = [&f](const QString& name) {
            Dataset& d = *f.page->ADOQPeople;
            for (int r = 0; r < d.recordCount(); ++r) {
                d.setRecNo(r);
                if (d.text(QStringLiteral("xm1")) == name) {
                    return;
                }
            }
            QFAIL("not listed");
        };
        // Yields status and date joined by a bar; a person living here, with both fields blank,
        // gives just "|".
        const auto statusOf = [&f](const char* name) {
            const ResultSet rs =
                f.dm->cn->query(QStringLiteral("select zt1, ztrq1 from main where xm1=?"),
                                {QString::fromUtf8(name)});
            return rs.text(0, 0) + u'|' + rs.text(0, 1);
        };
        // The status date is taken from this clock, hence the 2026-12-01 expected below.
        Dialogs::setNow(QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
        f.search(QStringLiteral("姓名"), QString());
        QCOMPARE(f.listed(), (QStringList{"丙", "乙", "甲"}));

        pick(QStringLiteral("乙"));
        Dialogs::setNextAnswer(true);
        f.page->MenuItemMoveOut->trigger();
        QCOMPARE(Dialogs::records().last().text, QStringLiteral("确认把“乙”登记为迁出吗？"));
        QCOMPARE(f.listed(), (QStringList{"丙", "甲"}));
        pick(QStringLiteral("丙"));
        // Refusing the question must leave 丙 listed and current, so the same menu item can be
        // triggered again without another pick().
        Dialogs::setNextAnswer(false);
        f.page->MenuItemDeceased->trigger();
        QCOMPARE(f.listed(), (QStringList{"丙", "甲"}));
        Dialogs::setNextAnswer(true);
        f.page->MenuItemDeceased->trigger();
        QCOMPARE(f.listed(), QStringList{"甲"});
        QCOMPARE(statusOf("乙"), QStringLiteral("迁出|2026-12-01"));
        QCOMPARE(statusOf("丙"), QStringLiteral("死亡|2026-12-01"));
        // Nobody was deleted: all three rows remain in the table, and only the lists leave two of
        // them out.
        QCOMPARE(f.stored(), (QStringList{"甲", "乙", "丙"}));

        f.window().CurBuilding = QStringLiteral("1栋");
        f.window().CurRoom = QStringLiteral("01-01");
        // The household list is a different query from the search, and it must hide the inactive
        // people too. Clicking the check box then runs that same query again, this time with them.
        f.page->ShowHousehold();
        QCOMPARE(f.listed(), QStringList{"甲"});
        f.page->CheckShowInactive->click();
        QCOMPARE(f.listed(), (QStringList{"丙", "乙", "甲"}));

        pick(QStringLiteral("乙"));
        Dialogs::setNextAnswer(true);
        f.page->MenuItemLiving->trigger();
        // Coming back clears the date together with the status.
        QCOMPARE(statusOf("乙"), QStringLiteral("|"));
        f.page->CheckShowInactive->click();
        QCOMPARE(f.listed(), (QStringList{"乙", "甲"}));
        const ResultSet log = f.dm->cn->query(
            QStringLiteral("select field, old_value, new_value from main_log l join main m on "
                           "m.id=l.person_id where m.xm1='乙' order by l.id"));
        // Two changes of two fields each: moving out writes rows 0 and 1, coming back writes rows
        // 2 and 3. The status is thus the new value in row 0 and the old value in row 2. The
        // seeding through person() logs nothing.
        QCOMPARE(log.rowCount(), 4);
        QCOMPARE(log.text(0, 0) + log.text(0, 2), QStringLiteral("zt1迁出"));
        QCOMPARE(log.text(2, 0) + log.text(2, 1), QStringLiteral("zt1迁出"));
    }

    void reverseLookup_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("area");     // bmpfile of the building row, "-" for no row
        QTest::addColumn<bool>("picture");     // image/<area>.jpg exists
        QTest::addColumn<QString>("message");  // plain message, empty for none
        for (const char* kind : {"MDB", "SQL"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(k + " found")) << k << "东苑" << true << QString();
            // No building row means an empty area name, so the path in the message ends in
            // "/image/.jpg".
            QTest::newRow(qPrintable(k + " no building row")) << k << "-" << false << "/image/.jpg";
            QTest::newRow(qPrintable(k + " no picture"))
                << k << "东苑" << false << "/image/东苑.jpg";
            // The stored name climbs out of image/ to a file that does exist in the folder above.
            // The lookup must report it as missing, with the path as it was put together.
            QTest::newRow(qPrintable(k + " name leaving image/"))
                << k << "../东苑" << false << "/image/../东苑.jpg";
        }
    }
    void reverseLookup() {
        QFETCH(QString, kind);
        QFETCH(QString, area);
        QFETCH(bool, picture);
        QFETCH(QString, message);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        f.person("O'楼", "01-01", QStringLiteral("甲"));
        if (area != QLatin1String("-")) {
            // aHint is what ties this row to the person's building, and bmpfile names the area and
            // its picture. The quote in the building name also tests how the value is passed.
            f.dm->cn->exec(
                QStringLiteral("insert into dwb(lb, acaption, bmpfile, aHint) values(1, ?, ?, ?)"),
                {QStringLiteral("别名"), area, QStringLiteral("O'楼")});
        }
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::green);
        QDir().mkpath(f.folder.file(QStringLiteral("image")));
        if (picture) {
            QVERIFY(
                img.save(f.folder.file(QStringLiteral("image/") + area + QStringLiteral(".jpg"))));
        }
        // A picture outside image/ must never be opened through a stored name.
        QVERIFY(img.save(f.folder.file(QStringLiteral("东苑.jpg"))));
        f.search(QStringLiteral("姓名"), QStringLiteral("甲"));
        f.page->MenuItem2->trigger();
        QCOMPARE(f.w->LookupBuilding, QStringLiteral("O'楼"));
        // The area is taken over even when its picture is missing; without a building row it ends
        // up empty.
        QCOMPARE(f.w->CurArea, area == QLatin1String("-") ? QString() : area);
        QCOMPARE(f.w->Image2->hasPicture(), message.isEmpty());
        const QStringList plain = Dialogs::texts(Dialogs::Kind::Plain);
        if (message.isEmpty()) {
            QVERIFY(plain.isEmpty());
        } else {
            QCOMPARE(plain.size(), 1);
            QVERIFY(plain.first().startsWith(QStringLiteral("没有对应辖区的图片！\n")));
            // Only the end is compared, since the path begins with the test's own temporary
            // folder.
            QVERIFY2(plain.first().endsWith(message), qPrintable(plain.first()));
        }
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
    }

    void reverseLookupWithNothingListedDoesNothing() {
        Fixture f;
        // A known value beforehand shows that neither call touches the current area, on a closed
        // list or on an empty one.
        f.w->CurArea = QStringLiteral("旧区");
        f.page->MenuItem2->trigger();  // closed
        f.search(QStringLiteral("姓名"), QStringLiteral("无人"));
        f.page->MenuItem2->trigger();  // empty
        QVERIFY(Dialogs::records().isEmpty());
        QCOMPARE(f.w->CurArea, QStringLiteral("旧区"));
    }

    void exportWritesTheListedRows() {
        Fixture f;
        f.person("1栋", "01-01", QStringLiteral("甲"));
        f.person("1栋", "01-02", QStringLiteral("乙"));
        f.person("2栋", "01-02", QStringLiteral("丙"));
        // Narrows the list to one building, so 丙 is in the register but not in the result and must
        // stay out of the file.
        f.search(QStringLiteral("单位或组楼号"), QStringLiteral("1栋"));
        const QString file = f.folder.file(QStringLiteral("名单.csv"));
        Dialogs::setNextFileName(file, 3);
        f.page->BtnMainExport->click();
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // The bytes go through the program's own decoder, so the test does not depend on which
        // encoding the export writes.
        const QString text = textcodec::decodeText(out.readAll());
        QVERIFY(text.contains(QStringLiteral("单位或组楼号")));
        QVERIFY(text.contains(QStringLiteral("甲")) && text.contains(QStringLiteral("乙")));
        QVERIFY(!text.contains(QStringLiteral("丙")));
    }

    // An export of a list longer than the grid has read reads the rest after the save dialog,
    // a step at a time under the modal progress window, while another copy's write goes
    // through; the file holds every listed person once, in the register's order.
    void exportReadsTheRestInSteps_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void exportReadsTheRestInSteps() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        spreadPeople(*f.dm->cn, 300);
        f.page->ADOQPeople->setFetchBudget(0);  // one range of keys a step
        f.search(QStringLiteral("单位或组楼号"), QString());
        // A precondition of the test: had the grid already read everything, the export would have
        // no rest to read and no progress window to show for it.
        QVERIFY(f.page->ADOQPeople->recordCount() < 300);
        const auto other = test::openSecondConnection(kind, *f.dm->cn);
        ProgressClerk clerk({}, [&other] {
            // Changes person 300, whose key 300000 is the last. It runs when the progress window
            // is first seen, before the reading gets that far, so the new name must be in the
            // file. A read holding a lock would make this write fail and fill writeFailure.
            other->exec(QStringLiteral("update main set xm1='晚' where id=300000"));
        });
        const QString file = f.folder.file(QStringLiteral("导出/名单.csv"));
        Dialogs::setNextFileName(file, 3);

        f.page->BtnMainExport->click();

        QCOMPARE(clerk.writeFailure, QString());
        QVERIFY(clerk.wrote);
        // The order of the phases matters: all rows are read before the export phase starts.
        QCOMPARE(clerk.labels.mid(0, 2), (QStringList{"正在读取数据……", "正在导出数据……"}));
        QVERIFY(clerk.modal);
        QCOMPARE(test::visibleProgressDialog(), nullptr);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
        const QStringList told = Dialogs::texts(Dialogs::Kind::Info);
        QVERIFY(told.size() == 1 && told[0].startsWith(QStringLiteral("导出数据成功")));
        // Read after the export, so it includes the name changed on the way. The 301 rows are the
        // titles and 300 people.
        const QList<QStringList> stored = storedRows(*f.dm->cn);
        QCOMPARE(stored.size(), 301);
        QCOMPARE(stored.last().at(3), QStringLiteral("晚"));
        QCOMPARE(fileRows(file), stored);
        // Painting of the grid has to be on again after the export; left off, the grid would stop
        // showing changes.
        QVERIFY(f.page->DBGridEh1->updatesEnabled());
    }

    // Cancelling the save dialog reads nothing; 取消 while the rest is read writes nothing
    // (an earlier file keeps its bytes) and says nothing, and the grid goes on listing every
    // person once.
    void cancelledExportWritesNothing_data() {
        // named tells the two ways of cancelling apart: false queues no file name, so the save
        // dialog itself is cancelled; true names the file and leaves the cancelling to the clerk.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("named");
        for (const char* kind : {"MDB", "SQL"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 save dialog").arg(kind)))
                << QString::fromLatin1(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 while reading").arg(kind)))
                << QString::fromLatin1(kind) << true;
        }
    }
    void cancelledExportWritesNothing() {
        QFETCH(QString, kind);
        QFETCH(bool, named);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        spreadPeople(*f.dm->cn, 300);
        Dataset& people = *f.page->ADOQPeople;
        people.setFetchBudget(0);
        f.search(QStringLiteral("单位或组楼号"), QString());
        // Kept to prove that cancelling the save dialog fetches no further row.
        const int read = people.recordCount();
        f.folder.writeFile(QStringLiteral("导出/名单.csv"), "旧内容");
        if (named) {
            Dialogs::setNextFileName(f.folder.file(QStringLiteral("导出/名单.csv")), 3);
        }
        ProgressClerk clerk(QStringLiteral("正在读取数据……"));

        f.page->BtnMainExport->click();

        QCOMPARE(clerk.cancelled, named);
        QCOMPARE(test::visibleProgressDialog(), nullptr);
        if (!named) {
            QCOMPARE(people.recordCount(), read);
        }
        // Fewer than 300 shows that the reading really broke off. The rows already fetched may
        // stay in the grid.
        QVERIFY(people.recordCount() < 300);
        QFile old(f.folder.file(QStringLiteral("导出/名单.csv")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("旧内容"));
        // A partly written file under another name would show up here.
        QCOMPARE(QDir(f.folder.file(QStringLiteral("导出"))).entryList(QDir::Files),
                 QStringList{"名单.csv"});
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList());
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
        QVERIFY(f.page->DBGridEh1->updatesEnabled());
        // Fetching the rest after a cancel must go on where the reading stopped: a skipped or
        // repeated range of keys would change the list of d1 to d300.
        people.fetchAll();
        QStringList names;
        for (int i = 1; i <= 300; ++i) {
            names << QStringLiteral("d%1").arg(i);
        }
        names.sort();
        QCOMPARE(f.listed(), names);
    }

    // On a result longer than one step the check reads under a modal progress window, in the
    // register's order, while another copy's write goes through. 取消 there opens no window
    // and changes nothing.
    void identityCheckRunsInSteps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("cancel");
        for (const char* kind : {"MDB", "SQL"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 to the end").arg(kind)))
                << QString::fromLatin1(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 cancelled").arg(kind)))
                << QString::fromLatin1(kind) << true;
        }
    }
    void identityCheckRunsInSteps() {
        QFETCH(QString, kind);
        QFETCH(bool, cancel);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        spreadPeople(*f.dm->cn, 300);  // numbers "h1" ... "h300": all too short
        f.page->ADOQPeople->setFetchBudget(0);
        f.search(QStringLiteral("单位或组楼号"), QString());
        const QList<QStringList> before = storedRows(*f.dm->cn);
        const auto other = test::openSecondConnection(kind, *f.dm->cn);
        const QString label = QStringLiteral("正在检查身份证号……");
        // Declared as std::function because the conditional below needs one common type for it and
        // nullptr; a bare lambda has none.
        const std::function<void()> write = [&other] {
            other->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('9栋', '新')"));
        };
        ProgressClerk clerk(cancel ? label : QString(), cancel ? nullptr : write);
        QStringList summary;
        QStringList names;
        // In the cancelled case this handler is never called, so the empty summary confirms that
        // no result window appeared.
        Dialogs::setNextModal([&](QDialog* d) {
            summary << d->findChild<QLabel*>(QStringLiteral("labIdentitySummary"))->text();
            auto* grid = d->findChild<QTableWidget*>(QStringLiteral("gridIdentityCheck"));
            for (int r = 0; r < grid->rowCount(); ++r) {
                names << grid->item(r, 2)->text();
            }
            d->accept();
        });

        f.page->MenuIdentityCheck->trigger();

        QCOMPARE(clerk.writeFailure, QString());
        QCOMPARE(clerk.labels, QStringList{label});
        QVERIFY(clerk.modal);
        QCOMPARE(clerk.cancelled, cancel);
        QCOMPARE(test::visibleProgressDialog(), nullptr);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
        if (cancel) {
            QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal), QStringList());
            QCOMPARE(summary, QStringList());
            // No write was handed to the clerk in this case, so the table must be exactly as
            // before.
            QCOMPARE(storedRows(*f.dm->cn), before);
            return;
        }
        // The person inserted during the check is not counted: the figures cover the 300 who were
        // there when it began.
        QCOMPARE(summary,
                 QStringList{QStringLiteral("共检查300人，其中300人的身份证号未通过校验。")});
        // Deliberately not sorted: the window must list people by key, d1, d2, up to d10, whereas
        // sorting as text would put d10 right after d1.
        QStringList expected;
        for (int i = 1; i <= 300; ++i) {
            expected << QStringLiteral("d%1").arg(i);
        }
        QCOMPARE(names, expected);
    }

    // A read that fails on the way (the table went) is reported, and the file is not written.
    void exportFailingWhileReadingWritesNothing_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void exportFailingWhileReadingWritesNothing() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        spreadPeople(*f.dm->cn, 300);
        f.page->ADOQPeople->setFetchBudget(0);
        f.search(QStringLiteral("单位或组楼号"), QString());
        f.folder.writeFile(QStringLiteral("导出/名单.csv"), "旧内容");
        const auto other = test::openSecondConnection(kind, *f.dm->cn);
        // The table is renamed from the other connection once the progress window is up, so the
        // first rows are read normally and a later step fails.
        ProgressClerk clerk(
            {}, [&other] { other->exec(QStringLiteral("alter table main rename to main_gone")); });
        Dialogs::setNextFileName(f.folder.file(QStringLiteral("导出/名单.csv")), 3);

        f.page->BtnMainExport->click();

        QCOMPARE(clerk.writeFailure, QString());
        QCOMPARE(test::visibleProgressDialog(), nullptr);
        // The failure is reported once, not once per step, and no success message follows it.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList());
        QFile old(f.folder.file(QStringLiteral("导出/名单.csv")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("旧内容"));
        QCOMPARE(QDir(f.folder.file(QStringLiteral("导出"))).entryList(QDir::Files),
                 QStringList{"名单.csv"});
    }

    // 身份证号检查 lists the people of the current result whose numbers fail or contradict their
    // sex, on both kinds, and exports that list.
    void identityCheckListsTheFailedNumbers_data() { TESSALY_BOTH_BACKENDS_DATA(); }
    void identityCheckListsTheFailedNumbers() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        // The first two share a valid number whose 17th digit, 2, is even and so means female;
        // that fits 甲 and contradicts 乙. For 丙 the weighted sum of the first 17 digits is 167, and
        // 167 mod 11 = 2 calls for X, not the 1 given.
        const struct {
            const char* building;
            const char* name;
            const char* sex;
            const char* number;
        } people[] = {
            {"1栋", "甲", "女", "11010519491231002X"},  // valid
            {"1栋", "乙", "男", "11010519491231002X"},  // sex contradicts
            {"1栋", "丙", "男", "110105194912310021"},  // check character
            {"1栋", "丁", "", ""},                      // no number: nothing to check
            {"2栋", "戊", "", "123"},                   // outside the result
        };
        for (const auto& p : people) {
            f.dm->cn->exec(
                QStringLiteral("insert into main(dwhzlh1, xm1, xb1, sfzh1) values(?, ?, ?, ?)"),
                {QString::fromUtf8(p.building), QString::fromUtf8(p.name), QString::fromUtf8(p.sex),
                 QString::fromUtf8(p.number)});
        }
        f.search(QStringLiteral("单位或组楼号"), QStringLiteral("1栋"));
        const QString file = f.folder.file(QStringLiteral("检查.csv"));
        QStringList summary;
        QList<QStringList> rows;
        Dialogs::setNextModal([&](QDialog* d) {
            summary << d->findChild<QLabel*>(QStringLiteral("labIdentitySummary"))->text();
            auto* grid = d->findChild<QTableWidget*>(QStringLiteral("gridIdentityCheck"));
            for (int r = 0; r < grid->rowCount(); ++r) {
                // Column 2 holds the name and column 5 the reason the number failed.
                rows << QStringList{grid->item(r, 2)->text(), grid->item(r, 5)->text()};
            }
            // The export belongs to the result window, so the name is queued and the button
            // pressed before accept() closes it.
            Dialogs::setNextFileName(file, 3);
            d->findChild<QPushButton*>(QStringLiteral("btnIdentityExport"))->click();
            d->accept();
        });
        f.page->MenuIdentityCheck->trigger();
        // 丁, who has no number, is among the 4 checked but not among the 2 that failed. 戊 has a
        // bad number but lives in 2栋, outside the search.
        QCOMPARE(summary, QStringList{QStringLiteral("共检查4人，其中2人的身份证号未通过校验。")});
        // Sorted so that the comparison does not depend on the order of the grid; by character
        // code 丙 comes before 乙.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows,
                 (QList<QStringList>{{"丙", "校验码错误"}, {"乙", "性别与号码不符，号码为女性"}}));
        QFile out(file);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString text = textcodec::decodeText(out.readAll());
        QVERIFY(text.contains(QStringLiteral("校验码错误")) && text.contains(QStringLiteral("乙")));
        // Neither the person with a valid number nor the one outside the search may reach the
        // file.
        QVERIFY(!text.contains(QStringLiteral("甲")) && !text.contains(QStringLiteral("戊")));
    }
};

TESSALY_TEST_MAIN(TestRegisterPage)
#include "tst_registerpage.moc"
