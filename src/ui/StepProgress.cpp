/*
 * Drives a modal progress dialog from work that runs on the GUI thread. show() creates the dialog,
 * step() moves the bar and pumps events so that a cancel click can arrive, and close() destroys
 * it. waitFor() instead moves one stage to a worker thread and runs a local event loop until it
 * ends.
 */
#include "ui/StepProgress.h"

#include "ui/KeepOpen.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <exception>
#include <limits>

namespace tessaly {

StepProgress::StepProgress(QWidget* parent, QString objectName, QString title)
    : m_parent(parent), m_objectName(std::move(objectName)), m_title(std::move(title)) {}

StepProgress::~StepProgress() = default;

void StepProgress::show(const QString& label, int maximum) {
    if (!m_dialog) {
        m_dialog =
            std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, maximum, m_parent);
        m_dialog->setObjectName(m_objectName);
        m_dialog->setWindowTitle(m_title);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // Shown here, never by the dialog's own estimate of the time left.
        m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
        // With these two off, reaching the maximum neither hides nor resets the dialog; it stays
        // until close().
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    m_dialog->setLabelText(label);
    m_dialog->setRange(0, maximum);
    m_dialog->setValue(0);
    QCoreApplication::processEvents();
}

void StepProgress::setLabel(const QString& label) {
    if (m_dialog) {
        m_dialog->setLabelText(label);
    }
}

bool StepProgress::step(int value) {
    if (!m_dialog) {
        return true;
    }
    m_dialog->setValue(value);
    // Runs before wasCanceled() is read, so a click made during the last step counts at once.
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

bool StepProgress::stepPermille(const QString& label, int permille) {
    if (!m_dialog) {
        show(label, 1000);
    }
    return step(permille);
}

void StepProgress::waitFor(const QString& label, const std::function<void()>& work) {
    if (!m_dialog) {
        work();
        return;
    }
    // A local object, so the window can be closed again on return and also when the work's
    // exception is rethrown.
    const KeepOpen keepOpen(m_dialog.get());
    m_dialog->setLabelText(label);
    m_dialog->setCancelButtonText(QString());
    m_dialog->setRange(0, 0);  // a bar that moves, the stage telling nothing of its progress
    std::exception_ptr failure;
    QEventLoop loop;
    // The lambda holds references to locals of this function, which stay valid because wait()
    // below outlasts the thread.
    const std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Queued to this thread: a stage that ends before the loop runs still ends it.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The thread must have ended before failure is read and before the QThread object is
    // destroyed.
    thread->wait();
    m_dialog->setCancelButtonText(QStringLiteral("取消"));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void StepProgress::close() {
    m_dialog.reset();
}

}  // namespace tessaly
