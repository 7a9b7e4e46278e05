/*
 * Checks the dialog that adds or modifies an area or a building: the tab it shows, the counts it
 * reads from the database and the ways it may be closed. LinkKind ("xq" for an area, "ld" for a
 * building), LinkAction ("modi", or empty to add) and, for a modified building, the name box are
 * set before show(), because showing the dialog picks the tab and loads the counts. While the
 * dialog is open tag() is 0; an accepted OK and Cancel both set it to 99, and after Cancel the
 * name box is empty. Tests that open a database create the temporary folder first, so that it
 * outlives the connection.
 */
#include "TestSupport.h"

#include "data/DataModule.h"
#include "data/Statements.h"
#include "map/Tfsz_link.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace tessaly;

namespace {

// Owns the data module, and through it the connection. Tests declare it before the dialog, which
// is then destroyed while the module still exists.
struct Fixture {
    // The connection is moved in, so a test must insert or drop what it needs through its own
    // pointer before building the Fixture.
    explicit Fixture(std::unique_ptr<Connection> cn) : dm(std::move(cn)) {}
    TFdm dm;
};

// The name is passed twice, as the first and the last value. The position and the area are fixed,
// because the tests vary only the name and the two counts.
void addBuilding(Connection& cn, const QString& name, int floors, int households) {
    cn.insert(sql::insertBuilding,
              {name, 10, 10, QStringLiteral("桂园"), floors, households, name});
}

// A data row whose first column is kind, named after kind and the case.
QTestData& row(const char* kind, const char* name) {
    // row("MDB", "stored") gives a row named "MDB stored" whose first value is "MDB", so the kind
    // column must be the first one added. The returned reference lets the caller stream the
    // remaining values.
    return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, QString::fromUtf8(name))))
           << QString::fromLatin1(kind);
}

}  // namespace

class TestLinkDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    // Reads the dialog before any show(), so these are the values it is constructed with.
    void layout() {
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        Tfsz_link d(f.dm);
        QCOMPARE(d.windowTitle(), QStringLiteral("系统设置"));
        QCOMPARE(d.size(), QSize(452, 206));
        QCOMPARE(d.font().pixelSize(), 13);
        QCOMPARE(d.PageControl1->currentWidget(), d.TabSheet2);
        QCOMPARE(d.tag(), 0);
        for (const char* name : {"edt_xq", "edt_ld", "SpinEdit1", "SpinEdit2", "btnok1",
                                 "btncancel1", "btnok2", "btncancel2", "Label10"}) {
            // Looks the widgets up by object name and prints the name that was not found.
            QVERIFY2(d.findChild<QWidget*>(QLatin1String(name)), name);
        }
        QCOMPARE(d.SpinEdit1->minimum(), 1);
        QCOMPARE(d.SpinEdit1->maximum(), 100);
        QCOMPARE(d.SpinEdit2->minimum(), 1);
        QCOMPARE(d.SpinEdit2->maximum(), 50);
        // 8 is also what remains when no counts are loaded, which the later tests use as their
        // sign of that.
        QCOMPARE(d.SpinEdit1->value(), 8);
        QCOMPARE(d.SpinEdit2->value(), 8);
        for (QPushButton* b : {d.btnok1, d.btncancel1, d.btnok2, d.btncancel2}) {
            // Push buttons in a QDialog are autoDefault unless told otherwise, and Return in a
            // line edit would then press one. closeGuard depends on this being off.
            QVERIFY(!b->isDefault() && !b->autoDefault());
        }
        // The building tab is walked in the order a clerk fills it in.
        const QList<QWidget*> wanted{d.edt_ld, d.SpinEdit1, d.SpinEdit2, d.btnok2, d.btncancel2};
        QList<QWidget*> order;
        QWidget* w = d.edt_ld;
        // The focus chain is a ring, so the walk ends when it is back at edt_ld. Widgets outside
        // the wanted list are passed over, and each wanted one is recorded at its first
        // appearance.
        do {
            if (wanted.contains(w) && !order.contains(w)) {
                order << w;
            }
            w = w->nextInFocusChain();
        } while (w != d.edt_ld);
        QCOMPARE(order, wanted);
    }

    void fourCases_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action");
        // Tab 0 is the area page and tab 1 the building page.
        QTest::addColumn<int>("visibleTab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("focus");
        QTest::newRow("add area") << "xq"
                                  << "" << 0 << "增加小区"
                                  << "edt_xq";
        QTest::newRow("add building") << "ld"
                                      << "" << 1 << "增加楼栋"
                                      << "edt_ld";
        QTest::newRow("modify area") << "xq"
                                     << "modi" << 0 << "修改小区"
                                     << "edt_xq";
        QTest::newRow("modify building") << "ld"
                                         << "modi" << 1 << "修改楼栋"
                                         << "edt_ld";
    }
    void fourCases() {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QFETCH(int, visibleTab);
        QFETCH(QString, caption);
        QFETCH(QString, focus);
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        Tfsz_link d(f.dm);
        d.LinkKind = kind;
        d.LinkAction = action;
        d.show();
        QVERIFY(d.PageControl1->isTabVisible(visibleTab));
        // With two tabs, 1 - visibleTab is the index of the other one.
        QVERIFY(!d.PageControl1->isTabVisible(1 - visibleTab));
        QCOMPARE(d.PageControl1->currentIndex(), visibleTab);
        QCOMPARE(d.PageControl1->tabText(visibleTab), caption);
        // The pointer is checked before its name is read. QWidget::focusWidget reports the child
        // last given focus, so the test does not need the window to be active.
        QVERIFY(d.focusWidget());
        QCOMPARE(d.focusWidget()->objectName(), focus);
    }

    // The counts shown when a building is modified, on both backends.
    void countsLoaded_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("floors");
        QTest::addColumn<int>("households");
        QTest::addColumn<int>("expectFloors");
        QTest::addColumn<int>("expectHouseholds");
        // Each case runs once per backend, so both must give the same counts.
        for (const char* kind : {"MDB", "SQL"}) {
            row(kind, "stored") << "3栋"
                                << "3栋" << 12 << 4 << 12 << 4;
            // A quote in the name would end the string early if the name were pasted into the
            // statement text.
            row(kind, "single quote") << "O'Neil楼"
                                      << "O'Neil楼" << 21 << 6 << 21 << 6;
            // 3栋 is stored but 5栋 is looked up, so no row is found and both counts keep their
            // initial 8.
            row(kind, "absent") << "3栋"
                                << "5栋" << 12 << 4 << 8 << 8;
            // The spin boxes stop at 100 and 50, so 150 and 80 are shown as those limits.
            row(kind, "above range") << "高楼"
                                     << "高楼" << 150 << 80 << 100 << 50;
            // Zero lies below the minimum and is shown as 1, which also tells this case apart from
            // a failed lookup with its 8.
            row(kind, "zero stored") << "平房"
                                     << "平房" << 0 << 0 << 1 << 1;
        }
    }
    void countsLoaded() {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, floors);
        QFETCH(int, households);
        QFETCH(int, expectFloors);
        QFETCH(int, expectHouseholds);
        test::TempAppFolder folder;
        TESSALY_OPEN_BACKEND(cn, kind);
        addBuilding(*cn, stored, floors, households);
        // An area of the same name never lends its row.
        cn->insert(sql::insertArea, {shown, 1, 1});
        // Both inserts have to come before this line, since cn is empty after the move.
        Fixture f(std::move(cn));
        Tfsz_link d(f.dm);
        d.LinkKind = QStringLiteral("ld");
        d.LinkAction = QStringLiteral("modi");
        // The text of this box is the key of the lookup, so it is set before show().
        d.edt_ld->setText(shown);
        d.show();
        QCOMPARE(d.SpinEdit1->value(), expectFloors);
        QCOMPARE(d.SpinEdit2->value(), expectHouseholds);
        QVERIFY(Dialogs::records().isEmpty());
    }

    // The stored row has 12 and 4 and its name matches, yet LinkAction is left empty, so the boxes
    // must stay at 8.
    void countsNotLoadedWhenAdding() {
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        addBuilding(*cn, QStringLiteral("3栋"), 12, 4);
        Fixture f(std::move(cn));
        Tfsz_link d(f.dm);
        d.LinkKind = QStringLiteral("ld");
        d.edt_ld->setText(QStringLiteral("3栋"));
        d.show();
        QCOMPARE(d.SpinEdit1->value(), 8);
        QCOMPARE(d.SpinEdit2->value(), 8);
    }

    void failingLookupIsReportedAndDialogOpens() {
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        // Dropping the table makes the lookup itself fail, unlike a name that is merely absent,
        // which gives no message.
        cn->exec(QStringLiteral("drop table dwb"));
        Fixture f(std::move(cn));
        Tfsz_link d(f.dm);
        d.LinkKind = QStringLiteral("ld");
        d.LinkAction = QStringLiteral("modi");
        d.edt_ld->setText(QStringLiteral("3栋"));
        d.show();
        QVERIFY(d.isVisible());
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain), QStringList{"打开数据表失败"});
        QCOMPARE(d.SpinEdit1->value(), 8);
    }

    // Only OK with a name and Cancel end the dialog.
    void closeGuard() {
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        Tfsz_link d(f.dm);
        d.LinkKind = QStringLiteral("xq");
        d.show();
        d.edt_xq->setText(QStringLiteral("桂园"));
        // Escape would reject a plain QDialog; here it must leave the window open and the name in
        // place.
        QTest::keyClick(d.edt_xq, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QTest::keyClick(d.edt_xq, Qt::Key_Return);
        QVERIFY(d.isVisible());
        // close() returns false when the close event is refused.
        QVERIFY(!d.close());
        QVERIFY(d.isVisible());
        QCOMPARE(d.edt_xq->text(), QStringLiteral("桂园"));
        // 0 shows that none of the three attempts was taken as an answer.
        QCOMPARE(d.tag(), 0);
        QVERIFY(Dialogs::records().isEmpty());
    }

    void okNeedsAName_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("trimmed");
        for (const char* kind : {"xq", "ld"}) {
            row(kind, "empty") << "" << false << "";
            row(kind, "blanks") << "   " << false << "";
            row(kind, "tab") << "\t" << false << "";
            // U+3000 is not trimmed, so two of them count as a name. QString::trimmed would strip
            // them, and so cannot stand in for trimmedName.
            row(kind, "ideographic spaces") << "\u3000\u3000" << true << "\u3000\u3000";
            row(kind, "leading blanks") << "  桂园" << true << "桂园";
            // Trimming stops at the first ideographic space from each end: only the outer blanks
            // go.
            row(kind, "ideographic kept inside blanks")
                << " \u3000桂园\u3000 " << true << "\u3000桂园\u3000";
        }
    }
    void okNeedsAName() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, trimmed);
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        Tfsz_link d(f.dm);
        d.LinkKind = kind;
        d.show();
        const bool area = kind == QLatin1String("xq");
        QLineEdit* edit = area ? d.edt_xq : d.edt_ld;
        edit->setText(typed);
        // Each tab has its own OK button, so the click has to match the kind.
        QTest::mouseClick(area ? d.btnok1 : d.btnok2, Qt::LeftButton);
        QCOMPARE(d.isVisible(), !accepted);
        // A refused OK leaves the tag at 0 and the dialog open with one message, so the user can
        // correct the name and try again.
        QCOMPARE(d.tag(), accepted ? 99 : 0);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info),
                 accepted ? QStringList() : QStringList{"名称不能=空"});
        // The box keeps what was typed; trimming is the caller's step.
        QCOMPARE(edit->text(), typed);
        QCOMPARE(Tfsz_link::trimmedName(edit->text()), trimmed);
    }

    // The tag is 99 here just as after OK, so the emptied name box is what tells a caller that
    // nothing was entered.
    void cancelEmptiesTheName() {
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        Tfsz_link d(f.dm);
        d.LinkKind = QStringLiteral("ld");
        d.show();
        d.edt_ld->setText(QStringLiteral("3栋"));
        d.SpinEdit1->setValue(30);
        QTest::mouseClick(d.btncancel2, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.tag(), 99);
        QCOMPARE(d.edt_ld->text(), QString());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // A typed count outside the range reads as its nearest bound once OK is handled.
    void typedCountClamped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero") << "0" << 1;
        // An empty box must read as the lower bound 1, not as the 8 it held before the text was
        // deleted.
        QTest::newRow("nothing") << "" << 1;
        QTest::newRow("sign only") << "-" << 1;
        QTest::newRow("in range") << "42" << 42;
    }
    void typedCountClamped() {
        QFETCH(QString, typed);
        QFETCH(int, expected);
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        Tfsz_link d(f.dm);
        d.LinkKind = QStringLiteral("ld");
        d.show();
        d.edt_ld->setText(QStringLiteral("3栋"));
        d.SpinEdit1->selectAll();
        // Clearing the box first makes the typed text the whole content; otherwise the digits
        // would join the initial 8.
        QTest::keyClick(d.SpinEdit1, Qt::Key_Backspace);
        QTest::keyClicks(d.SpinEdit1, typed);
        QTest::mouseClick(d.btnok2, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        // Read after the dialog has closed, as a caller would read it.
        QCOMPARE(d.SpinEdit1->value(), expected);
    }

    // A name longer than the server's column cannot be typed or pasted in.
    void nameFitsTheColumn_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("area") << "xq";
        QTest::newRow("building") << "ld";
    }
    void nameFitsTheColumn() {
        QFETCH(QString, kind);
        test::TempAppFolder folder;
        Fixture f(test::makeSqlCipherDatabase());
        Tfsz_link d(f.dm);
        d.LinkKind = kind;
        d.show();
        QLineEdit* box = kind == QLatin1String("xq") ? d.edt_xq : d.edt_ld;
        // 60 characters typed and 60 inserted exceed the limit of 100, so only 40 of the second
        // group fit. The limit counts characters, not bytes: the first 60 already take more than
        // 100 bytes in UTF-8.
        test::typeText(box, QString(60, QChar(0x697c)));
        box->insert(QString(60, QLatin1Char('x')));
        QCOMPARE(box->text(), QString(60, QChar(0x697c)) + QString(40, QLatin1Char('x')));
        // Text set by code is cut in the same way, from 150 to 100 characters, so a longer name
        // would not survive being put in the box.
        box->setText(QString(150, QLatin1Char('y')));
        QCOMPARE(box->text().size(), 100);
    }

    void trimmedName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "桂园"
                               << "桂园";
        // Blanks inside the name stay; only the two ends are trimmed.
        QTest::newRow("blanks both ends") << "  桂 园  "
                                          << "桂 园";
        // Control characters such as \x01 are removed along with tabs and line ends, which goes
        // further than QString::trimmed.
        QTest::newRow("control characters") << "\t\r\n桂园\x01"
                                            << "桂园";
        QTest::newRow("ideographic spaces stay") << "\u3000桂园\u3000"
                                                 << "\u3000桂园\u3000";
        QTest::newRow("only blanks") << " \t "
                                     << "";
        QTest::newRow("quote") << " O'Neil "
                               << "O'Neil";
    }
    void trimmedName() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The function is static, so this needs no dialog and no database.
        QCOMPARE(Tfsz_link::trimmedName(text), expected);
    }
};

TESSALY_TEST_MAIN(TestLinkDialog)
#include "tst_tfsz_link.moc"
