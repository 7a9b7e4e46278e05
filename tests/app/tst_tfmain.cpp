/*
 * Drives the main window against a test office and checks what the user would see: captions,
 * enabled zoom bars, messages and the effect of clicks. Each test builds its own office first and
 * the window on top of it, because the window works on the office's data module. Boxes are not
 * answered by hand; Dialogs records them, and the tests compare those records.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "core/AppSettings.h"
#include "core/ConfigIni.h"
#include "data/DataModule.h"
#include "ui/PageControl.h"
#include "ui/ZoomBar.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

using namespace tessaly;

namespace {

// An office with a small white community map.
struct Fixture : test::Office {
    Fixture() { picture(QStringLiteral("image/main.jpg"), QSize(40, 30), Qt::white); }
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The records outlive a single test, so they are emptied before each one; otherwise the checks
    // for no boxes at all would see earlier ones.
    void init() { Dialogs::reset(); }

    void layoutAndCaptions() {
        Fixture f;
        TFMain w(*f.dm);
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("Orvelo《社区Tessaly》V2.0     支持从全员人口系统中导入的数据"));
        const QStringList captions{"市区总图",   "社区总图", "小区平面图", "小区实景图",
                                   "楼栋实景图", "住户列表", "人口信息"};
        QCOMPARE(w.pc1->count(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(w.pc1->tabText(i), captions[i]);
        }
        QCOMPARE(w.pc1->activePageIndex(), 1);
        QStringList buttons;
        for (QToolButton* b :
             w.ToolBar1->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Qt gives a tool bar an internal extension button whose name starts with qt_. It is
            // left out, so the list holds the program's own buttons in the order they were
            // created.
            if (!b->objectName().startsWith(QLatin1String("qt_"))) {
                buttons << b->text();
            }
        }
        QCOMPARE(buttons, (QStringList{"数据备份", "系统设置", "数据导入", "影片播放", "市区总图",
                                       "网络地图", "人口查询", "关闭"}));
        QCOMPARE(w.labrate1->text(), QStringLiteral("30%"));
        QCOMPARE(w.labrate2->text(), QStringLiteral("30%"));
        QCOMPARE(w.pageLeft1->tabText(0), QStringLiteral("社区分布图"));
        QCOMPARE(w.pageLeft2->tabText(0), QStringLiteral("小区楼栋图"));
        QCOMPARE(w.pageLeft3->tabText(0), QStringLiteral("人口统计"));
        QCOMPARE(w.sta_update->text(), QStringLiteral("网页升级"));
        QCOMPARE(w.Trk1->accessibleName(), QStringLiteral("社区图比例"));
        QVERIFY(Dialogs::records().isEmpty());
    }

    void pageChangeEnablesOnlyTheBarInView() {
        Fixture f;
        TFMain w(*f.dm);
        QSignalSpy spy(w.pc1, &PageControl::changed);
        // Both bars start enabled, although page 1 is already in view. Choosing page 1 again is no
        // change and leaves them so; the rule for the bars takes hold with the first real change.
        QVERIFY(w.Trk1->isEnabled() && w.Trk2->isEnabled());
        w.pc1->setActivePageIndex(1);
        QCOMPARE(spy.count(), 0);
        w.pc1->setActivePageIndex(0);
        QVERIFY(!w.Trk1->isEnabled() && !w.Trk2->isEnabled());
        w.pc1->setActivePageIndex(1);
        // Two signals so far: from page 1 to 0 and back to 1. The call that chose the current page
        // sent none.
        QCOMPARE(spy.count(), 2);
        QVERIFY(w.Trk1->isEnabled());
        QVERIFY(!w.Trk2->isEnabled());
        w.pc1->setActivePageIndex(2);
        QVERIFY(!w.Trk1->isEnabled());
        QVERIFY(w.Trk2->isEnabled());
    }

    void missingConfigurationAsksToEnd() {
        Fixture f;
        // Must happen before the window is built, since its constructor opens the configuration
        // and reports the missing file.
        QVERIFY(QFile::remove(f.folder.file(QStringLiteral("inittree.ini"))));
        TFMain w(*f.dm);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain),
                 QStringList{QStringLiteral("关键性文件丢失inittree.ini")});
        QVERIFY(w.ConfigIni);  // opened all the same; reads give defaults
        QCOMPARE(w.ConfigIni->readString(QStringLiteral("area"), QStringLiteral("c1")), QString());
        // Neither opening nor reading may create the file, or the next start would no longer
        // notice that it is missing.
        QVERIFY(!QFile::exists(f.folder.file(QStringLiteral("inittree.ini"))));
    }

    // The data module only reports an upgrade; the window says so once.
    void startSaysWhenTheDatabaseWasUpgraded() {
        Fixture f;
        // An old version date makes the database look outdated to the next window that is built.
        f.dm->cn->exec(QStringLiteral("update ver set ver='2009-01-01'"));
        {
            TFMain w(*f.dm);
            QCOMPARE(Dialogs::texts(Dialogs::Kind::Info),
                     QStringList{QStringLiteral("升级数据库完成")});
        }
        Dialogs::reset();
        // The first window is gone and the records are empty, so a message here could only come
        // from a second upgrade. None may come, because the first one brought the version up to
        // date.
        TFMain again(*f.dm);
        QVERIFY(Dialogs::texts(Dialogs::Kind::Info).isEmpty());
    }

    void closeButtonClosesWithoutQuestion() {
        Fixture f;
        TFMain w(*f.dm);
        w.show();
        // The window has to be visible first, or the check after the click would hold even if the
        // button did nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.BtnClose, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(Dialogs::records().isEmpty());
    }

    void importButtonAsksForAFileAndCancelChangesNothing() {
        Fixture f;
        TFMain w(*f.dm);
        // Drops whatever building the window recorded, so the one record counted below belongs to
        // the click.
        Dialogs::reset();
        QTest::mouseClick(w.btn_inport, Qt::LeftButton);
        QCOMPARE(Dialogs::records().size(), 1);
        QCOMPARE(Dialogs::records().first().kind, Dialogs::Kind::OpenFile);
        QCOMPARE(f.dm->cn->query(QStringLiteral("select count(*) from main")).value(0, 0).toInt(),
                 0);
    }

    void shippedPasswordIsNamedOncePerStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("password");  // empty: the shipped one
        QTest::addColumn<bool>("said");
        QTest::newRow("file, shipped password") << "MDB" << QByteArray() << true;
        QTest::newRow("file, own password") << "MDB" << QByteArray("eigen,1;2") << false;
        QTest::newRow("server") << "SQL" << QByteArray() << false;
    }

    void shippedPasswordIsNamedOncePerStart() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, password);
        QFETCH(bool, said);
        test::UserConfig user;
        if (!password.isEmpty()) {
            // The password is in the environment while the office is built and is removed right
            // after. From then on the window can learn of it only through the stored own password.
            qputenv("TESSALY_DB_PASSWORD", password);
        }
        test::Office office(kind);
        qunsetenv("TESSALY_DB_PASSWORD");
        TESSALY_REQUIRE_DATABASE(office);
        if (!password.isEmpty()) {
            AppSettings::storeOwnPassword(QString::fromUtf8(password));
        }
        office.show();
        const QString shown = office.w->statusBar()->currentMessage();
        if (!said) {
            QCOMPARE(shown, QString());
            return;
        }
        QCOMPARE(shown, QStringLiteral("数据库仍使用出厂密码，请在系统设置中修改"));
        // The hint must not show the password itself.
        QVERIFY(!shown.contains(AppSettings::shippedPassword()));
        // Shown again (restored from minimized), the window does not repeat it.
        office.w->statusBar()->clearMessage();
        // Hiding and showing brings a second show event. The message was cleared before, so a
        // repeat would be seen, and processEvents gives a delayed one the chance to arrive.
        office.w->hide();
        office.w->show();
        QCoreApplication::processEvents();
        QCOMPARE(office.w->statusBar()->currentMessage(), QString());
    }

    void makersLinkOpensThroughTheShell() {
        Fixture f;
        TFMain w(*f.dm);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Dialogs::reset();
        QTest::mouseClick(w.sta_www0, Qt::LeftButton);
        // The click is only recorded as a request to open something outside the program, so no
        // browser starts during the test.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::OpenExternal).size(), 1);
        QVERIFY(
            Dialogs::texts(Dialogs::Kind::OpenExternal).first().startsWith(QStringLiteral("http")));
    }
};

TESSALY_TEST_MAIN(TestMainWindow)
#include "tst_tfmain.moc"
