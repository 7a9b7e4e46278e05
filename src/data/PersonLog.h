#pragma once

#include "data/Connection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace tessaly {

// The history of the register: every change this program makes to main leaves rows in
// main_log, written by the caller inside the transaction of the change itself, so a change
// and its history are kept or lost together.
class PersonLog {
public:
    static constexpr const char* kInsert = "insert";
    static constexpr const char* kUpdate = "update";
    static constexpr const char* kDelete = "delete";
    static constexpr const char* kImport = "import";

    explicit PersonLog(Connection& cn);
    ~PersonLog();
    PersonLog(const PersonLog&) = delete;
    PersonLog& operator=(const PersonLog&) = delete;

    // Whether a write to this table is logged.
    static bool covers(const QString& table);
    // Creates main_log and its index where missing (returns whether it did).
    static bool ensureTable(Connection& cn);

    // One row per field given a value.
    void inserted(qint64 person, const QStringList& fields, const QVariantList& values,
                  const char* action = kInsert);
    // One row for the person as a whole (the import, where a row per field would multiply it).
    void imported(qint64 person);
    // One row per field whose value really changed.
    void updated(qint64 person, const QStringList& fields, const QVariantList& before,
                 const QVariantList& after);
    // One row per field the removed record held, so its last values stay readable.
    void removed(qint64 person, const QStringList& fields, const QVariantList& values);
    // Logs a change of many people at once, before it is made: the condition selects them
    // from main (a fixed text with bound values). Field empty: they are removed.
    void beforeBulk(const QString& condition, const Params& params, const QString& field = {},
                    const QVariant& newValue = {});

    // A person's rows, newest first: time, workstation, field, old value, new value, action.
    static ResultSet history(Connection& cn, qint64 person);

private:
    void write(qint64 person, const QString& field, const QVariant& before, const QVariant& after,
               const char* action);

    Connection& m_cn;
    QString m_time;
    QString m_workstation;
    // The import's row, prepared at its first person: an import logs every row.
    std::unique_ptr<PreparedStatement> m_importRow;
};

}  // namespace tessaly
