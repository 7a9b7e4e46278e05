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

    // The margins of the landscape A4 page and the width between them, in twips: 1 cm, since
    // twenty columns want every bit of the page.
    static constexpr int kMargin = 567;
    static constexpr int kPageWidth = 16838 - 2 * kMargin;

    // The right edges of the cells, in twips, for content of these half-width characters.
    static QList<int> cellEdges(const QList<int>& chars);

    // A value as RTF text.
    static void appendEscaped(QByteArray& out, const QString& value);
};

}  // namespace tessaly
