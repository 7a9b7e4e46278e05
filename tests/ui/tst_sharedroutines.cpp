/*
 * Tests the shared message, question and open-table helpers through the scripted Dialogs, which
 * record texts and hand out queued answers; one test switches the script off to meet the real box.
 */
#include "TestSupport.h"

#include "data/Dataset.h"
#include "ui/SharedRoutines.h"

#include <QMessageBox>
#include <QTimer>

using namespace tessaly;

class TestSharedRoutines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void showInfoShows254BytesWhole() {
        const QString exact = QString(127, QChar(0x4EBA));  // 人 ×127 = 254 bytes
        // The limit counts two bytes per Chinese character: 127 fill it exactly, and a 128th is
        // dropped from the text shown.
        ShowInfo(exact);
        ShowInfo(exact + QStringLiteral("多"));
        const QStringList shown = Dialogs::texts(Dialogs::Kind::Info);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], exact);
        QCOMPARE(shown[1], exact);
        QCOMPARE(Dialogs::records().first().caption, QStringLiteral("Orvelo软件"));
    }

    void askConfirmIsTrueOnlyForOk() {
        Dialogs::setNextAnswer(true);
        QVERIFY(AskConfirm(QStringLiteral("删除?"), QStringLiteral("提醒")));
        Dialogs::setNextAnswer(false);
        QVERIFY(!AskConfirm(QStringLiteral("删除?"), QStringLiteral("提醒")));
        // A queued answer serves one question; with none left the result is cancel.
        QVERIFY(!AskConfirm(QStringLiteral("没有答案"), QStringLiteral("提醒")));
    }

    void realConfirmBoxClosedWithEscapeIsCancel() {
        Dialogs::setScripted(false);
        // Started beforehand, because AskConfirm() blocks until the box closes.
        QTimer::singleShot(50, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const bool ok = AskConfirm(QStringLiteral("继续吗？"), QStringLiteral("提醒"));
        // Restored before the check, since a failing QVERIFY returns at once.
        Dialogs::setScripted(true);
        QVERIFY(!ok);
    }

    void openDataSetReportsFailure() {
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        Dataset ds(cn.get());
        QVERIFY(OpenDataSet(ds, QStringLiteral("select * from dwb"), true));
        QVERIFY(ds.isActive());
        QVERIFY(!OpenDataSet(ds, QStringLiteral("select * from no_such_table"), true));
        QVERIFY(!ds.isActive());
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain),
                 QStringList{QStringLiteral("打开数据表失败")});
        // With false the failure is silent: the count stays at 1.
        QVERIFY(!OpenDataSet(ds, QStringLiteral("select * from no_such_table"), false));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain).size(), 1);
    }
};

TESSALY_TEST_MAIN(TestSharedRoutines)
#include "tst_sharedroutines.moc"
