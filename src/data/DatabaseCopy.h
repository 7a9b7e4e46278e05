#pragma once

#include "data/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tessaly {

// Moves an office's data between the file database and the server: every data table of the
// source, with every column and every key as they are, into a target that holds no office data
// yet. Tables and columns are read from the source, so tables a later version adds travel too;
// side tables the target's schema step builds itself (search grams) are left to it. All or
// nothing: one transaction on the target, counts checked before it commits.
class DatabaseCopy {
public:
    struct Table {
        QString name;
        qint64 rows = 0;
    };
    // Rows copied so far and rows in all; called after every batch.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    DatabaseCopy(Connection& source, Connection& target) : m_source(source), m_target(target) {}

    // Throws AppError, leaving the target as it was, when the target already holds people or
    // links, when the source is no database of this program, or when anything fails.
    QList<Table> run(const Progress& progress = {});

    // The tables that hold data, in copy order: dwb, main, labels1, ver, then the rest by name.
    // Virtual tables and the search side tables are not data.
    static QStringList dataTables(Connection& cn);
    // People or links: what a copy must never overwrite.
    static bool holdsOfficeData(Connection& cn);

private:
    struct Column {
        QString name;
        QString type;  // integer, real, text, varchar(n), char(n)
        bool key = false;
    };
    static QList<Column> columnsOf(Connection& cn, const QString& table);
    QString targetName(const QString& name) const;
    QString quoted(const QString& name) const;
    QString typeInTarget(const Column& c) const;
    void prepareTable(const QString& table, const QList<Column>& columns);
    qint64 copyRows(const QString& table, const QList<Column>& columns, qint64 done, qint64 total,
                    const Progress& progress);
    void moveSequences(const QString& table, const QList<Column>& columns);

    Connection& m_source;
    Connection& m_target;
};

}  // namespace tessaly
