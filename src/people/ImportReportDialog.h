#pragma once

#include "io/ImportReport.h"

#include <QDialog>

namespace tessaly {

// Shows the import report; "保存报告" writes it to a text file of the clerk's choice.
class ImportReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportReportDialog(ImportReport report, QWidget* parent = nullptr);

    // Asks for a file name (in the folder "report" of the application folder) and saves.
    void saveReport();

private:
    ImportReport m_report;
};

}  // namespace tessaly
