#include "ui/StepProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>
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
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

bool StepProgress::stepPermille(const QString& label, int permille) {
    if (!m_dialog) {
        show(label, 1000);
    }
    return step(permille);
}

void StepProgress::close() {
    m_dialog.reset();
}

}  // namespace tessaly
