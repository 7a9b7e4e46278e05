/*
 * Drives the settings window through its buttons and checks what ends up in the ini files, in the
 * database and among the recorded dialogs. Most tests build a temporary folder, a database and a
 * ConfigIni, show the window, click and then read the outcome back; two start from the main
 * window's tool button instead. Dialogs is shared state: answers and modal callbacks have to be
 * queued before the click that uses them, and its records are read afterwards. The window keeps
 * references into its surroundings, so the connection and the ConfigIni are created before it.
 */
#include "Office.h"

#include "admin/Tfsz_password.h"
#include "admin/Tfsz_sys.h"
#include "app/TFMain.h"
#include "core/AppSettings.h"
#include "core/ConfigIni.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/SqlCipherConnection.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace tessaly;

namespace {

// The text is appended to the statement as it stands, so a condition may follow the table name, as
// in "main_log where action='delete'".
int count(Connection& cn, const QString& table) {
    return cn.query(QStringLiteral("select count(*) from ") + table).value(0, 0).toInt();
}

// Puts two rows in dwb and two in main. The tests below rely on these numbers, for example in the
// message "dwb 2 行，main 2 行".
void fill(Connection& cn) {
    cn.exec("insert into dwb(lb, acaption, aleft, atop) values(0, '东湖小区', 10, 20)");
    cn.exec(
        "insert into dwb(lb, acaption, bmpfile, aheight, awidth) values(1, '1栋', '东湖小区', "
        "6, 4)");
    cn.exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-01', '张三')");
    cn.exec("insert into main(dwhzlh1, fh1, xm1) values('1栋', '01-02', '李四')");
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the caller.
QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Functions ending in _data supply the rows for the test of the same name, which Qt Test runs once
// per row.
class tst_SettingsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each row as well as each test, so counts of recorded dialogs start from a clean
    // list.
    void init() { Dialogs::reset(); }

    void showsFileOrDefaults_data();
    void showsFileOrDefaults();
    void regionNames_data();
    void regionNames();
    void mediaAreAlwaysWritten();
    void fullDiskKeepsTheFile_data();
    void fullDiskKeepsTheFile();
    void clearing_data();
    void clearing();
    void failedFirstDeleteKeepsPeople();
    void openedByTheToolButton();
    void shownAgainKeepsWhatWasTyped();
    void changePassword_data();
    void changePassword();
    void copyToServer_data();
    void copyToServer();
    void maskBoxIsStoredAtOnce();
    void maskBoxGoesBackWhenNotStored();
};

void tst_SettingsWindow::showsFileOrDefaults_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("shown");  // edts edtx edtz edtc edt_bmp edt_avi edt_map
    // A missing region key shows its default, while a missing media key leaves the box empty.
    QTest::newRow("no keys") << QByteArray("; nothing yet\n")
                             << QStringList{Tfsz_sys::kDefaultCity,
                                            Tfsz_sys::kDefaultDistrict,
                                            Tfsz_sys::kDefaultTown,
                                            Tfsz_sys::kDefaultCommunity,
                                            "",
                                            "",
                                            ""};
    QTest::newRow("all keys") << QByteArray(
                                     "[area]\nc1=甲市\nc2=乙区\nc3=丙街道\nc4=丁社区\n"
                                     "[mainbmp]\nbmp=city.jpg\navi=tour.avi\nmap=m.example.com\n")
                              << QStringList{"甲市",     "乙区",     "丙街道",       "丁社区",
                                             "city.jpg", "tour.avi", "m.example.com"};
    // The file has c1 but nothing after the equals sign, so its box stays empty. c2 and c4 are
    // absent and get their defaults. For the media boxes, empty and absent look the same.
    QTest::newRow("empty values are no missing keys")
        << QByteArray("[area]\nc1=\nc3=丙街道\n[mainbmp]\navi=\n")
        << QStringList{
               "", Tfsz_sys::kDefaultDistrict, "丙街道", Tfsz_sys::kDefaultCommunity, "", "", ""};
}

void tst_SettingsWindow::showsFileOrDefaults() {
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, shown);
    test::TempAppFolder folder;
    folder.writeFile("inittree.ini", ini);
    auto cn = test::makeSqlCipherDatabase();
    ConfigIni config(folder.file("inittree.ini"));
    Tfsz_sys w(config, *cn);
    // Ticked before the first show, so finding it unticked further down proves that showing the
    // window resets it.
    w.chk_clear1->setChecked(true);

    w.show();

    // The order has to match the list in the shown column, since the comparison goes by position.
    const QStringList actual{w.edts->text(),    w.edtx->text(),    w.edtz->text(),   w.edtc->text(),
                             w.edt_bmp->text(), w.edt_avi->text(), w.edt_map->text()};
    QCOMPARE(actual, shown);
    QCOMPARE(w.lab_bmp->text(), "所有图片（动画）的保存位置：" + AppPath + "image");
    QVERIFY(!w.chk_clear1->isChecked());
    QVERIFY(!w.chk_clear2->isChecked());
    QCOMPARE(w.windowTitle(), QStringLiteral("系统设置"));
}

void tst_SettingsWindow::regionNames_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("typed");  // null entry: leave the box as shown
    QTest::addColumn<QStringList>("stored");
    // The four null entries leave the defaults in the boxes. Confirming writes them to the file,
    // although it had no [area] section before.
    QTest::newRow("defaults confirmed unchanged")
        << QByteArray("[mainbmp]\nbmp=a.jpg\n") << QStringList{{}, {}, {}, {}}
        << QStringList{"c1=" + Tfsz_sys::kDefaultCity, "c2=" + Tfsz_sys::kDefaultDistrict,
                       "c3=" + Tfsz_sys::kDefaultTown, "c4=" + Tfsz_sys::kDefaultCommunity};
    // Only a truly empty box is skipped: c1 keeps 甲市, three blanks replace 乙区, and the blanks
    // around 新区 are stored untrimmed.
    QTest::newRow("empty box keeps its key, blanks are written")
        << QByteArray("[area]\nc1=甲市\nc2=乙区\nc3=丙街道\nc4=丁社区\n")
        << QStringList{"", "   ", " 新区 ", {}}
        << QStringList{"c1=甲市", "c2=   ", "c3= 新区 ", "c4=丁社区"};
    // c1 and c3 have no key and an empty box, so no line appears for them. c2 keeps its old value
    // and c4 is added.
    QTest::newRow("empty box with no key leaves it missing")
        << QByteArray("[area]\nc2=乙区\n") << QStringList{"", "", "", "桃源社区"}
        << QStringList{"c2=乙区", "c4=桃源社区"};
}

void tst_SettingsWindow::regionNames() {
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    test::TempAppFolder folder;
    folder.writeFile("inittree.ini", ini);
    auto cn = test::makeSqlCipherDatabase();
    ConfigIni config(folder.file("inittree.ini"));
    Tfsz_sys w(config, *cn);
    w.show();
    QLineEdit* edits[] = {w.edts, w.edtx, w.edtz, w.edtc};
    for (int i = 0; i < 4; ++i) {
        // Null and empty differ here: {} gives a null QString and leaves the box alone, while ""
        // is empty but not null and clears it.
        if (!typed[i].isNull()) {
            edits[i]->setText(typed[i]);
        }
    }

    QTest::mouseClick(w.btn1, Qt::LeftButton);

    QStringList areaLines;
    // The raw file is read instead of asking ConfigIni, so missing keys and surrounding blanks can
    // be seen. In these files only the region keys start with c; section headings and bmp do not.
    for (const QByteArray& line : fileText(config.path()).split('\n')) {
        const QString l = QString::fromUtf8(line).remove('\r');
        if (l.startsWith('c')) {
            areaLines << l;
        }
    }
    // Sorting makes the comparison independent of the order in which the keys were written.
    areaLines.sort();
    QCOMPARE(areaLines, stored);
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{"设置完成"});
    // Saving leaves the window open.
    QVERIFY(w.isVisible());
}

void tst_SettingsWindow::mediaAreAlwaysWritten() {
    test::TempAppFolder folder;
    folder.writeFile("inittree.ini", "[area]\nc1=甲市\n[mainbmp]\nbmp=old.jpg\nmap=old.example\n");
    auto cn = test::makeSqlCipherDatabase();
    ConfigIni config(folder.file("inittree.ini"));
    Tfsz_sys w(config, *cn);
    w.show();
    QCOMPARE(w.edt_avi->text(), QString());  // no avi key: the box is empty
    w.edt_bmp->setText("new.jpg");
    // Unlike an empty region box, an empty media box replaces the stored value, so old.example has
    // to disappear.
    w.edt_map->clear();

    QTest::mouseClick(w.btn3, Qt::LeftButton);

    QCOMPARE(config.readString("mainbmp", "bmp"), QStringLiteral("new.jpg"));
    // Saved empty, the film no longer falls back to main.avi.
    QVERIFY(config.hasKey("mainbmp", "avi"));
    // The default main.avi would come back if the key were missing. Getting an empty string shows
    // that the key exists with no value.
    QCOMPARE(config.readString("mainbmp", "avi", "main.avi"), QString());
    QVERIFY(config.hasKey("mainbmp", "map"));
    QCOMPARE(config.readString("mainbmp", "map", "x"), QString());
    // This button leaves the region names alone, and the next check shows that it reports nothing
    // on success, where btn1 says 设置完成.
    QCOMPARE(config.readString("area", "c1"), QStringLiteral("甲市"));
    QVERIFY(Dialogs::records().isEmpty());

    // What was saved is what the next showing of the window starts from.
    Tfsz_sys again(config, *cn);
    again.show();
    QCOMPARE(again.edt_bmp->text(), QStringLiteral("new.jpg"));
}

void tst_SettingsWindow::fullDiskKeepsTheFile_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("infoTexts");  // shown when the write succeeds
    QTest::newRow("system names") << "btn1" << QStringList{"设置完成"};
    QTest::newRow("front-page media") << "btn3" << QStringList{};
}

// On a full disk the window reports the failure and the file keeps every line it had.
void tst_SettingsWindow::fullDiskKeepsTheFile() {
    QFETCH(QString, button);
    QFETCH(QStringList, infoTexts);
    TESSALY_SMALL_DISK(disk, 64);
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    const QByteArray before =
        "[area]\nc1=甲市\nc2=乙区\nc3=丙街道\nc4=丁社区\n"
        "[mainbmp]\nbmp=city.jpg\navi=main.avi\nmap=m.example.com\n";
    // The ini file lies on the small disk, not in the temporary folder, so that filling the disk
    // affects its saving. The path is joined without a separator and needs disk.path() to end with
    // one.
    const QString path = disk.path() + "inittree.ini";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    file.close();
    ConfigIni config(path);
    Tfsz_sys w(config, *cn);
    w.show();
    // Both boxes are changed although only one button is clicked. The checks at the end use this
    // to show that each button saves just its own section.
    w.edts->setText("新市");
    w.edt_bmp->setText("new.jpg");
    // The row holds the button's object name, so renaming the widget breaks this lookup.
    auto* ok = w.findChild<QPushButton*>(button);
    QVERIFY(ok);

    // Filled only after the file is written and the window shown, so the click is the step that
    // runs out of space.
    disk.fill();
    QTest::mouseClick(ok, Qt::LeftButton);

    const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
    QCOMPARE(errors.size(), 1);
    // The message has to name both the cause and the file concerned.
    QVERIFY2(errors.first().contains("磁盘空间不足") && errors.first().contains(path),
             qPrintable(errors.first()));
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList());
    // Compared byte for byte: a failed save must not shorten or empty the file.
    QCOMPARE(fileText(path), before);
    // No half-written extra file may be left behind. The listing omits hidden files, so on Unix
    // the .filler file does not count.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"inittree.ini"});

    // With room again the same button saves and reports as usual.
    QFile::remove(disk.path() + ".filler");
    Dialogs::reset();
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), infoTexts);
    // With btn1 the new c1 is stored and bmp stays city.jpg; with btn3 it is the other way round.
    QCOMPARE(config.readString("area", "c1"), button == "btn1" ? "新市" : "甲市");
    QCOMPARE(config.readString("mainbmp", "bmp"), button == "btn3" ? "new.jpg" : "city.jpg");
    QCOMPARE(config.readString("mainbmp", "map"), QStringLiteral("m.example.com"));
}

void tst_SettingsWindow::clearing_data() {
    QTest::addColumn<bool>("links");
    QTest::addColumn<bool>("people");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("executed");
    // The trailing blank is part of the statement text and has to stay, because the recorded
    // statements are compared exactly.
    const QString dwb = "delete from dwb ";
    const QString main = "delete from main ";
    // The answer would be yes, yet nothing runs: with no box ticked the question is not asked at
    // all.
    QTest::newRow("no box: no question") << false << false << true << QStringList{};
    QTest::newRow("links") << true << false << true << QStringList{dwb};
    QTest::newRow("people") << false << true << true << QStringList{main};
    // The list is compared in order, so this row also fixes that dwb is emptied before main.
    QTest::newRow("both, links first") << true << true << true << QStringList{dwb, main};
    QTest::newRow("cancelled") << true << true << false << QStringList{};
}

void tst_SettingsWindow::clearing() {
    QFETCH(bool, links);
    QFETCH(bool, people);
    QFETCH(bool, answer);
    QFETCH(QStringList, executed);
    test::TempAppFolder folder;
    folder.writeFile("inittree.ini", "");
    // The spy records the statements passed to the database, which lets the test check their text
    // and order as well as the remaining rows.
    test::SpyConnection cn(test::makeSqlCipherDatabase());
    fill(cn);
    // Drops the inserts made by fill, leaving only what the button causes.
    cn.executed.clear();
    ConfigIni config(folder.file("inittree.ini"));
    Tfsz_sys w(config, cn);
    w.show();
    w.chk_clear1->setChecked(links);
    w.chk_clear2->setChecked(people);
    Dialogs::setNextAnswer(answer);

    QTest::mouseClick(w.btn2, Qt::LeftButton);

    // The history of the cleared people goes with their removal.
    const QStringList history = cn.executed.filter(QRegularExpression("^insert into main_log"));
    // One insert statement covers all the removed people: clearing two rows of main gives one
    // recorded statement here but two rows in main_log below.
    QCOMPARE(history.size(), executed.contains("delete from main ") ? 1 : 0);
    for (const QString& h : history) {
        // Taken out of the record so that what remains can be compared with the plain delete
        // statements of the row.
        cn.executed.removeOne(h);
    }
    QCOMPARE(cn.executed, executed);
    QCOMPARE(count(cn, "dwb"), executed.contains("delete from dwb ") ? 0 : 2);
    QCOMPARE(count(cn, "main"), executed.contains("delete from main ") ? 0 : 2);
    QCOMPARE(count(cn, "main_log where action='delete'"),
             executed.contains("delete from main ") ? 2 : 0);
    const bool asked = links || people;
    // Exactly one dialog when a box is ticked, whichever answer was given: there is no further
    // message after clearing or cancelling.
    QCOMPARE(Dialogs::records().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(Dialogs::records().constFirst().kind, Dialogs::Kind::Confirm);
        QCOMPARE(Dialogs::records().constFirst().text,
                 QStringLiteral("真的要清空数据吗？，不能恢复"));
        QCOMPARE(Dialogs::records().constFirst().caption, QStringLiteral("提醒"));
    }
}

void tst_SettingsWindow::failedFirstDeleteKeepsPeople() {
    test::TempAppFolder folder;
    folder.writeFile("inittree.ini", "");
    auto cn = test::makeSqlCipherDatabase();
    fill(*cn);
    // Without the table the first of the two deletes fails, and the one for main comes after it.
    cn->exec("drop table dwb");
    ConfigIni config(folder.file("inittree.ini"));
    Tfsz_sys w(config, *cn);
    w.show();
    w.chk_clear1->setChecked(true);
    w.chk_clear2->setChecked(true);
    Dialogs::setNextAnswer(true);

    // Called directly instead of through a mouse click, so the exception reaches the macro without
    // passing through Qt's event delivery.
    QVERIFY_THROWS_EXCEPTION(DbError, w.btn2Click());
    // Both people are still there, so the failure stopped the work before the second delete took
    // effect.
    QCOMPARE(count(*cn, "main"), 2);
}

void tst_SettingsWindow::openedByTheToolButton() {
    test::Office office(QStringLiteral("MDB"), "[area]\nc4=丁社区\n");
    TFMain& main = office.window();
    Dialogs::reset();
    QString shownName;
    // Starts as false, so the check after the click also fails if the callback did not run.
    bool ownerless = false;
    // Runs while the window is open. What the test needs later is copied into locals here, because
    // the window is not available once the click returns.
    Dialogs::setNextModal([&](QDialog* d) {
        auto* w = qobject_cast<Tfsz_sys*>(d);
        // QVERIFY leaves only the lambda when it fails, not the test function around it.
        QVERIFY(w);
        ownerless = w->parent() == nullptr;
        shownName = w->edtc->text();
        w->edtc->setText("新社区");
        QTest::mouseClick(w->btn1, Qt::LeftButton);
        w->close();
    });

    main.btn_clear->click();

    // The window itself is the first record; the message from its save button comes later.
    QCOMPARE(Dialogs::records().constFirst().kind, Dialogs::Kind::Modal);
    QCOMPARE(Dialogs::records().constFirst().text, QStringLiteral("系统设置"));
    QVERIFY(ownerless);
    QCOMPARE(shownName, QStringLiteral("丁社区"));
    // Read through the main window's own ConfigIni, so the new name is visible there without a
    // restart.
    QCOMPARE(main.ConfigIni->readString("area", "c4"), QStringLiteral("新社区"));
    QVERIFY(main.findChildren<Tfsz_sys*>().isEmpty());
}

// Restored from minimized, the window is shown again: the boxes keep what the clerk typed.
void tst_SettingsWindow::shownAgainKeepsWhatWasTyped() {
    test::TempAppFolder folder;
    folder.writeFile("inittree.ini", "[area]\nc1=甲市\n[mainbmp]\nbmp=a.jpg\n");
    auto cn = test::makeSqlCipherDatabase();
    ConfigIni config(folder.file("inittree.ini"));
    Tfsz_sys w(config, *cn);
    w.show();
    // Waits until the window is really on screen, so that minimizing it acts on a displayed
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.edts->text(), QStringLiteral("甲市"));
    w.edts->setText(QStringLiteral("乙市"));
    w.edt_bmp->setText(QStringLiteral("b.jpg"));
    w.chk_clear2->setChecked(true);

    w.showMinimized();
    QCoreApplication::processEvents();
    w.showNormal();
    // Besides restoring from minimized, an explicit hide and show sends the window through another
    // show event. Loading the boxes from the file again at that point would lose the typed text.
    w.hide();
    w.show();
    QCoreApplication::processEvents();

    QCOMPARE(w.edts->text(), QStringLiteral("乙市"));
    QCOMPARE(w.edt_bmp->text(), QStringLiteral("b.jpg"));
    QVERIFY(w.chk_clear2->isChecked());
    // The typed name exists only in the box: showing the window again does not save it either.
    QCOMPARE(config.readString("area", "c1"), QStringLiteral("甲市"));
}

void tst_SettingsWindow::changePassword_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("file, changed") << "MDB" << true;
    QTest::newRow("file, cancelled") << "MDB" << false;
    QTest::newRow("server") << "SQL" << true;
}

// From the tool button, as the clerk does it; the main window goes on afterwards.
void tst_SettingsWindow::changePassword() {
    QFETCH(QString, kind);
    QFETCH(bool, confirm);
    test::UserConfig user;
    test::Office office(kind);
    TESSALY_REQUIRE_DATABASE(office);
    office.person("1栋", "01-01", "张三");
    office.show();
    const QString old = AppSettings::dbPassword();
    // Contains a comma, a semicolon and an equals sign, characters that commonly separate fields
    // in connection strings. The later checks show that the password survives whole.
    const QString fresh = QStringLiteral("abc,1;2=x");
    Dialogs::reset();
    // Fixes the clock, because the backup is named after the time: 7:08 gives a name ending in
    // 0708.
    Dialogs::setNow(QDateTime(QDate(2026, 5, 6), QTime(7, 8)));
    QString buttonText;
    // The two callbacks are used in the order they are queued. The first gets the settings window,
    // and its click opens the password window, which the second one handles while the first is
    // still running.
    Dialogs::setNextModal([&](QDialog* d) {
        auto* w = qobject_cast<Tfsz_sys*>(d);
        QVERIFY(w);
        buttonText = w->btn_password->text();
        QTest::mouseClick(w->btn_password, Qt::LeftButton);
        w->close();
    });
    Dialogs::setNextModal([&](QDialog* d) {
        auto* dialog = qobject_cast<Tfsz_password*>(d);
        QVERIFY(dialog);
        dialog->edt_old->setText(old);
        test::typeText(dialog->edt_new, fresh);
        test::typeText(dialog->edt_new2, fresh);
        QTest::mouseClick(confirm ? dialog->btnOK : dialog->btnCancel, Qt::LeftButton);
    });

    office.w->btn_clear->click();

    QCOMPARE(buttonText, QStringLiteral("修改数据库密码"));
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    const QString db = office.folder.file(QStringLiteral("vemra.udl"));
    const QString backup = office.folder.file(QStringLiteral("back/2026.05.06_0708"));
    // For a server database the second callback stays unused, as the password window does not
    // open.
    if (kind == QLatin1String("SQL")) {
        // Said where it is changed, and nothing else: no password window, no backup.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal), QStringList{QStringLiteral("系统设置")});
        const QStringList info = Dialogs::texts(Dialogs::Kind::Info);
        QCOMPARE(info.size(), 1);
        QVERIFY2(info[0].contains(QStringLiteral("请在服务器上修改")), qPrintable(info[0]));
        QVERIFY(!QFileInfo::exists(backup));
        QVERIFY(!QFileInfo::exists(AppSettings::ownPasswordFile()));
        return;
    }
    // The extra parentheses around the list keep its comma from splitting the macro's arguments.
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal),
             (QStringList{QStringLiteral("系统设置"), QStringLiteral("修改数据库密码")}));
    if (!confirm) {
        QVERIFY(Dialogs::texts(Dialogs::Kind::Plain).isEmpty());
        QVERIFY(!QFileInfo::exists(backup));
        // After cancelling, the file still opens with the old password.
        QVERIFY(SqlCipherConnection::opensWith(db, old));
        return;
    }
    const QStringList said = Dialogs::texts(Dialogs::Kind::Plain);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith(QStringLiteral("数据库密码已修改。")), qPrintable(said[0]));
    QVERIFY(said[0].contains(QDir::toNativeSeparators(backup)));
    // The message names the backup but must not show the new password.
    QVERIFY(!said[0].contains(fresh));
    QVERIFY(SqlCipherConnection::opensWith(db, fresh));
    // The backup was taken before the change, so it needs the old password while the live file
    // needs the new one.
    QVERIFY(SqlCipherConnection::opensWith(backup, old));
    QCOMPARE(AppSettings::dbPassword(), fresh);

    // The running program reads, writes and backs up with the new key.
    office.person("1栋", "01-02", "李四");
    QCOMPARE(office.column("select xm1 from main order by fh1"),
             (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    Dialogs::reset();
    // One minute later, so the second backup gets a name of its own, ending in 0709, and does not
    // meet the first.
    Dialogs::setNow(QDateTime(QDate(2026, 5, 6), QTime(7, 9)));
    office.w->btn_backup->click();
    const QString later = office.folder.file(QStringLiteral("back/2026.05.06_0709"));
    QCOMPARE(Dialogs::texts(Dialogs::Kind::Info),
             QStringList{QStringLiteral("文件备份成功") + QDir::toNativeSeparators(later)});
    // A backup made after the change carries the new password, unlike the one made just before it.
    QVERIFY(SqlCipherConnection::opensWith(later, fresh));
}

void tst_SettingsWindow::copyToServer_data() {
    QTest::addColumn<bool>("serverHoldsPeople");
    QTest::addColumn<bool>("switchKind");
    QTest::newRow("copied, kind switched") << false << true;
    QTest::newRow("copied, kind kept") << false << false;
    // switchKind has no effect in this row, since the copy fails before the second question.
    QTest::newRow("server already holds people") << true << false;
}

void tst_SettingsWindow::copyToServer() {
    QFETCH(bool, serverHoldsPeople);
    QFETCH(bool, switchKind);
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    fill(*cn);
    QString skip;
    auto server = test::makePostgresDatabase(&skip);
    if (!server) {
        // Skipped with the reason given by the helper when no PostgreSQL database can be had.
        QSKIP(qPrintable(skip));
    }
    test::linkStartupTo("SQL", *server);
    if (serverHoldsPeople) {
        // One person on the server is enough to make the copy refuse.
        server->exec("insert into main(dwhzlh1, xm1) values('9栋', '王五')");
    }
    folder.writeFile("inittree.ini", "");
    ConfigIni config(folder.file("inittree.ini"));
    Tfsz_sys w(config, *cn);
    w.show();
    // The first answer confirms the copy, the second decides whether the program switches to the
    // server from now on.
    Dialogs::setNextAnswer(true);
    Dialogs::setNextAnswer(switchKind);

    QTest::mouseClick(w.btn_copyserver, Qt::LeftButton);

    // Checked before the two outcomes part, so the window has to be usable again after a failure
    // too.
    QVERIFY(w.isEnabled());
    if (serverHoldsPeople) {
        const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("复制到服务器失败，服务器数据库没有改动。"),
                 qPrintable(errors[0]));
        // Only 王五 is there and dwb is empty, so nothing was copied in part. The kind also stays
        // MDB.
        QCOMPARE(count(*server, "main"), 1);
        QCOMPARE(count(*server, "dwb"), 0);
        QCOMPARE(AppSettings::dbKind(), "MDB");
        return;
    }
    // Compares the contents of both tables, not just the number of rows.
    QCOMPARE(test::tableRows(*server, "main"), test::tableRows(*cn, "main"));
    QCOMPARE(test::tableRows(*server, "dwb"), test::tableRows(*cn, "dwb"));
    QCOMPARE(w.pb_copy->value(), 100);
    const QStringList asked = Dialogs::texts(Dialogs::Kind::Confirm);
    QCOMPARE(asked.size(), 2);
    // The numbers come from fill: two rows in dwb and two in main.
    QVERIFY2(asked[1].startsWith("已复制到服务器：dwb 2 行，main 2 行，"), qPrintable(asked[1]));
    QCOMPARE(AppSettings::dbKind(), switchKind ? "SQL" : "MDB");
}

// The box shows tessaly.ini, and each click stores it there without a message; the region
// names and media of inittree.ini stay as they were.
void tst_SettingsWindow::maskBoxIsStoredAtOnce() {
    test::TempAppFolder folder;
    folder.writeFile("inittree.ini", "[area]\nc1=甲市\n");
    auto cn = test::makeSqlCipherDatabase();
    ConfigIni config(folder.file("inittree.ini"));
    {
        Tfsz_sys w(config, *cn);
        w.show();
        QCOMPARE(w.chk_mask->text(), QStringLiteral("导出和打印时隐藏身份证号和电话中间位"));
        QVERIFY(!w.chk_mask->isChecked());
        QTest::mouseClick(w.chk_mask, Qt::LeftButton);
        QVERIFY(w.chk_mask->isChecked());
        QVERIFY(AppSettings::maskOutput());
    }
    Tfsz_sys again(config, *cn);
    again.show();
    QVERIFY(again.chk_mask->isChecked());
    // The second click goes from ticked to unticked, so storing is tested in both directions.
    QTest::mouseClick(again.chk_mask, Qt::LeftButton);
    QVERIFY(!AppSettings::maskOutput());
    QVERIFY(Dialogs::records().isEmpty());
    QCOMPARE(fileText(config.path()), QByteArray("[area]\nc1=甲市\n"));
}

void tst_SettingsWindow::maskBoxGoesBackWhenNotStored() {
    TESSALY_SMALL_DISK(disk, 64);
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    ConfigIni config(folder.file("inittree.ini"));
    // Moves the program folder to the small disk, where the setting is written. The ConfigIni path
    // was fixed one line earlier and stays in the temporary folder.
    AppPath = disk.path();
    Tfsz_sys w(config, *cn);
    w.show();
    // Filled after the window is shown, so only the click meets the lack of space.
    disk.fill();
    QTest::mouseClick(w.chk_mask, Qt::LeftButton);

    const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains("磁盘空间不足"), qPrintable(errors.first()));
    // The click had ticked the box; after the failure it has to be unticked again, so that it
    // agrees with the stored setting checked next.
    QVERIFY(!w.chk_mask->isChecked());
    QVERIFY(!AppSettings::maskOutput());
}

TESSALY_TEST_MAIN(tst_SettingsWindow)
#include "tst_tfsz_sys.moc"
