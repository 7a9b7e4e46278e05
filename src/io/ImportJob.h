#pragma once

#include "io/ImportDescription.h"
#include "io/ImportReport.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace tessaly {

class Connection;
class GramBatch;
class PersonLog;
class PreparedStatement;
class SpreadsheetReader;
struct PeopleColumn;
struct SheetRow;

// Inserts the rows of a sheet into main in one transaction, as an ImportDescription says.
// Rows are left out, with their reason in the report, when building or name is empty,
// when a value was kept by the file as an imprecise number, when a value is longer than its
// column, and when the identity number is already in main or earlier in the file (the person
// already there is never overwritten). A row whose identity number fails the check, or
// contradicts its sex, is imported and flagged in the report: the clerk stores what the paper
// says and checks it later. A cancel or any failure rolls everything back.
class ImportJob {
public:
    // Called after each row; returning false cancels the import.
    using Progress = std::function<bool(int permille, qint64 rowsRead)>;

    ImportJob(Connection& connection, SpreadsheetReader& reader, ImportDescription description);
    ~ImportJob();

    // The data rows of one import at most: a whole worksheet. The identity numbers of the rows
    // imported are kept to find duplicates, so this bounds the memory of a huge text file.
    static constexpr qint64 kMaxRows = 1048576;

    ImportReport run(const Progress& progress = {});

    // "insert into main(<fields>) values(?,...)"; the fields must be columns of main.
    static QString insertStatement(const QStringList& fields);

private:
    void prepare();
    void loadIdentityNumbers();
    // Inserts one data row or adds it to the report's skipped rows.
    void importRow(const SheetRow& row, ImportReport& report, PersonLog& log, GramBatch& grams);
    // Why the row stays out, or an empty text.
    QString reasonToSkip(const SheetRow& row, const QStringList& values) const;

    Connection& m_cn;
    SpreadsheetReader& m_reader;
    ImportDescription m_d;
    QString m_insert;
    // Prepared once per import: preparing it for every row cost more than the insert itself.
    std::unique_ptr<PreparedStatement> m_statement;
    QList<const PeopleColumn*> m_columns;  // per field
    int m_building = -1;                   // field indices, -1 when not imported
    int m_name = -1;
    int m_identity = -1;
    int m_sex = -1;
    QStringList m_bareHeaders;
    QSet<QString> m_existing;         // identity numbers in main
    QHash<QString, qint64> m_inFile;  // identity number -> row of the file that brought it
};

}  // namespace tessaly
