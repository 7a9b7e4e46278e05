/*
 * Works the person entry window TFPeople as a clerk would, by typing, tabbing and clicking, and
 * compares three places afterwards: the controls, the current record of the Dataset and the rows
 * in main. Text passes from a control to the record as it is typed, and only a save carries the
 * record to the table, so tests check one place against another. Each test builds a Fixture, which
 * opens the register's query on one stored person and puts the dataset into insert or edit before
 * the window exists. Dialogs records messages and supplies answers.
 */
#include "TestSupport.h"

#include "data/Dataset.h"
#include "people/TFPeople.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace tessaly;

namespace {

// The register's query on a database with one person, and the entry window on it.
struct Fixture {
    // entryMode 1: a new record is appended first; 0: the listed person is put into edit.
    explicit Fixture(int entryMode) : cn(test::makeSqlCipherDatabase()) {
        // The columns not named here stay null, among them sfzh1 and lxdh1, and later checks
        // expect to read them as null.
        cn->exec(
            QStringLiteral("insert into main(dwhzlh1, fh1, xm1, hyzk1) "
                           "values('1栋', '01-01', '甲', '初婚')"));
        people.setConnection(cn.get());
        people.setSql(QStringLiteral("select * from main where 1=1 order by id"));
        // The person has to be in the table before this, or entry mode 0 would have no record to
        // edit.
        people.open();
        if (entryMode == 1) {
            people.append();
        } else {
            people.edit();
        }
        window = std::make_unique<TFPeople>(people);
        // EntryMode has to agree with the state chosen above: 1 goes with the appended record, 0
        // with the edited one.
        window->EntryMode = entryMode;
        window->show();
    }
    // This reads the table through the connection, past the dataset, so a pending record does not
    // show up here. A null is spelled out as text, which keeps it apart from an empty string.
    QStringList stored(const char* field = "xm1") const {
        return test::column(
            *cn, QStringLiteral("select %1 from main order by id").arg(QString::fromLatin1(field)));
    }
    void save() { QTest::mouseClick(window->SpeedButton1, Qt::LeftButton); }

    // The order of these members matters. They are built from top to bottom, so the folder exists
    // before the database is made, and destroyed from bottom to top, so the window goes before the
    // dataset it was given and the dataset before its connection.
    test::TempAppFolder folder;
    std::unique_ptr<Connection> cn;
    Dataset people;
    std::unique_ptr<TFPeople> window;
};

}  // namespace

class TestTFPeople : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // This runs before each data row as well, so a message recorded in one row cannot satisfy or
    // spoil the next.
    void init() { Dialogs::reset(); }

    void requiredFields_data() {
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        // This is what the table holds when a save is refused: the fixture's person alone.
        const QStringList before{"甲"};
        const QString noBuilding = QStringLiteral("单位或组楼号不能为空");
        const QString noName = QStringLiteral("姓名不能为空");
        // Just one message is expected although both fields are missing, so the check has to stop
        // at the first.
        QTest::newRow("both empty: the building first") << ""
                                                        << "" << noBuilding << before;
        QTest::newRow("building of blanks") << "   "
                                            << "乙" << noBuilding << before;
        QTest::newRow("name empty") << "2栋"
                                    << "" << noName << before;
        QTest::newRow("name of blanks") << "2栋"
                                        << "  " << noName << before;
        // Blanks matter only for deciding whether a field is empty. A text with other characters
        // in it is stored with its blanks, not trimmed.
        QTest::newRow("blanks around are kept") << " 2栋 "
                                                << " 乙 " << QString() << QStringList{"甲", " 乙 "};
        // The program's blank rule keeps the ideographic space: it is text, not a blank.
        QTest::newRow("ideographic spaces are text")
            << "\u3000"
            << "\u3000\u3000" << QString() << QStringList{"甲", "\u3000\u3000"};
    }
    void requiredFields() {
        QFETCH(QString, building);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        Fixture f(1);
        test::typeText(f.window->Edit1, building);
        test::typeText(f.window->Edit4, name);
        f.save();
        QCOMPARE(f.stored(), stored);
        // An empty message stands for a save that must go through without any dialog.
        if (message.isEmpty()) {
            QVERIFY(Dialogs::records().isEmpty());
            QVERIFY(!f.window->isVisible());
            QCOMPARE(f.window->result(), int(QDialog::Accepted));
            // The query orders by id, so the person just added comes last.
            QCOMPARE(f.stored("dwhzlh1").last(), building);
        } else {
            QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{message});
            QVERIFY(f.window->isVisible());
            // The refused record is still being inserted, so the clerk can complete it and save
            // again.
            QCOMPARE(f.people.state(), Dataset::State::Insert);
        }
    }

    void continuousAdd_data() {
        QTest::addColumn<int>("entryMode");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("add, ticked") << 1 << true << true << QStringList{"甲", "乙"};
        QTest::newRow("add, not ticked") << 1 << false << false << QStringList{"甲", "乙"};
        // The tick counts only while adding: after an edit the window closes all the same, and 乙
        // has replaced 甲 instead of joining it.
        QTest::newRow("edit, ticked") << 0 << true << false << QStringList{"乙"};
    }
    void continuousAdd() {
        QFETCH(int, entryMode);
        QFETCH(bool, ticked);
        QFETCH(bool, staysOpen);
        QFETCH(QStringList, stored);
        Fixture f(entryMode);
        QVERIFY(!f.window->CheckLXNew->isChecked());
        f.window->CheckLXNew->setChecked(ticked);
        // In entry mode 0 the field already holds 1栋. Selecting it first makes the typed text
        // replace it; otherwise the two would be joined.
        f.window->Edit1->selectAll();
        test::typeText(f.window->Edit1, QStringLiteral("2栋"));
        f.window->Edit4->selectAll();
        test::typeText(f.window->Edit4, QStringLiteral("乙"));
        f.save();
        QCOMPARE(f.stored(), stored);
        QCOMPARE(f.window->isVisible(), staysOpen);
        if (!staysOpen) {
            // Once the window has closed after a save, no record may be left pending, so the
            // dataset and the table agree on the count.
            QCOMPARE(f.people.state(), Dataset::State::Browse);
            QCOMPARE(f.people.recordCount(), stored.size());
            return;
        }
        // Ready for the next person: a new empty record, empty controls.
        QCOMPARE(f.people.state(), Dataset::State::Insert);
        // An appended record does not count as modified until something is typed into it.
        QVERIFY(!f.people.isModified());
        // Both kinds of input have to be cleared, the text fields for dwhzlh1 and xm1 and the
        // lists for hyzk1 and xb1.
        for (const char* field : {"dwhzlh1", "xm1", "hyzk1", "xb1"}) {
            QCOMPARE(f.window->inputText(field), QString());
        }
        test::typeText(f.window->Edit1, QStringLiteral("3栋"));
        test::typeText(f.window->Edit4, QStringLiteral("丙"));
        f.save();
        QCOMPARE(f.stored(), (QStringList{"甲", "乙", "丙"}));
        // Closed now, the empty next record stays pending; nothing more is written.
        QTest::mouseClick(f.window->SpeedButton2, Qt::LeftButton);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.people.state(), Dataset::State::Insert);
        // Three stored people and the pending empty record make four in the dataset, against three
        // in the table.
        QCOMPARE(f.people.recordCount(), 4);
        QCOMPARE(f.stored().size(), 3);
    }

    // The inputs show the current record and typing changes it; closing without saving
    // leaves what was typed pending, neither written nor dropped.
    void inputsAreTheCurrentRecord() {
        Fixture f(0);
        QCOMPARE(f.window->Edit1->text(), QStringLiteral("1栋"));
        QCOMPARE(f.window->Edit2->text(), QStringLiteral("01-01"));
        QCOMPARE(f.window->DBComboBox2->currentText(), QStringLiteral("初婚"));
        QCOMPARE(f.window->Edit7->text(), QString());
        // Filling the controls from the record must not be taken for typing, or an unchanged
        // person would look edited.
        QVERIFY(!f.people.isModified());
        f.window->Edit16->setFocus();
        test::typeText(f.window->Edit16, QStringLiteral("1390"));
        // The record has the digits while the focus is still in the field, so neither leaving it
        // nor saving is needed to pass them on.
        QCOMPARE(f.people.text(QStringLiteral("lxdh1")), QStringLiteral("1390"));
        QTest::mouseClick(f.window->SpeedButton2, Qt::LeftButton);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.people.state(), Dataset::State::Edit);
        QCOMPARE(f.people.text(QStringLiteral("lxdh1")), QStringLiteral("1390"));
        // The table still has the null that the fixture's insert left there.
        QCOMPARE(f.stored("lxdh1"), QStringList{"<null>"});
    }

    void pickLists() {
        Fixture f(0);
        auto items = [](QComboBox* c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i) {
                out << c->itemText(i);
            }
            return out;
        };
        QCOMPARE(items(f.window->RzDBComboBox1), (QStringList{"男", "女"}));
        QCOMPARE(items(f.window->DBComboBox1), (QStringList{"博士研究生", "硕士研究生", "大学本科",
                                                            "大专", "高中及中专", "初中", "小学"}));
        // The third item is a real entry with empty text, not a missing one, and it is chosen by
        // its index below.
        QCOMPARE(items(f.window->DBComboBox2), (QStringList{"未婚", "初婚", ""}));
        QVERIFY(f.window->RzDBComboBox1->isEditable());
        // The empty third item clears the marital status; a typed value is kept as typed.
        f.window->DBComboBox2->setCurrentIndex(2);
        f.window->RzDBComboBox1->lineEdit()->setFocus();
        test::typeText(f.window->RzDBComboBox1->lineEdit(), QStringLiteral("未知"));
        // Items count from 0, so 3 is 大专.
        f.window->DBComboBox1->setCurrentIndex(3);
        // This save closes the window, but the fixture still owns it, so its list can be asked
        // afterwards.
        f.save();
        // Choosing the empty item stores an empty string, which is not the same as the null of a
        // field nobody touched.
        QCOMPARE(f.stored("hyzk1"), QStringList{""});
        QCOMPARE(f.stored("xb1"), QStringList{"未知"});
        QCOMPARE(f.stored("whcd1"), QStringList{"大专"});
        QCOMPARE(f.window->RzDBComboBox1->count(), 2);  // typing adds no item
    }

    // Input stops at the column's width in GB18030 bytes: a Chinese character counts two.
    void inputIsLimitedToTheColumnWidth_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Digits take one byte each, so the eleventh is the first that does not fit.
        QTest::newRow("hc1 10 bytes, digits") << "hc1"
                                              << "12345678901"
                                              << "1234567890";
        // Six characters would take 12 bytes; the fifth already reaches 10.
        QTest::newRow("xb1 10 bytes, Chinese") << "xb1"
                                               << "一二三四五六"
                                               << "一二三四五";
        // The ten characters fill the 20 bytes exactly, which leaves no room even for a digit of
        // one byte.
        QTest::newRow("fh1 20 bytes, mixed") << "fh1"
                                             << "一二三四五六七八九十1"
                                             << "一二三四五六七八九十";
        // Five characters make 10 bytes and nothing is cut: the limit must not touch a text that
        // fits.
        QTest::newRow("bzb1 fits") << "bzb1"
                                   << "备注一二三"
                                   << "备注一二三";
    }
    void inputIsLimitedToTheColumnWidth() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Fixture f(1);
        QWidget* input = f.window->inputFor(field);
        // An editable list keeps its text in an inner line edit, and that is where the keys have
        // to go.
        if (auto* list = qobject_cast<QComboBox*>(input)) {
            input = list->lineEdit();
        }
        input->setFocus();
        test::typeText(input, typed);
        QCOMPARE(f.window->inputText(field), kept);
        // The record must have the shortened text too; a limit in the control alone would let the
        // longer one through to the save.
        QCOMPARE(f.people.text(field), kept);
    }

    void enterAndEscapeNeitherSaveNorClose() {
        Fixture f(1);
        test::typeText(f.window->Edit1, QStringLiteral("2栋"));
        test::typeText(f.window->Edit4, QStringLiteral("乙"));
        // A plain QDialog presses its default button on Enter and rejects itself on Escape. Each
        // key is sent to a field and to the window itself, so both ways of reaching that behaviour
        // are covered.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(f.window->Edit4, key);
            QTest::keyClick(f.window.get(), key);
        }
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.stored(), QStringList{"甲"});
        QCOMPARE(f.people.state(), Dataset::State::Insert);
    }

    void focusStartsInTheBuildingAndFollowsTheFormsOrder() {
        Fixture f(1);
        // Only an active window has a focus widget, so without this step the queries below would
        // return null.
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QCOMPARE(QApplication::focusWidget(), f.window->Edit1);
        const QStringList expected{
            "Edit1",       "Edit2",   "Edit3",  "Edit4",         "Edit5",       "Edit6",
            "Edit7",       "Edit8",   "Edit9",  "Edit12",        "Edit13",      "Edit14",
            "Edit15",      "Edit16",  "Edit18", "RzDBComboBox1", "DBComboBox1", "CheckLXNew",
            "DBComboBox2", "DBEdit1", "DBEdit2"};
        QStringList order;
        for (int i = 0; i < expected.size(); ++i) {
            QWidget* w = QApplication::focusWidget();
            // The editable lists take the focus in their line edit.
            while (w && w->objectName().isEmpty()) {
                w = w->parentWidget();
            }
            // The name is noted before Tab is pressed, so the first entry is the control where the
            // focus starts. If nothing has the focus, an empty name goes in and the comparison
            // fails.
            order << (w ? w->objectName() : QString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, expected);
        // Without a focus policy the buttons stay out of the Tab order, and clicking them leaves
        // the focus in the field.
        QCOMPARE(f.window->SpeedButton1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(f.window->SpeedButton2->focusPolicy(), Qt::NoFocus);
    }

    void layout() {
        Fixture f(1);
        QCOMPARE(f.window->windowTitle(), QStringLiteral("人口信息登记"));
        QCOMPARE(f.window->size(), QSize(789, 274));
        // The y passed in is the control's own and always matches, so this checks x, width and
        // height only.
        QCOMPARE(f.window->Edit1->geometry(), QRect(121, f.window->Edit1->y(), 121, 20));
        QCOMPARE(f.window->Edit3->x(), 641);
        QCOMPARE(f.window->DBEdit1->x(), 120);
        QCOMPARE(f.window->DBEdit2->x(), 120);
        QCOMPARE(f.window->Edit18->geometry().size(), QSize(391, 20));
        QCOMPARE(f.window->RzDBComboBox1->width(), 124);
        QCOMPARE(f.window->DBComboBox1->width(), 120);
        // Seven rows of three: the remarks share the last row with the date of moving in.
        QCOMPARE(f.window->Edit18->y(), f.window->DBEdit2->y());
        // The bottom of a rectangle is its last pixel row, so being less than the panel's y means
        // that the two do not overlap.
        QVERIFY(f.window->DBEdit2->geometry().bottom() < f.window->Panel1->y());
        QCOMPARE(f.window->Panel1->height(), 29);
        QCOMPARE(f.window->SpeedButton1->size(), QSize(70, 22));
        QCOMPARE(f.window->Edit7->accessibleName(), QStringLiteral("身份证号"));
    }

    // Leaving 身份证号 checks the number; saving a failed one asks once, and the clerk decides.
    void identityNumberIsChecked_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("sexAfter");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("stored");
        // The fixture's person has no number, so a save that is given up leaves this one null.
        const QStringList before{"<null>"};
        // The last digit but one is 2, and an even digit there means a woman, so the empty sex is
        // filled in with 女.
        QTest::newRow("valid, x stored as X, sex filled")
            << "11010519491231002x"
            << ""
            << ""
            << "女" << false << QStringList{"<null>", "11010519491231002X"};
        // Here the last digit but one is 1, an odd one for a man, which agrees with the sex
        // already entered.
        QTest::newRow("valid, sex kept")
            << "440524188001010014"
            << "男"
            << ""
            << "男" << false << QStringList{"<null>", "440524188001010014"};
        // The weighted sum of the first 17 digits is 167, which leaves 2 when divided by 11 and
        // calls for X, so the final 1 is wrong. A number that fails does not fill in the sex.
        QTest::newRow("wrong check, stored anyway")
            << "110105194912310021"
            << ""
            << "校验码错误"
            << "" << true << QStringList{"<null>", "110105194912310021"};
        // The date part is 19490230, and February has no 30th day.
        QTest::newRow("no such date, not stored") << "110105194902300020"
                                                  << ""
                                                  << "出生日期不存在"
                                                  << "" << false << before;
        QTest::newRow("too short") << "1101051949"
                                   << ""
                                   << "位数不对"
                                   << "" << false << before;
        // The number is valid in itself but belongs to a woman. The sex entered by the clerk is
        // not overwritten; the contradiction is reported instead.
        QTest::newRow("sex contradicts") << "11010519491231002X"
                                         << "男"
                                         << "性别与号码不符，号码为女性"
                                         << "男" << false << before;
        // An empty number is not a failed one: it is stored as null without a question.
        QTest::newRow("no number, no question") << ""
                                                << ""
                                                << ""
                                                << "" << false << QStringList{"<null>", "<null>"};
    }
    void identityNumberIsChecked() {
        QFETCH(QString, number);
        QFETCH(QString, sex);
        QFETCH(QString, note);
        QFETCH(QString, sexAfter);
        QFETCH(bool, answer);
        QFETCH(QStringList, stored);
        // The clock is fixed so that the outcome cannot depend on the day the test is run.
        Dialogs::setNow(QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
        Fixture f(1);
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        test::typeText(f.window->Edit1, QStringLiteral("2栋"));
        test::typeText(f.window->Edit4, QStringLiteral("乙"));
        // The sex has to be in place before the number field is left, because leaving it is what
        // compares the two.
        f.window->RzDBComboBox1->setEditText(sex);
        f.window->Edit7->setFocus();
        test::typeText(f.window->Edit7, number);
        QTest::keyClick(f.window->Edit7, Qt::Key_Tab);  // leaves the field
        QCOMPARE(f.window->LabelSfzhCheck->isVisible(), !note.isEmpty());
        QCOMPARE(f.window->LabelSfzhCheck->text(), note);
        QCOMPARE(f.window->RzDBComboBox1->currentText(), sexAfter);

        // An answer is queued for every row, though only a row with a note brings up the question.
        Dialogs::setNextAnswer(answer);
        f.save();
        const QStringList asked = Dialogs::texts(Dialogs::Kind::Confirm);
        if (note.isEmpty()) {
            QVERIFY(asked.isEmpty());
        } else {
            QCOMPARE(
                asked,
                QStringList{QStringLiteral("身份证号校验未通过（%1），仍然保存吗？").arg(note)});
        }
        QCOMPARE(f.stored("sfzh1"), stored);
        // A single row in the table means that the save was given up, and then the window has to
        // stay open.
        QCOMPARE(f.window->isVisible(), stored.size() == 1);
        if (stored.size() == 2) {
            // A sex that was never filled in is stored as null, not as an empty string.
            QCOMPARE(f.stored("xb1").last(),
                     sexAfter.isEmpty() ? QStringLiteral("<null>") : sexAfter);
        }
    }

    void refusedRecordStaysPendingAndTheWindowOpen() {
        Fixture f(1);
        // The trigger makes each later insert into main fail inside the database. It is created
        // after the fixture has stored its own person, which would otherwise be refused too.
        f.cn->exec(
            QStringLiteral("create trigger no_insert before insert on main "
                           "begin select raise(abort, 'disk full'); end"));
        test::typeText(f.window->Edit1, QStringLiteral("2栋"));
        test::typeText(f.window->Edit4, QStringLiteral("乙"));
        f.save();
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.people.state(), Dataset::State::Insert);
        // What was typed survives the refusal, so the clerk can try again without entering it
        // anew.
        QCOMPARE(f.people.text(QStringLiteral("xm1")), QStringLiteral("乙"));
    }

    // Another workstation deleted the person while the window was open: the save is an error,
    // not a success that wrote nothing.
    void personDeletedElsewhereStaysPending() {
        Fixture f(0);
        auto other = test::openSecondConnection(QStringLiteral("MDB"), *f.cn);
        // An update that matches no row is not an error in SQL, so the save has to notice by
        // itself that nothing was changed.
        other->exec(QStringLiteral("delete from main"));
        test::typeText(f.window->Edit4, QStringLiteral("乙"));
        f.save();
        const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("保存数据失败：")), qPrintable(errors[0]));
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.people.state(), Dataset::State::Edit);
        // The field was not selected before typing, so the new character was added to the old
        // name.
        QCOMPARE(f.people.text(QStringLiteral("xm1")), QStringLiteral("甲乙"));
        // The failed save must not bring the deleted person back.
        QCOMPARE(f.stored(), QStringList());
    }
};

TESSALY_TEST_MAIN(TestTFPeople)
#include "tst_tfpeople.moc"
