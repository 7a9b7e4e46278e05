#include "TestSupport.h"

#include "core/Errors.h"
#include "ui/IndexProgress.h"
#include "ui/StepProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

using namespace tessaly;

namespace {

QProgressDialog* shownDialog(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName && w->isVisible()) {
            return qobject_cast<QProgressDialog*>(w);
        }
    }
    return nullptr;
}

// What the clerk does to a progress window to get rid of it.
void tryToClose(QWidget* window) {
    QTest::keyClick(window, Qt::Key_Escape);
    window->close();
}

// Waits on the calling thread, as a long save does, until flag is set or ten seconds passed.
bool waitForFlag(const std::atomic<bool>& flag) {
    for (int i = 0; i < 1000 && !flag; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return flag;
}

}  // namespace

class TestProgressWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stage after the last row runs aside: the window goes on handling events, says what
    // it does, has no 取消 and stays open whatever the clerk presses. The flag can only be set
    // by a timer of this thread while the work waits for it.
    void waitForKeepsTheWindowAlive() {
        StepProgress progress(nullptr, QStringLiteral("dlgTest"), QStringLiteral("导出数据"));
        progress.show(QStringLiteral("正在导出数据……"), 100);
        std::atomic<bool> timerRan{false};
        QString label;
        bool cancelShown = true;
        bool stillOpen = false;
        QTimer::singleShot(50, [&] {
            QProgressDialog* dialog = shownDialog(QStringLiteral("dlgTest"));
            QVERIFY(dialog);
            label = dialog->labelText();
            const auto buttons = dialog->findChildren<QAbstractButton*>();
            cancelShown = std::any_of(buttons.begin(), buttons.end(),
                                      [](QAbstractButton* b) { return b->isVisible(); });
            tryToClose(dialog);
            stillOpen = dialog->isVisible();
            timerRan = true;
        });
        bool flagSeen = false;
        QThread* workThread = nullptr;
        progress.waitFor(QStringLiteral("正在保存文件……"), [&] {
            workThread = QThread::currentThread();
            flagSeen = waitForFlag(timerRan);
        });
        QVERIFY2(flagSeen, "the window's thread handled no event while the work ran");
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(label, QStringLiteral("正在保存文件……"));
        QVERIFY(!cancelShown);
        QVERIFY(stillOpen);
        // Afterwards the window is the clerk's to close again.
        QProgressDialog* dialog = shownDialog(QStringLiteral("dlgTest"));
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!progress.step(100));
    }

    void waitForPassesOnWhatFailed() {
        StepProgress progress(nullptr, QStringLiteral("dlgTest"), QStringLiteral("导出数据"));
        progress.show(QStringLiteral("正在导出数据……"), 100);
        try {
            progress.waitFor(QStringLiteral("正在保存文件……"),
                             [] { throw AppError(QStringLiteral("磁盘空间不足")); });
            QFAIL("the failure was lost");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("磁盘空间不足"));
        }
    }

    // A small export shows no window, and its short last stage runs where it is called.
    void waitForWithoutWindowRunsHere() {
        StepProgress progress(nullptr, QStringLiteral("dlgTest"), QStringLiteral("导出数据"));
        QThread* workThread = nullptr;
        progress.waitFor(QStringLiteral("正在保存文件……"),
                         [&workThread] { workThread = QThread::currentThread(); });
        QCOMPARE(workThread, QThread::currentThread());
        QVERIFY(!shownDialog(QStringLiteral("dlgTest")));
    }

    // The index is built as the database opens; there is nothing to cancel, and a hidden
    // window would leave a start that looks hung.
    void indexWindowStaysUntilTheBuildEnds() {
        IndexProgress progress;
        const Schema::Progress step = progress.callback();
        step(0);
        QProgressDialog* dialog = shownDialog(QStringLiteral("dlgIndexProgress"));
        QVERIFY(dialog);
        tryToClose(dialog);
        QVERIFY(dialog->isVisible());
        step(500);
        QVERIFY(dialog->isVisible());
        step(1000);
        QVERIFY(!shownDialog(QStringLiteral("dlgIndexProgress")));
    }
};

TESSALY_TEST_MAIN(TestProgressWindows)
#include "tst_progresswindows.moc"
