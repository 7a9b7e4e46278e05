/*
 * Turns the rows of a sheet into inserts on main and reports why rows were left out. run checks
 * the description first, builds one insert statement from it, opens a transaction, loads the
 * identity numbers already in main, and only then lets the reader hand over rows one by one. Each
 * row is trimmed into a list of values in field order, tested against a chain of reasons to skip
 * it, and otherwise bound to the statement's marks. Only a reading that reaches the end commits,
 * so main takes either the whole import or none of it.
 */
#include "people/ImportJob.h"

#include "app/Errors.h"
#include "data/Connection.h"
#include "data/PeopleColumns.h"
#include "people/HeaderMatcher.h"
#include "people/SpreadsheetReader.h"

#include <QHash>
#include <QSet>

namespace tessaly {

namespace {

// Matches the field name without regard to case and gives null for an unknown one; insertStatement
// turns that null into an error.
const PeopleColumn* peopleColumn(const QString& field)
{
    for (const PeopleColumn& c : kPeopleColumns) {
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

// Identity numbers compare without surrounding blanks and with the check letter in capitals.
QString identityKey(const QString& id)
{
    // A blank cell gives an empty key, which run treats as no number, so people without one never
    // count as duplicates of each other.
    return id.trimmed().toUpper();
}

}  // namespace

// The connection and the reader are held by reference and must outlive the job.
ImportJob::ImportJob(Connection& connection, SpreadsheetReader& reader,
                     ImportDescription description)
    : m_cn(connection), m_reader(reader), m_d(std::move(description))
{
}

// Names and marks grow together, so the n-th mark belongs to the n-th field: xm1 and sfzh1 give
// "insert into main(xm1,sfzh1) values(?,?)".
QString ImportJob::insertStatement(const QStringList& fields)
{
    QStringList names;
    QStringList marks;
    for (const QString& f : fields) {
        const PeopleColumn* c = peopleColumn(f);
        if (!c) {
            throw AppError(QStringLiteral("人口库中没有“%1”这一栏，无法导入。").arg(f));
        }
        // Only the fixed column names ever reach the statement text.
        names << QString::fromLatin1(c->field);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("insert into main(%1) values(%2)")
        .arg(names.join(','), marks.join(','));
}

ImportReport ImportJob::run(const Progress& progress)
{
    if (m_d.fields.isEmpty() || m_d.fields.size() != m_d.sourceColumns.size()) {
        throw AppError(QStringLiteral("导入说明有误：栏目与表格列没有一一对应。"));
    }
    // Must come before the loop below: it throws for an unknown field, which is why the loop can
    // use the result of peopleColumn without a null test.
    const QString sql = insertStatement(m_d.fields);
    QList<const PeopleColumn*> columns;
    QSet<QString> seenFields;
    int building = -1;
    int name = -1;
    int identity = -1;
    bool anyMapped = false;
    for (qsizetype i = 0; i < m_d.fields.size(); ++i) {
        const PeopleColumn* c = peopleColumn(m_d.fields[i]);
        const QString field = QString::fromLatin1(c->field);
        // Compares the spelling of the column table, so "XM1" and "xm1" count as the same field
        // given twice.
        if (seenFields.contains(field)) {
            throw AppError(QStringLiteral("导入说明有误：栏目“%1”出现了两次。").arg(field));
        }
        seenFields.insert(field);
        columns << c;
        anyMapped = anyMapped || m_d.sourceColumns[i] >= 0;
        if (field == QLatin1String("dwhzlh1")) {
            building = int(i);
        } else if (field == QLatin1String("xm1")) {
            name = int(i);
        } else if (field == QLatin1String("sfzh1")) {
            identity = int(i);
        }
    }
    if (!anyMapped) {
        throw AppError(QStringLiteral("没有选择要导入的列。"));
    }

    ImportReport report;
    const QStringList sheets = m_reader.sheetNames();
    report.sheetName = m_d.sheet >= 0 && m_d.sheet < sheets.size() ? sheets[m_d.sheet] : QString();

    Transaction tx(m_cn);
    QSet<QString> existing;
    // Without a mapped identity column no row can have a key, so reading the numbers from main is
    // spared.
    if (identity >= 0 && m_d.sourceColumns[identity] >= 0) {
        const ResultSet ids = m_cn.query(QStringLiteral("select sfzh1 from main"));
        existing.reserve(ids.rowCount());
        for (int r = 0; r < ids.rowCount(); ++r) {
            const QString key = identityKey(ids.text(r, 0));
            if (!key.isEmpty()) {
                existing.insert(key);
            }
        }
    }
    QStringList bareHeaders;
    for (const QString& h : std::as_const(m_d.headers)) {
        bareHeaders << HeaderMatcher::withoutBlanks(h);
    }

    QHash<QString, qint64> inFile;  // identity number -> row that brought it in
    qint64 rowsRead = 0;
    Params params(m_d.fields.size());
    const auto skip = [&report](qint64 row, const QString& reason) {
        report.skipped.append({row, reason});
    };

    const bool complete = m_reader.readRows(m_d.sheet, [&](const SheetRow& row) {
        // Counts each row handed over, headings and blank rows included, so it runs ahead of the
        // imported count.
        ++rowsRead;
        if (row.number > m_d.headerRow) {
            QStringList values;
            values.reserve(m_d.fields.size());
            bool blank = true;
            int headerLike = 0;
            int filled = 0;
            qsizetype lost = -1;  // a field whose number lost digits in the file
            for (qsizetype i = 0; i < m_d.fields.size(); ++i) {
                const int source = m_d.sourceColumns[i];
                values << (source >= 0 ? row.cell(source).trimmed() : QString());
                if (values.last().isEmpty()) {
                    continue;
                }
                blank = false;
                ++filled;
                if (source < bareHeaders.size() &&
                    HeaderMatcher::withoutBlanks(values.last()) == bareHeaders[source]) {
                    ++headerLike;
                }
                if (lost < 0 && row.isLost(source)) {
                    lost = i;
                }
            }
            if (blank) {
                // nothing of a person in it
            } else if (headerLike == filled && filled >= 2) {
                // Each filled cell repeats the heading of its own column, and there are at least
                // two: 3 filled with 3 matches is a heading, 3 with 2 is a person. One matching
                // cell alone is not enough.
                skip(row.number, QStringLiteral("重复的表头行"));
            } else if (lost >= 0) {
                skip(row.number, QStringLiteral("“%1”在表格中存为数字，末几位已丢失（%2），"
                                                "请把该列设为文本格式、填入完整号码后重新导入")
                                     .arg(QString::fromUtf8(columns[lost]->caption), values[lost]));
            } else {
                // Finds the first value over its width, counted in QChar units: a width of 18
                // accepts 18 and rejects 19.
                qsizetype tooLong = -1;
                for (qsizetype i = 0; i < values.size() && tooLong < 0; ++i) {
                    if (values[i].size() > columns[i]->width) {
                        tooLong = i;
                    }
                }
                // A field that is absent from the description or has no source column counts as
                // empty here.
                const bool noPerson = (building < 0 || values[building].isEmpty()) &&
                                      (name < 0 || values[name].isEmpty());
                const QString id = identity >= 0 ? identityKey(values[identity]) : QString();
                if (noPerson) {
                    skip(row.number, QStringLiteral("单位或组楼号和姓名都为空"));
                } else if (tooLong >= 0) {
                    skip(row.number, QStringLiteral("“%1”超过%2个字符（有%3个字符）")
                                         .arg(QString::fromUtf8(columns[tooLong]->caption))
                                         .arg(columns[tooLong]->width)
                                         .arg(values[tooLong].size()));
                } else if (!id.isEmpty() && existing.contains(id)) {
                    skip(row.number, QStringLiteral("身份证号“%1”在人口库中已有，未覆盖")
                                         .arg(values[identity]));
                } else if (!id.isEmpty() && inFile.contains(id)) {
                    skip(row.number, QStringLiteral("身份证号“%1”与第%2行重复")
                                         .arg(values[identity])
                                         .arg(inFile.value(id)));
                } else {
                    // values has one entry per mark, so each parameter is overwritten and nothing
                    // of the previous row remains.
                    for (qsizetype i = 0; i < values.size(); ++i) {
                        params[i] = values[i];
                    }
                    m_cn.exec(sql, params);
                    ++report.imported;
                    // Recorded only after the insert, so a row skipped for another reason does not
                    // block a later row with the same number.
                    if (!id.isEmpty()) {
                        inFile.insert(id, row.number);
                    }
                }
            }
        }
        // Reached for skipped and blank rows as well, so a long stretch without inserts can still
        // be cancelled.
        return !progress || progress(row.permille, rowsRead);
    });
    if (!complete) {
        // What was counted so far is undone with the transaction, so the count and the reasons go
        // too.
        report.cancelled = true;
        report.imported = 0;
        report.skipped.clear();
        return report;  // the transaction rolls back
    }
    tx.commit();
    return report;
}

}  // namespace tessaly
