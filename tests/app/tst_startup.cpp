#include "TestSupport.h"

#include "app/Startup.h"
#include "app/TFMain.h"
#include "data/DataModule.h"
#include "data/Schema.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProgressDialog>
#include <QTimer>

using namespace tessaly;

namespace {

// Sees every event of the application before its receiver does.
class EventWatch : public QObject {
public:
    explicit EventWatch(std::function<void(QObject*, QEvent*)> seen) : m_seen(std::move(seen)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        m_seen(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> m_seen;
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    // Boxes run nested event loops, as real ones do; the end request for the missing key file
    // must survive every box that comes before the loop.
    void missingConfigurationEndsWhateverBoxesCameFirst_data() {
        QTest::addColumn<bool>("withIni");
        QTest::addColumn<bool>("upgrade");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QStringList>("boxes");
        const QString ini = QStringLiteral("关键性文件丢失inittree.ini");
        const QString upgraded = QStringLiteral("升级数据库完成");
        const QString noMap = QStringLiteral("关键性文件丢失");
        QTest::newRow("no other box") << false << false << true << QStringList{ini};
        QTest::newRow("upgrade message") << false << true << true << QStringList{ini, upgraded};
        QTest::newRow("missing picture") << false << false << false << QStringList{ini, noMap};
        QTest::newRow("both") << false << true << false << QStringList{ini, upgraded, noMap};
        QTest::newRow("key file present: runs until closed")
            << true << true << false << QStringList{upgraded, noMap};
    }
    void missingConfigurationEndsWhateverBoxesCameFirst() {
        QFETCH(bool, withIni);
        QFETCH(bool, upgrade);
        QFETCH(bool, picture);
        QFETCH(QStringList, boxes);
        test::TempAppFolder folder;
        if (withIni) {
            folder.writeFile(QStringLiteral("inittree.ini"), "[area]\nc1=江宁市\n");
        }
        if (picture) {
            QImage map(40, 30, QImage::Format_RGB32);
            map.fill(Qt::white);
            QDir().mkpath(folder.file(QStringLiteral("image")));
            QVERIFY(map.save(folder.file(QStringLiteral("image/main.jpg"))));
        }
        auto cn = test::makeSqlCipherDatabase();
        if (upgrade) {
            cn->exec(QStringLiteral("drop table ver"));
        }
        TFdm dm(std::move(cn));
        Dialogs::setBoxesRunEventLoop(true);

        // A clerk closes the window once the program's own loop runs (no box's loop is running
        // then). Should start-up wait in the loop instead of ending, the window is closed all the
        // same and the test fails rather than hangs.
        bool closedByClerk = false;
        QTimer clerk;
        connect(&clerk, &QTimer::timeout, [&] {
            if (Dialogs::boxLoopsRunning() > 0) {
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("FMain") && w->isVisible()) {
                    closedByClerk = true;
                    clerk.stop();
                    w->close();
                }
            }
        });
        clerk.start(0);
        const int code = runMainWindow(dm);

        QCOMPARE(code, 0);
        QCOMPARE(closedByClerk, withIni);
        QStringList shown;
        for (const Dialogs::Record& r : Dialogs::records()) {
            shown << r.text.left(boxes.value(int(shown.size())).size());
        }
        QCOMPARE(shown, boxes);
    }

    // The first start after the upgrade builds the search index over the people there: a window
    // says so and is painted while it runs, and is gone when the office opens.
    void indexBuildIsShown() {
        test::TempAppFolder folder;
        {
            auto cn = test::makeSqlCipherDatabase();
            Transaction tx(*cn);
            for (const char* trigger : {"insert", "update", "delete"}) {
                cn->exec(QStringLiteral("drop trigger main_grams_") + QLatin1String(trigger));
            }
            cn->exec(QStringLiteral("drop table main_grams"));
            for (int i = 0; i < 2000; ++i) {
                cn->exec(QStringLiteral("insert into main(dwhzlh1, xm1) values('1号楼', ?)"),
                         {QStringLiteral("王%1").arg(i)});
            }
            tx.commit();
        }
        QStringList shown;
        int paints = 0;
        EventWatch watch([&](QObject* o, QEvent* e) {
            auto* dialog = qobject_cast<QProgressDialog*>(o);
            if (!dialog || dialog->objectName() != QLatin1String("dlgIndexProgress")) {
                return;
            }
            if (e->type() == QEvent::Show && !e->spontaneous()) {
                shown << dialog->labelText();
            } else if (e->type() == QEvent::Paint) {
                ++paints;
            }
        });
        QCOMPARE(openOffice(), OfficeStart::Open);
        QCOMPARE(shown, QStringList{QStringLiteral("正在建立查询索引…")});
        QVERIFY(paints > 0);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY(!(w->objectName() == QLatin1String("dlgIndexProgress") && w->isVisible()));
        }
        QVERIFY(Schema::hasGramIndex(*Fdm->cn, QStringLiteral("xm1")));
        delete Fdm;
    }

    void windowTitlesGetNoSuffix() {
        // The window system appends an explicitly set display name to every title (" — name").
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("探针"));
        const QString display = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(name);
        QCOMPARE(display, QStringLiteral("探针"));
        QCOMPARE(name, QStringLiteral("OrveloTessaly"));
    }
};

TESSALY_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
