/*
 * Runs openOffice inside the test process, as at a first start, and checks the state it returns,
 * the messages shown, the files in the app folder and the heading of the main window's tree. Modal
 * dialogs are answered by handlers that must be queued with Dialogs before the call, because the
 * call blocks until the dialogs are done. The tests share process-wide state: AppPath, Fdm, the
 * Dialogs queue and the user settings file; init() resets the last two. After a successful start
 * Fdm holds the open database, and OpenedOffice frees it when the test ends.
 */
#include "TestSupport.h"

#include "app/Startup.h"
#include "app/TFMain.h"
#include "app/TFNewData.h"
#include "app/TFWelcome.h"
#include "core/AppFolder.h"
#include "core/AppSettings.h"
#include "core/ConfigIni.h"
#include "data/DataModule.h"
#include "data/SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace tessaly;

namespace {

// Has no blank at its ends and no quotes, so the settings file gives it back unchanged. The rows
// with refused passwords are built from it.
const QString kPassword = QStringLiteral("Eigenes-Passwort-7");

// Takes a pointer to member because the window does not exist yet: the handler runs later, inside
// openOffice, and picks the button from the dialog it is given.
void clickInWelcome(QPushButton* TFWelcome::*button) {
    Dialogs::setNextModal([button](QDialog* d) {
        auto* welcome = qobject_cast<TFWelcome*>(d);
        QVERIFY(welcome);
        QTest::mouseClick(welcome->*button, Qt::LeftButton);
    });
}

// Fills the new-data form as a clerk does and presses OK.
void fillNewData(const QStringList& places, const QString& first, const QString& second) {
    // Captures by value, since the handler runs after this function has returned and references to
    // its arguments would dangle.
    Dialogs::setNextModal([=](QDialog* d) {
        auto* form = qobject_cast<TFNewData*>(d);
        QVERIFY(form);
        // The order matches places[0] to places[3], which end up as c1 to c4 in inittree.ini. The
        // list must hold at least four names.
        QLineEdit* edits[] = {form->edts, form->edtx, form->edtz, form->edtc};
        for (int i = 0; i < 4; ++i) {
            // Typing adds to the text a field already has, so any preset is removed first.
            edits[i]->clear();
            test::typeText(edits[i], places[i]);
        }
        test::typeText(form->edt_pass1, first);
        test::typeText(form->edt_pass2, second);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
    });
}

bool exists(const QString& relative) {
    return QFile::exists(AppPath + relative);
}

// The main window opens on the database in Fdm: its tree heads with the folder's place names.
QString treeRoot() {
    // Needs an open Fdm, so call it after openOffice has returned Open. The window is gone again
    // on return, before OpenedOffice deletes the data module it uses. An empty tree gives an empty
    // string.
    TFMain w(*Fdm);
    w.show();
    return w.Tree->topLevelItemCount() ? w.Tree->topLevelItem(0)->text(0) : QString();
}

// Deletes Fdm on every way out of a test, including the early return of a failed check. Declared
// after the TempAppFolder, it is destroyed first, so the database is closed before the folder
// goes.
struct OpenedOffice {
    ~OpenedOffice() { delete Fdm; }
};

}  // namespace

class TestFirstRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Points QStandardPaths at separate test locations before init() runs for the first time.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        Dialogs::reset();
        // Settings left by one test must not decide how the next one starts.
        QFile::remove(AppSettings::userSettingsFile());
    }

    void newOfficeData() {
        test::TempAppFolder folder;
        // Handlers are used in the order they are queued. The click on btn_new opens the form
        // while the first handler is still running, and the form takes the second one.
        clickInWelcome(&TFWelcome::btn_new);
        const QStringList places{"南州市", "东城区", "河口街道", "柳岸社区"};
        fillNewData(places, kPassword, kPassword);
        QCOMPARE(openOffice(), OfficeStart::Open);
        OpenedOffice opened;
        // The exact list also proves that no further modal dialog came up.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal), (QStringList{"欢迎使用", "新建社区数据"}));
        QCOMPARE(QDir(AppPath), QDir(folder.path()));
        const ConfigIni ini(AppPath + QStringLiteral("inittree.ini"));
        const QString keys[] = {"c1", "c2", "c3", "c4"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(ini.readString(QStringLiteral("area"), keys[i]), places[i]);
        }
        for (const char* sub : {"image/main.jpg", "back", "temp", "report", "导出", "123.bmp"}) {
            QVERIFY2(exists(QString::fromUtf8(sub)), sub);
        }
        // Encrypted with the office's own password, which the next start reads back.
        QCOMPARE(AppSettings::dbPassword(), kPassword);
        // The file holds the database password, so group and others may neither read nor write it.
        QVERIFY(!(QFile::permissions(AppSettings::settingsFile()) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        // Shows that the password matters at all: an unencrypted file would open with any.
        QVERIFY_THROWS_EXCEPTION(
            std::exception,
            SqlCipherConnection::open(AppPath + "vemra.udl", QStringLiteral("wrong")));
        QCOMPARE(treeRoot(), places[0]);
        QVERIFY(Dialogs::texts(Dialogs::Kind::Info).isEmpty());  // no picture missing
        QVERIFY(Dialogs::texts(Dialogs::Kind::Plain).isEmpty());
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
    }

    void newOfficeNeedsOnePasswordTwice_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("hint");
        QTest::newRow("empty") << QString() << QString() << "请输入数据库密码。";
        QTest::newRow("typed differently") << kPassword << kPassword + "x"
                                           << "两次输入的密码不一致，请重新输入。";
        // The settings file would give these back changed: the office could not open its data.
        const QString unreadable = AppSettings::passwordProblem(QStringLiteral(" "));
        // Both entries are equal in the last two rows, so the comparison of the two passes and the
        // hint can come just from the check of the password itself.
        QTest::newRow("blank at the end") << kPassword + " " << kPassword + " " << unreadable;
        QTest::newRow("quoted") << "'" + kPassword + "'"
                                << "'" + kPassword + "'" << unreadable;
    }
    void newOfficeNeedsOnePasswordTwice() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, hint);
        test::TempAppFolder folder;
        // Capturing by reference works here because openOffice runs both handlers while the test's
        // variables are alive. The inner handler is queued before the click that opens the form it
        // answers.
        Dialogs::setNextModal([&](QDialog* d) {
            auto* welcome = qobject_cast<TFWelcome*>(d);
            Dialogs::setNextModal([&](QDialog* d) {
                auto* form = qobject_cast<TFNewData*>(d);
                test::typeText(form->edt_pass1, first);
                test::typeText(form->edt_pass2, second);
                QTest::mouseClick(form->btnOK, Qt::LeftButton);
                QCOMPARE(form->lab_hint->text(), hint);
                QVERIFY(form->isVisible());
            });
            QTest::mouseClick(welcome->btn_new, Qt::LeftButton);
            QVERIFY(welcome->isVisible());  // the clerk may choose again
        });
        // The handler returns with the welcome still open, which ends it like a closed window. By
        // then the refused form must have written nothing.
        QCOMPARE(openOffice(), OfficeStart::WelcomeClosed);
        QVERIFY(!Fdm);
        QVERIFY(!exists("vemra.udl"));
        QVERIFY(!exists("inittree.ini"));
    }

    void demoData() {
        test::TempAppFolder folder;
        clickInWelcome(&TFWelcome::btn_demo);
        QCOMPARE(openOffice(), OfficeStart::Open);
        OpenedOffice opened;
        QVERIFY(exists("vemra.udl"));
        QVERIFY(exists("image/main.jpg"));
        const QString city = ConfigIni(AppPath + "inittree.ini").readString("area", "c1");
        // treeRoot() gives an empty string for an empty tree, so an empty city would make the next
        // comparison pass for the wrong reason.
        QVERIFY(!city.isEmpty());
        QCOMPARE(treeRoot(), city);
        QVERIFY(Fdm->cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt() >
                100);
    }

    void failedDemoLeavesNoData() {
        // The database is the demo's last step; a folder in the way of its scratch file makes
        // it fail after the pictures and inittree.ini are written.
        test::TempAppFolder folder;
        QVERIFY(QDir().mkpath(AppPath + "vemra.udl.part"));
        Dialogs::setNextModal([](QDialog* d) {
            auto* welcome = qobject_cast<TFWelcome*>(d);
            QTest::mouseClick(welcome->btn_demo, Qt::LeftButton);
            QVERIFY(welcome->isVisible());
        });
        QCOMPARE(openOffice(), OfficeStart::WelcomeClosed);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
        // inittree.ini alone counts as data, as the row "configuration without database" below
        // shows, so the failed demo has to take its files away again.
        QVERIFY(!AppFolder::holdsData(AppPath));  // the next start offers the welcome again
    }

    void existingFolderIsRemembered() {
        test::TempAppFolder office;
        const QString officePath = office.path();
        office.writeFile(QStringLiteral("inittree.ini"), "[area]\nc1=北川市\n");
        // Takes no folder and works on the current app folder, so it must run before the second
        // TempAppFolder moves AppPath.
        test::makeSqlCipherDatabase();
        test::TempAppFolder empty;  // the folder the program starts on
        const QString emptyPath = empty.path();
        // Answers for the two clicks on btn_open, in order: the first path holds no data and
        // brings a message, the second is the real office.
        Dialogs::setNextFileName(emptyPath + "no-such-office");
        Dialogs::setNextFileName(officePath);
        Dialogs::setNextModal([](QDialog* d) {
            auto* welcome = qobject_cast<TFWelcome*>(d);
            QTest::mouseClick(welcome->btn_open, Qt::LeftButton);  // a folder without data
            QVERIFY(welcome->isVisible());
            QTest::mouseClick(welcome->btn_open, Qt::LeftButton);
        });
        QCOMPARE(openOffice(), OfficeStart::Open);
        OpenedOffice opened;
        // One message for two clicks: the first was refused and the second went through silently.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain).size(), 1);
        QVERIFY(Dialogs::texts(Dialogs::Kind::Plain)
                    .constFirst()
                    .startsWith(QStringLiteral("所选文件夹中没有社区数据")));
        QCOMPARE(AppPath, officePath);
        QCOMPARE(treeRoot(), QStringLiteral("北川市"));
        // The next start without --home finds it again; the empty folder stays untouched.
        QCOMPARE(QDir(AppFolder::choose(AppFolder::current({}))), QDir(officePath));
        QVERIFY(!AppFolder::holdsData(emptyPath));
    }

    void closedWelcomeEndsQuietly() {
        test::TempAppFolder folder;
        // No handler is queued, so the welcome closes without a choice. That is not an error and
        // must bring no message.
        QCOMPARE(openOffice(), OfficeStart::WelcomeClosed);
        QVERIFY(!Fdm);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Modal), QStringList{"欢迎使用"});
        QVERIFY(Dialogs::texts(Dialogs::Kind::Plain).isEmpty());
        QVERIFY(!exists("vemra.udl"));
        QVERIFY(!exists("inittree.ini"));
    }

    void dataThatFailsToConnectEnds_data() {
        QTest::addColumn<QString>("file");
        // One file is enough for the folder to count as data. The start then tries to connect
        // instead of offering the welcome, where a click could create new data beside what is
        // there.
        QTest::newRow("configuration without database") << "inittree.ini";
        QTest::newRow("damaged database") << "vemra.udl";
    }
    void dataThatFailsToConnectEnds() {
        QFETCH(QString, file);
        test::TempAppFolder folder;
        folder.writeFile(file, "not what it should be");
        QCOMPARE(openOffice(), OfficeStart::ConnectionFailed);
        QVERIFY(!Fdm);
        const QStringList shown = Dialogs::texts(Dialogs::Kind::Plain);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.constFirst().startsWith(QStringLiteral("数据库连接失败！")));
        // No modal dialog means the welcome was skipped.
        QVERIFY(Dialogs::texts(Dialogs::Kind::Modal).isEmpty());
    }

    void ownPictures() {
        // The program's icon and a distinct picture of its own on every tool button, sharp at
        // 24 px on a screen of scale 2.
        QVERIFY(!QApplication::windowIcon().isNull());
        const QImage icon = QApplication::windowIcon().pixmap(QSize(48, 48)).toImage();
        // QIcon may return a pixmap smaller than requested, so the equal size proves that the icon
        // has enough pixels.
        QCOMPARE(icon.size(), QSize(48, 48));
        test::TempAppFolder folder;
        TFdm dm(test::makeSqlCipherDatabase());
        // Has to exist before TFMain is built, whose tree is headed by the names in it.
        folder.writeFile(QStringLiteral("inittree.ini"), "[area]\nc1=x\n");
        TFMain w(dm);
        QList<QImage> seen;
        const auto buttons =
            w.ToolBar1->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        for (QToolButton* b : buttons) {
            // Qt adds buttons of its own to a toolbar, such as the one for hidden items, and gives
            // them names beginning with qt_.
            if (b->objectName().startsWith(QLatin1String("qt_"))) {
                continue;
            }
            // 24 px at scale 2 asks for 48 real pixels. A picture available just at 24 would come
            // back smaller and fail the check of the width.
            const QImage picture = b->icon().pixmap(QSize(24, 24), 2.0).toImage();
            QVERIFY2(picture.width() >= 48, qPrintable(b->text()));
            int drawn = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    // Counts pixels that are more than half opaque; the comparison adds 0 or 1. At
                    // 48 by 48 there are 2304 pixels, so more than 288 must be drawn and a nearly
                    // blank picture fails.
                    drawn += qAlpha(picture.pixel(x, y)) > 128;
                }
            }
            QVERIFY2(drawn > picture.width() * picture.height() / 8, qPrintable(b->text()));
            // QImage compares by content, so two buttons with the same drawing are found even when
            // their icons are separate objects.
            QVERIFY2(!seen.contains(picture), qPrintable(b->text()));
            seen << picture;
        }
        // Catches a toolbar without buttons, for which the loop would check nothing.
        QCOMPARE(seen.size(), 8);
    }
};

TESSALY_TEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
