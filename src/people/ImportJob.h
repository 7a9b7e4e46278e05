#pragma once

#include "people/ImportDescription.h"
#include "people/ImportReport.h"

#include <functional>

namespace tessaly {

class Connection;
class SpreadsheetReader;

// Inserts the rows of a sheet into main in one transaction, as an ImportDescription says.
// Rows are left out, with their reason in the report, when building and name are both empty,
// when a value was kept by the file as an imprecise number, when a value is longer than its
// column, and when the identity number is already in main or earlier in the file (the person
// already there is never overwritten). A cancel or any failure rolls everything back.
class ImportJob {
public:
    // Called after each row; returning false cancels the import.
    using Progress = std::function<bool(int permille, qint64 rowsRead)>;

    ImportJob(Connection& connection, SpreadsheetReader& reader, ImportDescription description);

    ImportReport run(const Progress& progress = {});

    // "insert into main(<fields>) values(?,...)"; the fields must be columns of main.
    static QString insertStatement(const QStringList& fields);

private:
    Connection& m_cn;
    SpreadsheetReader& m_reader;
    ImportDescription m_d;
};

}  // namespace tessaly
