#include "data/Schema.h"

#include "core/ErrorLog.h"
#include "data/DbError.h"
#include "data/Grams.h"
#include "data/PeopleColumns.h"
#include "data/PersonLog.h"
#include "data/Statements.h"

#include <QStringList>
#include <algorithm>

namespace tessaly {

namespace {

QString keyColumn(Dialect d) {
    return d == Dialect::SQLite ? QStringLiteral("id integer primary key autoincrement")
                                : QStringLiteral("id serial primary key");
}

QStringList gramColumns() {
    QStringList out;
    for (const char* c : grams::kColumns) {
        out << QString::fromLatin1(c);
    }
    return out;
}

// Each column's pieces, in the order of the side table's columns.
QString gramValues(const QString& row) {
    QStringList values;
    for (const QString& c : gramColumns()) {
        values << QStringLiteral("tessaly_grams(%1.%2)").arg(row, c);
    }
    return values.join(QStringLiteral(", "));
}

// The file database's side table can stand in for the scan only where its docid is main's
// key for good: a key column of its own, which no vacuum renumbers.
bool mainHasIntegerKey(Connection& cn) {
    const ResultSet info = cn.query(QStringLiteral("pragma table_info(main)"));
    const int name = info.columnIndex(QStringLiteral("name"));
    const int type = info.columnIndex(QStringLiteral("type"));
    const int pk = info.columnIndex(QStringLiteral("pk"));
    for (int r = 0; r < info.rowCount(); ++r) {
        if (info.text(r, name).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
            return info.text(r, pk) == QLatin1String("1") &&
                   info.text(r, type).compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0;
        }
    }
    return false;
}

// Indexes the people already there (a million take well over a minute), telling progress
// after each step.
void fillFileGramIndex(Connection& cn, const Schema::Progress& progress) {
    const ResultSet keys = cn.query(QStringLiteral("select count(*), min(id), max(id) from main"));
    const qint64 total = keys.value(0, 0).toLongLong();
    qint64 done = 0;
    if (progress) {
        progress(0);
    }
    if (total > 0) {
        Schema::indexPeople(cn, keys.value(0, 1).toLongLong(), keys.value(0, 2).toLongLong(), [&] {
            done += Schema::kIndexStep;
            if (progress) {
                progress(int(std::min(done, total) * 1000 / total));
            }
            return true;
        });
    }
    if (progress) {
        progress(1000);
    }
}

// Runs step so that its failure undoes only its own changes, then throws on.
template <typename Step>
void inSavepoint(Connection& cn, Step step) {
    cn.exec(QStringLiteral("savepoint optional_index"));
    try {
        step();
    } catch (const DbError&) {
        cn.exec(QStringLiteral("rollback to savepoint optional_index"));
        cn.exec(QStringLiteral("release savepoint optional_index"));
        throw;
    }
    cn.exec(QStringLiteral("release savepoint optional_index"));
}

}  // namespace

void Schema::createTables(Connection& cn) {
    Transaction tx(cn);
    createTablesIn(cn);
    tx.commit();
}

void Schema::createTablesIn(Connection& cn) {
    const Dialect d = cn.dialect();
    cn.exec(QStringLiteral("create table dwb(%1, lb integer, acaption varchar(100), "
                           "aleft integer, atop integer, bmpfile varchar(100), "
                           "aheight integer, awidth integer, aHint varchar(100))")
                .arg(keyColumn(d)));
    QStringList columns{keyColumn(d)};
    for (const PeopleColumn& c : kPeopleColumns) {
        columns << QStringLiteral("%1 varchar(%2)").arg(QString::fromLatin1(c.field)).arg(c.width);
    }
    cn.exec(QStringLiteral("create table main(%1)").arg(columns.join(QStringLiteral(", "))));
    cn.exec(sql::createVersionTable(d));
    cn.exec(QStringLiteral("insert into ver(ver) values(?)"),
            {QString::fromLatin1(kVersion).leftJustified(20, ' ')});
    cn.exec(QStringLiteral("create table labels1(id %1, aHint varchar(100), BmpFile varchar(100))")
                .arg(d == Dialect::SQLite ? QStringLiteral("integer primary key")
                                          : QStringLiteral("serial primary key")));
    ensureAdditions(cn);
    ensureIndexes(cn);
}

bool Schema::ensureAdditions(Connection& cn) {
    bool added = PersonLog::ensureTable(cn);
    const QStringList present = cn.query(sql::importTemplate).columns();
    for (const char* column : {kStatusField, kStatusDateField}) {
        const QString name = QString::fromLatin1(column);
        if (!present.contains(name, Qt::CaseInsensitive)) {
            cn.exec(QStringLiteral("alter table main add column %1 varchar(20)").arg(name));
            added = true;
        }
    }
    return added;
}

void Schema::ensureIndexes(Connection& cn, const Progress& progress) {
    // Measured on 100,000 people: the room lookups of a 100 x 50 building drop from 52 s to 70 ms.
    cn.exec(QStringLiteral("create index if not exists ix_main_room on main(dwhzlh1, fh1)"));
    cn.exec(QStringLiteral("create index if not exists ix_dwb_caption on dwb(lb, acaption)"));
    cn.exec(QStringLiteral("create index if not exists ix_dwb_bmpfile on dwb(lb, bmpfile)"));
    // A building's statistics and the residents of its grid read these alone, never the rows.
    // An older main without a key goes without the second.
    cn.exec(QStringLiteral("create index if not exists ix_main_sex on main(dwhzlh1, xb1)"));
    try {
        inSavepoint(cn, [&cn] {
            cn.exec(cn.dialect() == Dialect::SQLite
                        ? QStringLiteral("create index if not exists ix_main_residents "
                                         "on main(dwhzlh1, id, fh1, xm1)")
                        : QStringLiteral("create index if not exists ix_main_residents "
                                         "on main(dwhzlh1, id) include (fh1, xm1)"));
        });
    } catch (const DbError&) {
    }
    // Without it the search is only slower, so a database that refuses it still opens.
    try {
        inSavepoint(cn, [&cn, &progress] {
            if (cn.dialect() == Dialect::SQLite) {
                ensureFileGramIndex(cn, progress);
            } else {
                ensureServerGramIndex(cn, progress);
            }
        });
    } catch (const DbError& e) {
        static bool noted = false;
        if (!noted) {
            noted = true;
            ErrorLog::append(QStringLiteral("没有建立人员查询的字片索引，查询逐行比较：") +
                             e.message());
        }
    }
}

void Schema::ensureFileGramIndex(Connection& cn, const Progress& progress) {
    if (!mainHasIntegerKey(cn)) {
        throw DbError(QStringLiteral("人口表 main 没有整数主键 id"));
    }
    const QString columns = gramColumns().join(QStringLiteral(", "));
    if (!cn.tableExists(QStringLiteral("main_grams"))) {
        cn.exec(QStringLiteral("create virtual table main_grams using fts4(%1)").arg(columns));
        fillFileGramIndex(cn, progress);
    }
    // Every change of main reaches the side table in the same statement.
    createInsertTrigger(cn);
    cn.exec(
        QStringLiteral("create trigger if not exists main_grams_delete after delete on main "
                       "begin delete from main_grams where docid=old.id; end"));
    cn.exec(QStringLiteral("create trigger if not exists main_grams_update after update of id, %1 "
                           "on main begin delete from main_grams where docid=old.id; "
                           "insert into main_grams(docid, %1) values(new.id, %2); end")
                .arg(columns, gramValues(QStringLiteral("new"))));
}

void Schema::ensureServerGramIndex(Connection& cn, const Progress& progress) {
    // The distinct one- and two-character pieces of a value, as text[]: a GIN index over it
    // answers the first keystrokes of a name, which no trigram has.
    if (cn.query(QStringLiteral("select to_regprocedure('tessaly_grams(text)') is null"))
            .text(0, 0) == QLatin1String("t")) {
        cn.exec(QStringLiteral(
            "create function tessaly_grams(t text) returns text[] language sql immutable strict "
            "parallel safe as $$ select coalesce(array_agg(distinct g), '{}') from ("
            "select substr(t, i, 1) as g from generate_series(1, char_length(t)) as i "
            "union all select substr(t, i, 2) from generate_series(1, char_length(t) - 1) as i"
            ") as pieces $$"));
    }
    // Each index is one statement of the server, some twenty seconds at a million people:
    // progress hears the same step again while it runs, so the window keeps painting.
    const QStringList columns = gramColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (hasGramIndex(cn, columns[i])) {
            continue;
        }
        const QString create =
            QStringLiteral("create index ix_main_grams_%1 on main using gin (tessaly_grams(%1))")
                .arg(columns[i]);
        if (!progress) {
            cn.exec(create);
            continue;
        }
        const int reached = int(i * 1000 / columns.size());
        progress(reached);
        cn.execWaiting(create, {}, [&progress, reached] { progress(reached); });
        progress(int((i + 1) * 1000 / columns.size()));
    }
}

void Schema::createInsertTrigger(Connection& cn) {
    cn.exec(QStringLiteral("create trigger if not exists main_grams_insert after insert on main "
                           "begin insert into main_grams(docid, %1) values(new.id, %2); end")
                .arg(gramColumns().join(QStringLiteral(", ")), gramValues(QStringLiteral("new"))));
}

bool Schema::indexPeople(Connection& cn, qint64 first, qint64 last,
                         const std::function<bool()>& between) {
    const QString insert =
        QStringLiteral(
            "insert into main_grams(docid, %1) select id, %2 from main "
            "where id between ? and ?")
            .arg(gramColumns().join(QStringLiteral(", ")), gramValues(QStringLiteral("main")));
    // Each step ends at the key kIndexStep people on, found through the primary key: keys may
    // leave gaps (a copy keeps its source's).
    const QString stepEnd =
        QStringLiteral("select id from main where id between ? and ? order by id limit 1 offset %1")
            .arg(kIndexStep - 1);
    for (qint64 from = first; from <= last;) {
        const ResultSet end = cn.query(stepEnd, {from, last});
        const qint64 until = end.rowCount() > 0 ? end.value(0, 0).toLongLong() : last;
        cn.exec(insert, {from, until});
        if (until >= last) {
            break;
        }
        from = until + 1;
        if (between && !between()) {
            return false;
        }
    }
    return true;
}

bool Schema::hasGramIndex(Connection& cn, const QString& column) {
    if (!grams::isIndexed(column)) {
        return false;
    }
    if (cn.dialect() == Dialect::SQLite) {
        return cn.tableExists(QStringLiteral("main_grams"));
    }
    return cn.query(QStringLiteral("select to_regclass(?) is not null"),
                    {QStringLiteral("ix_main_grams_") + column.toLower()})
               .text(0, 0) == QLatin1String("t");
}

bool Schema::isProgramDatabase(Connection& cn) {
    return cn.tableExists(QStringLiteral("main")) && cn.tableExists(QStringLiteral("dwb"));
}

}  // namespace tessaly
