#pragma once

#include "data/Connection.h"
#include "data/PeopleColumns.h"
#include "io/HeaderMatcher.h"
#include "io/ImportJob.h"
#include "io/SpreadsheetReader.h"

#include <QList>
#include <QStringList>

namespace tessaly::bench {

// The import of a file into cn as the program runs it, without its windows: the header found
// among the first previewRows rows, every column of the register matched by its caption.
inline ImportReport importRegister(Connection& cn, const QString& file,
                                   int previewRows = HeaderMatcher::kScanRows,
                                   const ImportJob::Progress& progress = {}) {
    const QStringList captions = QString::fromUtf8(kImportCaptions).split(',');
    auto reader = SpreadsheetReader::open(file);
    QList<SheetRow> first;
    reader->readRows(0, [&first, previewRows](const SheetRow& row) {
        first << row;
        return first.size() < previewRows;
    });
    const HeaderMatcher::Result match = HeaderMatcher::find(first, captions, {0, 3}, QString());
    first.clear();
    ImportDescription d;
    d.headerRow = match.headerRow;
    d.headers = match.headers;
    d.fields = QString::fromUtf8(kImportFields).split(',');
    d.sourceColumns = match.columns;
    return ImportJob(cn, *reader, d).run(progress);
}

}  // namespace tessaly::bench
