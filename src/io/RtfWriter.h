#pragma once

#include "io/ExportWriter.h"

namespace tessaly {

// A Word document as RTF, landscape: tables of the rows, the header row repeated on every page.
// The data rows of a table share one row definition, so a row costs little more than its text.
// ASCII goes as it is, other text as \uN? so Word, WPS and LibreOffice Writer read it whatever
// their code page.
class RtfWriter : public ExportWriter {
public:
    // Rows of one table; the header row opens each.
    static constexpr int kRowsPerTable = 200;

    bool write(const ExportTable& table, const QString& path,
               const ExportProgress& progress) const override;

    // A value as RTF text.
    static void appendEscaped(QByteArray& out, const QString& value);
};

}  // namespace tessaly
