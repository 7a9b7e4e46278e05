#include "ui/IndexProgress.h"

#include "ui/KeepOpen.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <limits>

namespace tessaly {

IndexProgress::IndexProgress() = default;

IndexProgress::~IndexProgress() = default;

Schema::Progress IndexProgress::callback() {
    return [this](int permille) { step(permille); };
}

void IndexProgress::step(int permille) {
    if (!m_dialog) {
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在建立查询索引…"), QString(),
                                                     0, 1000);
        m_dialog->setObjectName(QStringLiteral("dlgIndexProgress"));
        m_dialog->setWindowTitle(QStringLiteral("数据库升级"));
        m_dialog->setAccessibleName(QStringLiteral("建立查询索引的进度"));
        m_dialog->setCancelButton(nullptr);
        // Shown here at once, never by the dialog's own estimate: a build on the server is one
        // long statement with no step in between.
        m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        new KeepOpen(m_dialog.get(), m_dialog.get());
        m_dialog->show();
        m_sinceEvents.invalidate();
    }
    m_dialog->setValue(permille);
    if (permille >= 1000) {
        m_dialog->hide();
        return;
    }
    // Paints the window between steps, which are short, and while a long statement of the
    // server runs, which calls this again every 30 ms: it never looks frozen.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() > 30) {
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
}

}  // namespace tessaly
