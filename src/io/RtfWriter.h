#pragma once

#include "io/ExportWriter.h"

namespace tessaly {

// A Word document as RTF: one table, header row repeated on every page, landscape. Text outside
// ASCII goes as \uN? so Word, WPS and LibreOffice Writer read it whatever their code page.
class RtfWriter : public ExportWriter {
public:
    bool write(const ExportTable& table, const QString& path,
               const ExportProgress& progress) const override;

    // A value as RTF text.
    static void appendEscaped(QByteArray& out, const QString& value);
};

}  // namespace tessaly
