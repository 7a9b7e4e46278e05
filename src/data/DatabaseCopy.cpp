/*
 * Copies a whole database into another of either kind, counting the rows first and comparing again
 * at the end. run() holds a read snapshot on the source and one transaction on the target; inside
 * them each table goes through columnsOf, prepareTable, copyRows and moveSequences in that order.
 * Column types pass through a small neutral set, which typeInTarget turns into the target's own
 * words. Names are quoted with sourceQuoted when read from the source and with quoted() when
 * written to the target, since the two can differ in case.
 */
#include "data/DatabaseCopy.h"

#include "core/Errors.h"
#include "data/GramBatch.h"
#include "data/Schema.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace tessaly {

namespace {

// Rows read from the source at a time: memory stays bounded whatever the register's size.
constexpr int kPageRows = 2000;
// SQLite 3.15 takes at most 999 values in one statement.
constexpr int kValuesPerInsert = 900;

// Matched by prefix, because SQLite's virtual tables may keep their content in ordinary tables
// named after them; those pass the virtual-table filter of dataTables and would be copied as data.
bool isSearchSideTable(const QString& name) {
    return name.startsWith(QLatin1String("main_grams"), Qt::CaseInsensitive);
}

// Puts a name in double quotes and doubles any quote inside it: a"b becomes "a""b". This lets
// reserved words and mixed case through on both databases.
QString sourceQuoted(const QString& name) {
    return '"' + QString(name).replace('"', QLatin1String("\"\"")) + '"';
}

// A read transaction over the whole copy: every table comes from the same moment.
class Snapshot {
public:
    explicit Snapshot(Connection& cn) : m_cn(cn) {
        // Read committed, PostgreSQL's usual level, would give every statement its own view, and
        // rows added between the count and the copy would make the final comparison fail.
        // Repeatable read keeps one view from the first query on.
        m_cn.exec(m_cn.dialect() == Dialect::PostgreSQL
                      ? QStringLiteral("begin isolation level repeatable read read only")
                      : QStringLiteral("begin"));
    }
    ~Snapshot() {
        try {
            m_cn.exec(QStringLiteral("rollback"));
        } catch (...) {
        }
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    Connection& m_cn;
};

qint64 countRows(Connection& cn, const QString& quotedTable) {
    return cn.query(QStringLiteral("select count(*) from ") + quotedTable).value(0, 0).toLongLong();
}

// The portable form of a column type the file database declares.
QString fileColumnType(const QString& declared) {
    static const QRegularExpression sized(QStringLiteral(R"(^\s*(var)?char\s*\(\s*(\d+)\s*\))"),
                                          QRegularExpression::CaseInsensitiveOption);
    // INT is looked for first and anywhere in the word, as SQLite does, so BIGINT and INTEGER both
    // give integer. VARCHAR(20) gives varchar(20) and CHAR(2) gives char(2); NVARCHAR(20) does not
    // match the anchored pattern and ends as text, like an empty declaration.
    const QString upper = declared.toUpper();
    if (upper.contains(QLatin1String("INT"))) {
        return QStringLiteral("integer");
    }
    const QRegularExpressionMatch m = sized.match(declared);
    if (m.hasMatch()) {
        return (m.capturedLength(1) > 0 ? QStringLiteral("varchar(%1)")
                                        : QStringLiteral("char(%1)"))
            .arg(m.captured(2));
    }
    for (const char* real : {"REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL"}) {
        if (upper.contains(QLatin1String(real))) {
            return QStringLiteral("real");
        }
    }
    return QStringLiteral("text");
}

QString serverColumnType(const QString& dataType, const QString& length) {
    if (dataType == QLatin1String("integer") || dataType == QLatin1String("bigint") ||
        dataType == QLatin1String("smallint")) {
        return QStringLiteral("integer");
    }
    if (dataType == QLatin1String("character varying")) {
        return length.isEmpty() ? QStringLiteral("text")
                                : QStringLiteral("varchar(%1)").arg(length);
    }
    if (dataType == QLatin1String("character")) {
        return QStringLiteral("char(%1)").arg(length.isEmpty() ? QStringLiteral("1") : length);
    }
    if (dataType == QLatin1String("real") || dataType == QLatin1String("double precision") ||
        dataType == QLatin1String("numeric")) {
        return QStringLiteral("real");
    }
    return QStringLiteral("text");
}

}  // namespace

QStringList DatabaseCopy::dataTables(Connection& cn) {
    // The underscore is a wildcard in like, so it is escaped to exclude only names starting with
    // sqlite_, such as sqlite_sequence. The server is asked for base tables alone, which leaves
    // views out.
    const ResultSet rs = cn.query(
        cn.dialect() == Dialect::PostgreSQL
            ? QStringLiteral("select table_name from information_schema.tables "
                             "where table_schema = current_schema() and table_type = 'BASE TABLE'")
            : QStringLiteral("select name from sqlite_master where type = 'table' "
                             "and name not like 'sqlite!_%' escape '!' "
                             "and upper(coalesce(sql, '')) not like 'CREATE VIRTUAL%'"));
    QStringList names;
    for (int row = 0; row < rs.rowCount(); ++row) {
        if (!isSearchSideTable(rs.text(row, 0))) {
            names << rs.text(row, 0);
        }
    }
    static const QStringList first{QStringLiteral("dwb"), QStringLiteral("main"),
                                   QStringLiteral("labels1"), QStringLiteral("ver")};
    // Position in the fixed list, or 4 for a name not in it; equal ranks fall back to the name. So
    // a table called abc still comes after ver, which has rank 3.
    const auto rank = [](const QString& name) {
        for (int i = 0; i < first.size(); ++i) {
            if (name.compare(first[i], Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return int(first.size());
    };
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int ra = rank(a);
        const int rb = rank(b);
        return ra != rb ? ra < rb : a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

bool DatabaseCopy::holdsOfficeData(Connection& cn) {
    for (const QString& table : {QStringLiteral("main"), QStringLiteral("dwb")}) {
        if (cn.tableExists(table) && countRows(cn, table) > 0) {
            return true;
        }
    }
    return false;
}

QList<DatabaseCopy::Column> DatabaseCopy::columnsOf(Connection& cn, const QString& table) {
    QList<Column> columns;
    if (cn.dialect() == Dialect::PostgreSQL) {
        const ResultSet rs =
            cn.query(QStringLiteral("select column_name, data_type, character_maximum_length, "
                                    "coalesce(column_default, ''), is_identity "
                                    "from information_schema.columns "
                                    "where table_schema = current_schema() and table_name = ? "
                                    "order by ordinal_position"),
                     {table});
        for (int row = 0; row < rs.rowCount(); ++row) {
            const bool key = rs.text(row, 3).startsWith(QLatin1String("nextval(")) ||
                             rs.text(row, 4) == QLatin1String("YES");
            columns.append(
                {rs.text(row, 0), serverColumnType(rs.text(row, 1), rs.text(row, 2)), key});
        }
    } else {
        const ResultSet rs =
            cn.query(QStringLiteral("PRAGMA table_info(%1)").arg(sourceQuoted(table)));
        int keys = 0;
        for (int row = 0; row < rs.rowCount(); ++row) {
            keys += rs.value(row, 5).toInt() > 0 ? 1 : 0;
        }
        for (int row = 0; row < rs.rowCount(); ++row) {
            const QString type = fileColumnType(rs.text(row, 2));
            // Only a single integer primary key is the row's own number.
            const bool key =
                keys == 1 && rs.value(row, 5).toInt() > 0 && type == QLatin1String("integer");
            columns.append({rs.text(row, 1), type, key});
        }
    }
    return columns;
}

QString DatabaseCopy::targetName(const QString& name) const {
    // Names the server folds to lower case were written unquoted: the file keeps "aHint", the
    // server calls the same column "ahint".
    return m_target.dialect() == Dialect::PostgreSQL && m_source.dialect() == Dialect::SQLite
               ? name.toLower()
               : name;
}

QString DatabaseCopy::quoted(const QString& name) const {
    return sourceQuoted(targetName(name));
}

// A file integer can take 64 bits, so the server gets bigint; the file's real is an 8-byte float,
// which on the server is double precision, its real having only 4 bytes. Text and the sized types
// are spelled alike on both.
QString DatabaseCopy::typeInTarget(const Column& c) const {
    const bool server = m_target.dialect() == Dialect::PostgreSQL;
    if (c.key) {
        return server ? QStringLiteral("serial primary key")
                      : QStringLiteral("integer primary key autoincrement");
    }
    if (c.type == QLatin1String("integer")) {
        return server ? QStringLiteral("bigint") : c.type;
    }
    if (c.type == QLatin1String("real")) {
        return server ? QStringLiteral("double precision") : c.type;
    }
    return c.type;
}

// Makes the target table ready to receive these columns: creates it when missing, else adds the
// columns it lacks and empties it. Columns only the target has are kept and get their defaults, as
// copyRows does not name them.
void DatabaseCopy::prepareTable(const QString& table, const QList<Column>& columns) {
    if (!m_target.tableExists(targetName(table))) {
        QStringList defs;
        for (const Column& c : columns) {
            defs << quoted(c.name) + ' ' + typeInTarget(c);
        }
        m_target.exec(QStringLiteral("create table %1(%2)")
                          .arg(quoted(table), defs.join(QStringLiteral(", "))));
        return;
    }
    const QList<Column> present = columnsOf(m_target, targetName(table));
    for (const Column& c : columns) {
        const bool there = std::any_of(present.begin(), present.end(), [&](const Column& p) {
            return p.name.compare(targetName(c.name), Qt::CaseInsensitive) == 0;
        });
        if (!there) {
            Column plain = c;
            // SQLite cannot add a primary key column to an existing table, so a missing key column
            // is added as a plain one of its type.
            plain.key = false;
            m_target.exec(QStringLiteral("alter table %1 add column %2 %3")
                              .arg(quoted(table), quoted(c.name), typeInTarget(plain)));
        }
    }
    m_target.exec(QStringLiteral("delete from ") + quoted(table));
}

qint64 DatabaseCopy::copyRows(const QString& table, const QList<Column>& columns, qint64 done,
                              qint64 total, const Progress& progress) {
    QStringList selected;
    QStringList inserted;
    int keyAt = -1;
    for (int i = 0; i < columns.size(); ++i) {
        selected << sourceQuoted(columns[i].name);
        inserted << quoted(columns[i].name);
        if (columns[i].key) {
            keyAt = i;
        }
    }
    // As many rows per insert as fit in 900 values, between 1 and 200. Seven columns give 900 / 7
    // = 128 rows with 896 values; three columns would give 300 and are held to 200; over 900
    // columns give 0, raised to 1.
    const int perInsert = std::clamp(kValuesPerInsert / int(columns.size()), 1, 200);
    const QString one = '(' + QStringList(columns.size(), QStringLiteral("?")).join(',') + ')';
    const QString head = QStringLiteral("insert into %1(%2) values ")
                             .arg(quoted(table), inserted.join(QStringLiteral(", ")));
    const QString select = QStringLiteral("select %1 from %2")
                               .arg(selected.join(QStringLiteral(", ")), sourceQuoted(table));
    // With a key, each page starts after the last key of the page before, so no page has to skip
    // rows already read. Without one there is no order to continue from, and the whole table comes
    // in one query.
    const QString pageSql = keyAt < 0
                                ? select
                                : select + QStringLiteral(" where %1 > ? order by %1 limit %2")
                                               .arg(sourceQuoted(columns[keyAt].name))
                                               .arg(kPageRows);
    // Below every key: the server's keys are 32 bits wide, the file's 64.
    QVariant after = m_source.dialect() == Dialect::PostgreSQL
                         ? qint64(std::numeric_limits<qint32>::min())
                         : std::numeric_limits<qint64>::min();
    for (;;) {
        const ResultSet page =
            keyAt < 0 ? m_source.query(pageSql) : m_source.query(pageSql, {after});
        for (int row = 0; row < page.rowCount(); row += perInsert) {
            const int rows = std::min(perInsert, page.rowCount() - row);
            Params values;
            values.reserve(rows * columns.size());
            for (int r = row; r < row + rows; ++r) {
                values << page.rowValues(r);
            }
            m_target.exec(head + QStringList(rows, one).join(','), values);
            done += rows;
            if (progress) {
                progress(done, total);
            }
        }
        // A short page is the last. With exactly 2000 rows the first page is full, and a second,
        // empty one ends the loop.
        if (keyAt < 0 || page.rowCount() < kPageRows) {
            return done;
        }
        after = page.value(page.rowCount() - 1, keyAt);
    }
}

// Runs after the rows are in, as it reads the largest key from the target: 57 gives 58 as the next
// number, an empty table gives 1.
void DatabaseCopy::moveSequences(const QString& table, const QList<Column>& columns) {
    if (m_target.dialect() != Dialect::PostgreSQL) {
        return;  // the file database numbers on from the largest key by itself
    }
    for (const Column& c : columns) {
        // Rows copied with explicit keys do not advance a sequence, so the next plain insert would
        // reuse a number. PostgreSQL parses the first argument as an identifier, which needs the
        // quotes, but takes the second literally. Null means the column has no sequence.
        const ResultSet seq = m_target.query(QStringLiteral("select pg_get_serial_sequence(?, ?)"),
                                             {quoted(table), targetName(c.name)});
        if (seq.rowCount() == 0 || seq.isNull(0, 0)) {
            continue;
        }
        // The next insert takes the number after the largest copied one.
        m_target.query(
            QStringLiteral("select setval(?::regclass, (select coalesce(max(%1), 0) from %2) + 1, "
                           "false)")
                .arg(quoted(c.name), quoted(table)),
            {seq.text(0, 0)});
    }
}

QList<DatabaseCopy::Table> DatabaseCopy::run(const Progress& progress) {
    if (!Schema::isProgramDatabase(m_source)) {
        throw AppError(QStringLiteral("源数据库中没有本程序的数据表（main 和 dwb），无法复制。"));
    }
    // Opened before the tables are listed and counted, so that the list, the counts and the rows
    // read later agree even while others write to the source.
    Snapshot snapshot(m_source);
    const QStringList tables = dataTables(m_source);
    QList<Table> counts;
    qint64 total = 0;
    for (const QString& table : tables) {
        counts.append({table, countRows(m_source, sourceQuoted(table))});
        total += counts.back().rows;
    }

    // Everything from here to commit() is undone when an exception leaves run(), including tables
    // the schema step made; both databases allow table changes inside a transaction.
    Transaction tx(m_target);
    if (holdsOfficeData(m_target)) {
        throw AppError(
            QStringLiteral("目标数据库中已经有人员或小区、楼栋信息，复制不会覆盖它们。"));
    }
    // The target's own schema step makes the tables it knows with their indexes and side
    // tables; whatever else the source holds is made from the source's columns.
    if (Schema::isProgramDatabase(m_target)) {
        Schema::ensureAdditions(m_target);
        Schema::ensureIndexes(m_target);
    } else {
        Schema::createTablesIn(m_target);
    }
    qint64 done = 0;
    if (progress) {
        progress(done, total);
    }
    for (const QString& table : tables) {
        const QList<Column> columns = columnsOf(m_source, table);
        prepareTable(table, columns);
        if (table.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0) {
            // The people go in as an import's do: bare inserts, indexed for the search at once
            // after the last.
            GramBatch grams(m_target);
            done = copyRows(table, columns, done, total, progress);
            grams.addedEveryone();
            grams.finish([&] {
                if (progress) {
                    progress(done, total);
                }
                return true;
            });
        } else {
            done = copyRows(table, columns, done, total, progress);
        }
        moveSequences(table, columns);
    }
    // The expected counts come from the snapshot, so a difference means rows were lost or added on
    // the way; throwing before commit() leaves the target unchanged.
    for (const Table& t : counts) {
        const qint64 copied = countRows(m_target, quoted(t.name));
        if (copied != t.rows) {
            throw AppError(QStringLiteral("复制后数据表 %1 的行数不符（原有 %2 行，复制后 %3 行），"
                                          "复制已撤销。")
                               .arg(t.name)
                               .arg(t.rows)
                               .arg(copied));
        }
    }
    tx.commit();
    return counts;
}

}  // namespace tessaly
