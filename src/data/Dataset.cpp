/*
 * Keeps a query result as a list with a current row and writes changes to that row back to its
 * table. open() leads to Browse, edit() and append() fill m_buffer, and post() writes the changed
 * fields to the database before the buffer goes into m_rows, while cancel() throws it away. Moving
 * to another row first settles a pending change through checkBrowseMode. Large results may be read
 * on demand: m_reader delivers pages, m_wanted counts the rows still asked for, and the zero timer
 * reads them between events. Signals announce row changes so that a view can follow.
 */
#include "data/Dataset.h"

#include "data/DbError.h"
#include "data/PersonLog.h"
#include "data/PersonRecord.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <limits>
#include <optional>

namespace tessaly {

namespace {

constexpr const char* kRowGone = "这条记录已不在数据库中，可能已被其他工作站删除。请重新查询。";

}  // namespace

Dataset::Dataset(Connection* connection, QObject* parent)
    : QObject(parent), m_cn(connection), m_readLater(new QTimer(this)) {
    m_readLater->setSingleShot(true);
    m_readLater->setInterval(0);
    connect(m_readLater, &QTimer::timeout, this, &Dataset::readRequested);
}

// Resets the table and key as well, so setUpdateTable has to come after this call, not before it.
void Dataset::setSql(const QString& sql, const Params& params) {
    close();
    m_sql = sql;
    m_params = params;
    m_tableOverride = false;
    m_matchByValues = false;
    deduceTable();
}

void Dataset::setUpdateTable(const QString& table, const QString& key) {
    m_table = table;
    m_key = key;
    m_tableOverride = true;
    m_matchByValues = key.isEmpty();
}

void Dataset::deduceTable() {
    static const QRegularExpression plain(
        QStringLiteral(
            R"(^\s*select\s+.+?\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:(?:where|order\s+by)\b.*)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression compound(
        QStringLiteral(R"(\b(join|union|group|having)\b|,\s*\w+\s+where)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only a plain single-table select names a table: select * from main where id=3 gives main,
    // while an alias, a limit or a join gives none and the rows cannot be written. The compound
    // words are sought in the whole text, so even a quoted 'group' in a condition leaves the table
    // empty.
    const auto m = plain.match(m_sql);
    m_table = (m.hasMatch() && !compound.match(m_sql).hasMatch()) ? m.captured(1) : QString();
    m_key = QStringLiteral("id");
}

void Dataset::open() {
    if (isActive()) {
        return;
    }
    if (!m_cn) {
        throw DbError(QStringLiteral("数据集没有数据库连接"));
    }
    if (m_onDemand && !m_table.isEmpty() && !m_key.isEmpty()) {
        m_reader = std::make_unique<PagedSelect>(*m_cn, m_sql, m_params, m_table, m_key, m_span);
        m_rows = ResultSet();
        m_rows.reserve(kFirstRows);
        try {
            m_reader->fetch(m_rows, kFirstRows, m_budgetMs);
        } catch (...) {
            dropReader();
            throw;
        }
        if (m_reader->atEnd()) {
            dropReader();
        } else {
            m_wanted = kFirstRows - recordCount();
        }
    } else {
        m_rows = m_cn->query(m_sql, m_params);
    }
    m_written.clear();
    m_keyCol = m_key.isEmpty() ? -1 : m_rows.columnIndex(m_key);
    m_current = m_rows.rowCount() > 0 ? 0 : -1;
    m_modified = false;
    setState(State::Browse);
    Q_EMIT opened();
    Q_EMIT currentChanged(m_current);
    if (m_wanted > 0) {
        m_readLater->start();
    }
}

void Dataset::close() {
    if (!isActive()) {
        return;
    }
    // A pending edit or new record is discarded here, not posted; a caller who wants it saved
    // posts first.
    dropReader();
    m_readLater->stop();
    m_wanted = 0;
    m_written.clear();
    m_rows = ResultSet();
    m_keyCol = -1;
    m_current = -1;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    setState(State::Inactive);
    Q_EMIT closed();
}

void Dataset::fetchMore(int rows) {
    readRows(rows, -1);
}

void Dataset::readRows(int rows, int budgetMs) {
    if (!m_reader) {
        return;
    }
    const int first = recordCount();
    // Also run after a failure, so rows that arrived before the error still reach the views. The
    // count sent is taken after dropRowsWrittenHere. The current row is set when open() had found
    // nothing within its budget and the first rows come only now.
    auto report = [this, first] {
        dropRowsWrittenHere(first);
        m_wanted = std::max(0, m_wanted - (recordCount() - first));
        if (recordCount() > first) {
            Q_EMIT rowsFetched(first, recordCount() - first);
            if (m_current < 0) {
                m_current = 0;  // as if the rows had come with open
                Q_EMIT currentChanged(m_current);
            }
        }
    };
    try {
        m_reader->fetch(m_rows, rows, budgetMs);
    } catch (...) {
        dropReader();
        m_wanted = 0;
        report();
        throw;
    }
    if (m_reader->atEnd()) {
        dropReader();
        m_written.clear();
    }
    report();
    if (!m_reader) {
        m_wanted = 0;
    }
}

void Dataset::dropReader() {
    if (m_reader) {
        m_span = m_reader->span();
        m_reader.reset();
    }
}

void Dataset::fetchAll() {
    while (m_reader) {
        fetchMore(4096);
    }
}

bool Dataset::fetchAllInSteps(const std::function<bool(int permille)>& step) {
    m_readLater->stop();
    bool complete = true;
    {
        // If step lets events run, a view may ask for rows; the flag makes readRequested return at
        // once, so that no timer read starts inside this one. The wish stays in m_wanted and is
        // taken up below.
        const QScopedValueRollback<bool> alone(m_inSteps, true);
        while (m_reader) {
            readRows(std::numeric_limits<int>::max() / 2, stepBudget());
            if (m_reader && !step(m_reader->permille())) {
                complete = false;
                break;
            }
        }
    }
    if (m_reader && m_wanted > 0) {
        m_readLater->start();  // what a view asked for meanwhile
    }
    return complete;
}

void Dataset::requestRows(int rows) {
    // The larger wish wins, they are not added: 80 after 50 gives 80.
    m_wanted = std::max(m_wanted, rows);
    m_readLater->stop();
    readRequested();
}

bool Dataset::isReading() const {
    return m_readLater->isActive();
}

void Dataset::readRequested() {
    if (!m_reader || m_wanted <= 0 || m_inSteps) {
        return;
    }
    // An exception must not leave a slot called from the event loop, so it travels as a signal
    // instead. readRows has dropped the reader and zeroed m_wanted by then, so nothing is retried.
    try {
        readRows(m_wanted, m_budgetMs);
    } catch (...) {
        Q_EMIT readFailed(std::current_exception());
        return;
    }
    if (m_reader && m_wanted > 0) {
        m_readLater->start();
    }
}

void Dataset::rememberWritten(const QVariant& key) {
    if (m_reader && m_keyCol >= 0 && key.isValid()) {
        m_written.insert(key.toLongLong());
    }
}

void Dataset::dropRowsWrittenHere(int first) {
    if (m_written.empty() || m_keyCol < 0) {
        return;
    }
    // From the end, because removing a row shifts those after it.
    for (int row = recordCount() - 1; row >= first; --row) {
        if (m_written.count(m_rows.value(row, m_keyCol).toLongLong()) > 0) {
            m_rows.removeRow(row);
        }
    }
}

void Dataset::setState(State state) {
    if (m_state != state) {
        m_state = state;
        Q_EMIT stateChanged(state);
    }
}

void Dataset::requireActive(const char* action) const {
    if (!isActive()) {
        throw AppError(QStringLiteral("数据集未打开，不能%1").arg(QString::fromUtf8(action)));
    }
}

void Dataset::requireField(int col, const QString& name) const {
    if (col < 0) {
        throw AppError(QStringLiteral("字段不存在：") + name);
    }
}

// True when the table is known but the result has no key column, as with select xm1 from main.
// setUpdateTable with an empty key lifts this, as rows are then matched by their values.
bool Dataset::lacksKey() const {
    return isActive() && !m_table.isEmpty() && m_keyCol < 0 && !m_matchByValues;
}

QString Dataset::readOnlyReason() const {
    if (!lacksKey()) {
        return {};
    }
    return QStringLiteral(
               "数据表 %1 没有编号列 %2，只能查看，不能新增、修改或删除：内容相同的记录无法区分。")
        .arg(m_table, m_key.isEmpty() ? QStringLiteral("id") : m_key);
}

void Dataset::requireKey() const {
    if (lacksKey()) {
        throw AppError(readOnlyReason());
    }
}

void Dataset::requirePerson() const {
    if (m_table.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0) {
        return;
    }
    // On insert, a column not selected counts as empty, since the new row would lack it. On edit,
    // the check is skipped as soon as either column is absent.
    const int building = fieldIndex(QStringLiteral("dwhzlh1"));
    const int name = fieldIndex(QStringLiteral("xm1"));
    if (m_state == State::Edit && (building < 0 || name < 0)) {
        return;  // the stored values of a field not selected are not known here
    }
    const QString missing =
        personrecord::missingField(building < 0 ? QString() : m_buffer[building].toString(),
                                   name < 0 ? QString() : m_buffer[name].toString());
    if (!missing.isEmpty()) {
        throw AppError(missing);
    }
}

void Dataset::setRecNo(int row) {
    requireActive("移动记录");
    if (row == m_current) {
        return;
    }
    const int pendingInsert = m_state == State::Insert ? m_current : -1;
    // Settles the pending record before moving. A post that fails throws from here, and the
    // current row stays where it was.
    checkBrowseMode();
    if (pendingInsert >= 0 && m_current != pendingInsert && row > pendingInsert) {
        --row;  // the dropped new record was above the target
    }
    if (row < 0 || row >= recordCount()) {
        return;
    }
    m_current = row;
    Q_EMIT currentChanged(m_current);
}

void Dataset::first() {
    if (isActive() && !isEmpty()) {
        setRecNo(0);
    }
}

void Dataset::next() {
    if (isActive() && m_current >= 0 && m_current < recordCount()) {
        checkBrowseMode();
        if (m_current + 1 >= recordCount()) {
            fetchMore();
        }
        // Steps past the last row on purpose: with 5 rows, next() on row 4 makes m_current 5 and
        // eof() true, which ends a reading loop. More rows are fetched first, so this happens only
        // when none came. No currentChanged goes out for that place.
        ++m_current;
        if (m_current < recordCount()) {
            Q_EMIT currentChanged(m_current);
        }
    }
}

bool Dataset::eof() const {
    return !isActive() || m_current < 0 || m_current >= recordCount();
}

QVariant Dataset::value(const QString& field) const {
    const int col = fieldIndex(field);
    requireField(col, field);
    if (isEditing()) {
        return m_buffer.value(col);
    }
    if (m_current < 0 || m_current >= recordCount()) {
        return {};
    }
    return m_rows.value(m_current, col);
}

QString Dataset::text(const QString& field) const {
    return value(field).toString();
}

// Gives an invalid value for a row or column out of range, where value() throws for an unknown
// field. The row being edited is answered from the buffer, so a view shows what is typed before it
// is stored.
QVariant Dataset::valueAt(int row, int col) const {
    if (row == m_current && isEditing()) {
        return m_buffer.value(col);
    }
    if (row < 0 || row >= recordCount() || col < 0 || col >= m_rows.columnCount()) {
        return {};
    }
    return m_rows.value(row, col);
}

void Dataset::setValue(const QString& field, const QVariant& value) {
    requireActive("修改记录");
    const int col = fieldIndex(field);
    requireField(col, field);
    if (!isEditing()) {
        edit();
    }
    // Null and an empty string compare equal in Qt, so nullness is compared too: turning null into
    // an empty string is a change, writing the same value again is not.
    if (m_buffer[col] == value && m_buffer[col].isNull() == value.isNull()) {
        return;
    }
    m_buffer[col] = value;
    m_changed[col] = true;
    m_modified = true;
    Q_EMIT rowChanged(m_current);
}

void Dataset::setValueAt(int row, int col, const QVariant& value) {
    setRecNo(row);
    if (m_current == row) {
        setValue(m_rows.columns().at(col), value);
    }
}

void Dataset::edit() {
    requireActive("编辑记录");
    if (isEditing()) {
        return;
    }
    requireKey();
    if (isEmpty() && canFetchMore()) {
        fetchMore(1);  // an empty list starts a new record, a list still being read does not
    }
    if (isEmpty()) {
        append();
        return;
    }
    m_buffer = m_rows.rowValues(m_current);
    m_original = m_buffer;
    m_changed.assign(m_buffer.size(), false);
    m_modified = false;
    setState(State::Edit);
}

void Dataset::append() {
    requireActive("新增记录");
    requireKey();
    checkBrowseMode();
    const int n = m_rows.columnCount();
    m_buffer = QVariantList(n);
    m_original = m_buffer;
    m_changed.assign(n, false);
    m_modified = false;
    Q_EMIT rowAboutToBeInserted(recordCount());
    // The blank row goes into m_rows at once, so that a view can show it; only post() writes it to
    // the database, and cancel() takes it out again.
    m_rows.appendRow(m_buffer);
    m_current = recordCount() - 1;
    setState(State::Insert);
    Q_EMIT rowInserted(m_current);
    Q_EMIT currentChanged(m_current);
}

void Dataset::post() {
    if (m_state == State::Insert) {
        postInsert();
    } else if (m_state == State::Edit) {
        postEdit();
    } else {
        return;
    }
    // Not reached when the database refused the change. A throw above leaves state and buffer as
    // they are, so the entry can be corrected and posted again or cancelled.
    m_rows.setRow(m_current, m_buffer);
    m_modified = false;
    setState(State::Browse);
    Q_EMIT rowChanged(m_current);
}

void Dataset::postInsert() {
    if (m_table.isEmpty()) {
        throw AppError(QStringLiteral("此数据不能修改"));
    }
    requirePerson();
    QStringList columns;
    QStringList marks;
    Params values;
    const int keyCol = m_keyCol;
    for (int c = 0; c < m_rows.columnCount(); ++c) {
        // Only fields that were set are named, so the others get the table's defaults. The key is
        // left out even when set; its value is taken from what insert() returns.
        if (c != keyCol && m_changed[c]) {
            columns << m_rows.columns().at(c);
            marks << QStringLiteral("?");
            values << m_buffer[c];
        }
    }
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("insert into %1 default values").arg(m_table)
                            : QStringLiteral("insert into %1(%2) values(%3)")
                                  .arg(m_table, columns.join(','), marks.join(','));
    // The row and its log entry share one transaction: when the log fails, the exception leaves
    // before commit() and the row is undone too. postEdit and remove do the same.
    std::optional<Transaction> logged;
    if (PersonLog::covers(m_table)) {
        logged.emplace(*m_cn);
    }
    const qint64 id = keyCol >= 0 ? m_cn->insert(sql, values, m_key) : (m_cn->exec(sql, values), 0);
    if (logged) {
        PersonLog(*m_cn).inserted(id, columns, values);
        logged->commit();
    }
    if (keyCol >= 0) {
        m_buffer[keyCol] = id;
        rememberWritten(id);
    }
}

qint64 Dataset::currentKey() const {
    return m_keyCol >= 0 ? m_original.value(m_keyCol).toLongLong() : 0;
}

QString Dataset::whereForCurrent(Params& params) const {
    if (m_keyCol >= 0) {
        params << m_original.value(m_keyCol);
        return m_key + QStringLiteral("=?");
    }
    // Without a key the row is found by all its original values.
    QStringList parts;
    for (int c = 0; c < m_rows.columnCount(); ++c) {
        const QString& name = m_rows.columns().at(c);
        // A comparison with null by = is never true in SQL, so null fields need is null and bind
        // no value.
        if (m_original[c].isNull()) {
            parts << name + QStringLiteral(" is null");
        } else {
            parts << name + QStringLiteral("=?");
            params << m_original[c];
        }
    }
    return parts.join(QStringLiteral(" and "));
}

void Dataset::postEdit() {
    if (!m_modified) {
        return;
    }
    if (m_table.isEmpty()) {
        throw AppError(QStringLiteral("此数据不能修改"));
    }
    requireKey();
    requirePerson();
    QStringList sets;
    QStringList fields;
    Params before;
    Params values;
    for (int c = 0; c < m_rows.columnCount(); ++c) {
        if (m_changed[c]) {
            fields << m_rows.columns().at(c);
            sets << fields.last() + QStringLiteral("=?");
            before << m_original[c];
            values << m_buffer[c];
        }
    }
    // Copied before whereForCurrent appends its own values: for one changed field on row 7, values
    // becomes the new value and 7, while the log gets the new value alone.
    const Params after = values;
    const QString where = whereForCurrent(values);
    std::optional<Transaction> logged;
    if (PersonLog::covers(m_table)) {
        logged.emplace(*m_cn);
    }
    // No row changed: another workstation (or clearing the register) removed it meanwhile.
    if (m_cn->exec(QStringLiteral("update %1 set %2 where %3").arg(m_table, sets.join(','), where),
                   values) == 0) {
        throw AppError(QStringLiteral("保存数据失败：") + QString::fromUtf8(kRowGone));
    }
    if (logged) {
        PersonLog(*m_cn).updated(currentKey(), fields, before, after);
        logged->commit();
    }
    if (m_keyCol >= 0) {
        rememberWritten(m_original.value(m_keyCol));
    }
}

void Dataset::cancel() {
    if (m_state == State::Insert) {
        const int row = m_current;
        Q_EMIT rowAboutToBeRemoved(row);
        m_rows.removeRow(row);
        m_current = std::min(row, recordCount() - 1);
        m_modified = false;
        setState(State::Browse);
        Q_EMIT rowRemoved(row);
        Q_EMIT currentChanged(m_current);
    } else if (m_state == State::Edit) {
        m_modified = false;
        setState(State::Browse);
        Q_EMIT rowChanged(m_current);
    }
}

void Dataset::remove() {
    requireActive("删除记录");
    if (m_state == State::Insert) {
        cancel();  // a pending new record touches no row
        return;
    }
    if (m_state == State::Edit) {
        cancel();
    }
    if (isEmpty() || m_current < 0) {
        throw AppError(QStringLiteral("没有可删除的记录"));
    }
    if (m_table.isEmpty()) {
        throw AppError(QStringLiteral("此数据不能修改"));
    }
    requireKey();
    // No edit need have filled m_original for this row, yet whereForCurrent, currentKey and the
    // log read it.
    m_original = m_rows.rowValues(m_current);
    Params values;
    const QString where = whereForCurrent(values);
    std::optional<Transaction> logged;
    if (PersonLog::covers(m_table)) {
        logged.emplace(*m_cn);
    }
    if (m_cn->exec(QStringLiteral("delete from %1 where %2").arg(m_table, where), values) == 0) {
        throw AppError(QStringLiteral("删除数据失败：") + QString::fromUtf8(kRowGone));
    }
    if (logged) {
        PersonLog(*m_cn).removed(currentKey(), m_rows.columns(), m_original);
        logged->commit();
    }
    if (m_keyCol >= 0) {
        rememberWritten(m_original.value(m_keyCol));
    }
    const int row = m_current;
    Q_EMIT rowAboutToBeRemoved(row);
    m_rows.removeRow(row);
    // Deleting row 2 of rows 0 to 4 makes the former row 3 current; deleting row 4 steps back to
    // 3; deleting the sole row gives -1.
    m_current = std::min(row, recordCount() - 1);
    Q_EMIT rowRemoved(row);
    Q_EMIT currentChanged(m_current);
}

void Dataset::checkBrowseMode() {
    if (!isEditing()) {
        return;
    }
    // An untouched record is cancelled, so a new row nobody typed in vanishes instead of being
    // stored empty. post() may throw, which stops the caller's move or append.
    if (m_modified) {
        post();
    } else {
        cancel();
    }
}

}  // namespace tessaly
