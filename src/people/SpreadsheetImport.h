#pragma once

#include <QString>

namespace tessaly {

class Connection;

// The spreadsheet import of the register: the clerk picks an .xls, .xlsx, .csv or .txt file
// and, where there are several, a sheet; checks the mapping of columns to fields in a preview;
// the rows go into the table in one transaction with a progress dialog that can cancel; a report
// of rows imported and skipped ends it. statement ("select * from main where 1=2") gives the
// table's columns, against which fields are checked; fields and captions are comma-separated,
// the n-th caption belonging to the n-th field; tag names the settings group that remembers the
// last folder. Every failure is shown here and leaves the table as it was.
void inport_from_xls(Connection& connection, const QString& statement, const QString& fields,
                     const QString& captions, const QString& tag);

}  // namespace tessaly
