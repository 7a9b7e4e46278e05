/*
 * Imports the rows of one sheet into the people table within a single transaction. run() first has
 * prepare() check the description and build the insert statement, then loads the identity numbers
 * already stored, and passes each row below the header to importRow(). That asks reasonToSkip()
 * whether the row can be stored, inserts it, and records it in the search index batch, the log and
 * the report. A cancelled run or an exception leaves before the commit, so the sheet's rows go in
 * together or not at all.
 */
#include "io/ImportJob.h"

#include "core/Errors.h"
#include "core/IdentityNumber.h"
#include "core/Text.h"
#include "data/Connection.h"
#include "data/GramBatch.h"
#include "data/PeopleColumns.h"
#include "data/PersonLog.h"
#include "data/PersonRecord.h"
#include "data/Statements.h"
#include "io/HeaderMatcher.h"
#include "io/SpreadsheetReader.h"

namespace tessaly {

namespace {

// Ignores case. The pointer leads into the fixed column table, so two spellings of one field give
// the same pointer, which prepare() uses to find duplicates. Null for an unknown field.
const PeopleColumn* peopleColumn(const QString& field) {
    for (const PeopleColumn& c : kPeopleColumns) {
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

// Identity numbers compare without surrounding blanks and with the check letter in capitals.
QString identityKey(const QString& id) {
    return id.trimmed().toUpper();
}

// The column widths count characters as the databases do, not UTF-16 units.
qsizetype characters(const QString& text) {
    // A character outside the basic plane takes two UTF-16 units; leaving out the low one makes it
    // count once. A name of one such character and one ordinary one has size 3 but counts 2.
    qsizetype n = text.size();
    for (const QChar c : text) {
        if (c.isLowSurrogate()) {
            --n;
        }
    }
    return n;
}

QString caption(const PeopleColumn* c) {
    return QString::fromUtf8(c->caption);
}

}  // namespace

ImportJob::ImportJob(Connection& connection, SpreadsheetReader& reader,
                     ImportDescription description)
    : m_cn(connection), m_reader(reader), m_d(std::move(description)) {}

ImportJob::~ImportJob() = default;

// The names keep the order of fields, and importRow() binds its values by that same position.
QString ImportJob::insertStatement(const QStringList& fields) {
    QStringList names;
    for (const QString& f : fields) {
        const PeopleColumn* c = peopleColumn(f);
        if (!c) {
            throw AppError(QStringLiteral("人口库中没有“%1”这一栏，无法导入。").arg(f));
        }
        // Only the fixed column names ever reach the statement text.
        names << QString::fromLatin1(c->field);
    }
    return sql::insertPerson(names);
}

void ImportJob::prepare() {
    if (m_d.fields.isEmpty() || m_d.fields.size() != m_d.sourceColumns.size()) {
        throw AppError(QStringLiteral("导入说明有误：栏目与表格列没有一一对应。"));
    }
    // Must come before the loop below: it throws on an unknown field, so peopleColumn() can't
    // return null there.
    m_insert = insertStatement(m_d.fields);
    m_columns.clear();
    // Positions within fields, not sheet columns. They stay -1 when the field is absent or has no
    // source column, so a check such as m_identity >= 0 means that the sheet supplies it.
    m_building = m_name = m_identity = m_sex = -1;
    m_bareHeaders.clear();
    m_existing.clear();
    m_inFile.clear();
    bool anyMapped = false;
    for (qsizetype i = 0; i < m_d.fields.size(); ++i) {
        const PeopleColumn* c = peopleColumn(m_d.fields[i]);
        if (m_columns.contains(c)) {
            throw AppError(
                QStringLiteral("导入说明有误：栏目“%1”出现了两次。").arg(QLatin1String(c->field)));
        }
        m_columns << c;
        anyMapped = anyMapped || m_d.sourceColumns[i] >= 0;
        const QLatin1String field(c->field);
        int* index = field == QLatin1String("dwhzlh1") ? &m_building
                     : field == QLatin1String("xm1")   ? &m_name
                     : field == QLatin1String("sfzh1") ? &m_identity
                     : field == QLatin1String("xb1")   ? &m_sex
                                                       : nullptr;
        if (index && m_d.sourceColumns[i] >= 0) {
            *index = int(i);
        }
    }
    if (!anyMapped) {
        throw AppError(QStringLiteral("没有选择要导入的列。"));
    }
    for (const QString& h : std::as_const(m_d.headers)) {
        m_bareHeaders << HeaderMatcher::withoutBlanks(h);
    }
}

// Reads the stored numbers once into a set, so that checking a row needs no query. Without a
// mapped identity column there is nothing to compare.
void ImportJob::loadIdentityNumbers() {
    if (m_identity < 0) {
        return;
    }
    const ResultSet ids = m_cn.query(sql::selectIdNumbers);
    m_existing.reserve(ids.rowCount());
    for (int r = 0; r < ids.rowCount(); ++r) {
        const QString key = identityKey(ids.text(r, 0));
        if (!key.isEmpty()) {
            m_existing.insert(key);
        }
    }
}

ImportReport ImportJob::run(const Progress& progress) {
    prepare();
    ImportReport report;
    report.sheetName = m_reader.sheetNames().value(m_d.sheet);

    Transaction tx(m_cn);
    PersonLog log(m_cn);
    GramBatch grams(m_cn);
    m_statement = m_cn.prepareInsert(m_insert);
    loadIdentityNumbers();
    qint64 rowsRead = 0;
    qint64 dataRows = 0;
    int permille = 0;
    // Takes permille and rowsRead by reference, so each call reports the current state. Without a
    // progress function the import goes on to its end.
    const auto goOn = [&] { return !progress || progress(permille, rowsRead); };
    bool complete = m_reader.readRows(m_d.sheet, [&](const SheetRow& row) {
        ++rowsRead;
        if (row.number > m_d.headerRow) {
            // Blank and skipped rows below the header count too, since this counts rows read and
            // not people stored.
            if (++dataRows > kMaxRows) {
                throw AppError(QStringLiteral("一次最多导入%1行（Excel工作表的行数上限），"
                                              "请把文件分成几个再导入。")
                                   .arg(kMaxRows));
            }
            importRow(row, report, log, grams);
        }
        permille = row.permille;
        return goOn();
    });
    m_statement.reset();
    // Indexing the people for the search takes seconds on a large sheet: the window goes on
    // painting and 取消 still undoes everything.
    complete = complete && grams.finish(goOn);
    if (!complete) {
        report.cancelled = true;
        // Nothing of the sheet stays stored, so rows counted as imported or skipped before the
        // stop would mislead.
        report.imported = 0;
        report.skipped.clear();
        report.skippedUnlisted = 0;
        return report;  // the transaction rolls back
    }
    tx.commit();
    return report;
}

void ImportJob::importRow(const SheetRow& row, ImportReport& report, PersonLog& log,
                          GramBatch& grams) {
    QStringList values;
    values.reserve(m_d.fields.size());
    bool blank = true;
    for (const int source : std::as_const(m_d.sourceColumns)) {
        // values runs parallel to fields. An unmapped field gives an empty text, which is later
        // stored as NULL.
        values << (source >= 0 ? TrimBlanks(row.cell(source)) : QString());
        blank = blank && values.last().isEmpty();
    }
    if (blank) {
        return;  // nothing of a person in it
    }
    // Asked before anything is bound or inserted, so a skipped row leaves no trace but its entry
    // in the report.
    const QString reason = reasonToSkip(row, values);
    if (!reason.isEmpty()) {
        report.skip(row.number, reason);
        return;
    }
    // An empty cell is stored as NULL, as the entry window stores an empty field.
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Every position is bound anew for each row, as the statement is reused and could
        // otherwise carry over a value of the row before.
        if (values[i].isEmpty()) {
            m_statement->bindNull(int(i));
        } else {
            m_statement->bindText(int(i), values[i].toUtf8());
        }
    }
    const qint64 id = m_statement->insert();
    grams.added(id);
    log.imported(id);
    ++report.imported;
    if (m_identity >= 0 && !values[m_identity].isEmpty()) {
        // Entered only after the insert: a row skipped for another reason doesn't make a later row
        // with the same number a duplicate.
        m_inFile.insert(identityKey(values[m_identity]), row.number);
        // Only a remark in the report; the row has been stored by now and stays so.
        const QString problem = IdentityNumber::warning(
            values[m_identity], m_sex >= 0 ? values[m_sex] : QString(), m_d.today);
        if (!problem.isEmpty()) {
            report.flag(row.number, values[m_identity], problem);
        }
    }
}

// The first reason found is the one reported, and an empty text means the row can be imported.
// Repeated headers come first, since their captions would otherwise pass as a person's values.
QString ImportJob::reasonToSkip(const SheetRow& row, const QStringList& values) const {
    // A page header repeated further down the sheet.
    int filled = 0;
    int asHeader = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int source = m_d.sourceColumns[i];
        if (!values[i].isEmpty()) {
            ++filled;
            // A value that isn't empty has a source column, so source is not -1 here; the header
            // row may be shorter than the data rows, though.
            if (source < m_bareHeaders.size() &&
                HeaderMatcher::withoutBlanks(values[i]) == m_bareHeaders[source]) {
                ++asHeader;
            }
        }
    }
    // All filled cells must repeat their captions, and at least two of them. "姓名" and "性别" under
    // those captions are a header; "姓名" and "男" are not, and a single match is too little to tell.
    if (filled >= 2 && asHeader == filled) {
        return QStringLiteral("重复的表头行");
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (m_d.sourceColumns[i] >= 0 && row.isLost(m_d.sourceColumns[i])) {
            return QStringLiteral(
                       "“%1”在表格中存为数字，末几位已丢失（%2），"
                       "请把该列设为文本格式、填入完整号码后重新导入")
                .arg(caption(m_columns[i]), values[i]);
        }
    }
    // Neither the grid nor the entry window stores a person without both.
    const bool noBuilding = m_building < 0 || personrecord::isBlank(values[m_building]);
    const bool noName = m_name < 0 || personrecord::isBlank(values[m_name]);
    if (noBuilding && noName) {
        return QStringLiteral("单位或组楼号和姓名都为空");
    }
    if (noBuilding || noName) {
        return QString::fromUtf8(noBuilding ? personrecord::kBuildingMissing
                                            : personrecord::kNameMissing);
    }
    // Checked here so that a value too long for its column is reported with its row, before it
    // gets to the database.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const qsizetype length = characters(values[i]);
        if (length > m_columns[i]->width) {
            return QStringLiteral("“%1”超过%2个字符（有%3个字符）")
                .arg(caption(m_columns[i]))
                .arg(m_columns[i]->width)
                .arg(length);
        }
    }
    if (m_identity >= 0 && !values[m_identity].isEmpty()) {
        const QString id = identityKey(values[m_identity]);
        if (m_existing.contains(id)) {
            return QStringLiteral("身份证号“%1”在人口库中已有，未覆盖").arg(values[m_identity]);
        }
        // Holds the rows stored in this run with their sheet row numbers, so the message can name
        // the row that came first.
        if (m_inFile.contains(id)) {
            return QStringLiteral("身份证号“%1”与第%2行重复")
                .arg(values[m_identity])
                .arg(m_inFile.value(id));
        }
    }
    return {};
}

}  // namespace tessaly
