/*
 * Writes the change history of main as rows of main_log and reads it back per person. Single
 * changes pass through write(), one row per field; an import uses a prepared statement with one
 * row per person, and a bulk change copies the affected rows with one insert from a select. A
 * PersonLog takes its time and workstation once, when constructed, and stamps them on each row it
 * writes. ensureTable() has to have run before anything is logged.
 */
#include "data/PersonLog.h"

#include <QDateTime>
#include <QSysInfo>

namespace tessaly {

namespace {

constexpr int kValueWidth = 200;  // the widest column of main

// Null stays null, so the log can tell "no value" from an empty text. Longer text is cut to 200
// characters, the width of old_value and new_value.
QVariant stored(const QVariant& v) {
    if (v.isNull()) {
        return {};
    }
    return v.toString().left(kValueWidth);
}

}  // namespace

// The time is read here and not per row, so the rows of one change share it; an object kept for
// later changes would stamp them with this old time.
PersonLog::PersonLog(Connection& cn)
    : m_cn(cn),
      m_time(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
      m_workstation(QSysInfo::machineHostName().left(100)) {}

PersonLog::~PersonLog() = default;

bool PersonLog::covers(const QString& table) {
    return table.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
}

bool PersonLog::ensureTable(Connection& cn) {
    if (cn.tableExists(QStringLiteral("main_log"))) {
        return false;
    }
    const QString key = cn.dialect() == Dialect::SQLite
                            ? QStringLiteral("id integer primary key autoincrement")
                            : QStringLiteral("id serial primary key");
    cn.exec(QStringLiteral("create table main_log(%1, person_id integer, log_time varchar(19), "
                           "workstation varchar(100), field varchar(20), old_value varchar(%2), "
                           "new_value varchar(%2), action varchar(10))")
                .arg(key)
                .arg(kValueWidth));
    cn.exec(QStringLiteral("create index if not exists ix_main_log_person on main_log(person_id)"));
    return true;
}

// A person of 0 or less and an empty field name are stored as null.
void PersonLog::write(qint64 person, const QString& field, const QVariant& before,
                      const QVariant& after, const char* action) {
    m_cn.exec(QStringLiteral("insert into main_log(person_id, log_time, workstation, field, "
                             "old_value, new_value, action) values(?, ?, ?, ?, ?, ?, ?)"),
              {person > 0 ? QVariant(person) : QVariant(), m_time, m_workstation,
               field.isEmpty() ? QVariant() : QVariant(field), stored(before), stored(after),
               QString::fromLatin1(action)});
}

void PersonLog::inserted(qint64 person, const QStringList& fields, const QVariantList& values,
                         const char* action) {
    // value(i) gives an invalid, hence null, variant past the end, so a values list shorter than
    // fields logs nothing for the rest.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!values.value(i).isNull()) {
            write(person, fields[i], {}, values[i], action);
        }
    }
}

void PersonLog::imported(qint64 person) {
    if (!m_importRow) {
        m_importRow = m_cn.prepare(
            QStringLiteral("insert into main_log(person_id, log_time, workstation, action) "
                           "values(?, ?, ?, '%1')")
                .arg(QLatin1String(kImport)));
    }
    // All three values are bound for each person, because the PostgreSQL statement forgets its
    // bindings after every exec().
    m_importRow->bindText(0, QByteArray::number(person));
    m_importRow->bindText(1, m_time.toUtf8());
    m_importRow->bindText(2, m_workstation.toUtf8());
    m_importRow->exec();
}

void PersonLog::updated(qint64 person, const QStringList& fields, const QVariantList& before,
                        const QVariantList& after) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QVariant& b = before.value(i);
        const QVariant& a = after.value(i);
        // Nullness is compared first: null and an empty text both convert to "", yet a change from
        // one to the other is logged.
        if (b.isNull() != a.isNull() || b.toString() != a.toString()) {
            write(person, fields[i], b, a, kUpdate);
        }
    }
}

void PersonLog::removed(qint64 person, const QStringList& fields, const QVariantList& values) {
    bool any = false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The id is left out because person_id already carries it.
        if (!values.value(i).isNull() &&
            fields[i].compare(QLatin1String("id"), Qt::CaseInsensitive) != 0) {
            write(person, fields[i], values[i], {}, kDelete);
            any = true;
        }
    }
    // A record without any value to log still leaves one row, so the removal itself is on record.
    if (!any) {
        write(person, {}, {}, {}, kDelete);
    }
}

// Has to run before the change: the select takes the ids, and for an update the old values, from
// main as it stands. An update logs every selected person, also those who already have the new
// value.
void PersonLog::beforeBulk(const QString& condition, const Params& params, const QString& field,
                           const QVariant& newValue) {
    Params all{m_time, m_workstation};
    if (field.isEmpty()) {
        all << params;
        m_cn.exec(QStringLiteral("insert into main_log(person_id, log_time, workstation, action) "
                                 "select id, ?, ?, 'delete' from main") +
                      condition,
                  all);
        return;
    }
    // The field is a name from the fixed column list of main, never input.
    all << field << stored(newValue) << params;
    // The condition comes last in the text, so its values are bound after time, workstation, field
    // and new value.
    m_cn.exec(QStringLiteral("insert into main_log(person_id, log_time, workstation, field, "
                             "old_value, new_value, action) select id, ?, ?, ?, %1, ?, 'update' "
                             "from main")
                      .arg(field) +
                  condition,
              all);
}

ResultSet PersonLog::history(Connection& cn, qint64 person) {
    // Sorted by id and not by log_time, since rows written by one PersonLog have the same time.
    return cn.query(QStringLiteral("select log_time, workstation, field, old_value, new_value, "
                                   "action from main_log where person_id=? order by id desc"),
                    {person});
}

}  // namespace tessaly
