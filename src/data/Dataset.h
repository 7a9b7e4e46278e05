#pragma once

#include "data/Connection.h"
#include "data/PagedSelect.h"
#include "data/ResultSet.h"

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tessaly {

// A dataset over one select, read at once or on demand, with the record behaviour the windows
// rely on:
// close / statement / open, a current record, the states inactive, browse, edit and insert,
// and post, cancel, remove written back to the table the select reads from.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Dataset(Connection* connection = nullptr, QObject* parent = nullptr);

    void setConnection(Connection* connection) { m_cn = connection; }
    Connection* connection() const { return m_cn; }

    // Setting a statement closes the dataset. A plain "select ... from <table> ..." is
    // updatable: its table is taken from the statement and its key is "id" when present.
    void setSql(const QString& sql, const Params& params = {});
    const QString& sql() const { return m_sql; }
    const Params& params() const { return m_params; }
    // Overrides the table and key found in the statement (key empty: rows matched by value).
    // Without its key column in the result, the dataset is read-only.
    void setUpdateTable(const QString& table, const QString& key);
    QString updateTable() const { return m_table; }

    // Reading rows on demand: open reads the first page and the rest is read as a grid asks
    // for it (requestRows) or a caller moves on (next, fetchMore). Rows then come in order of
    // the key, and nothing is held open in the database between two reads. Needs a table with
    // its key; off by default: then open reads every row.
    void setFetchOnDemand(bool onDemand) { m_onDemand = onDemand; }
    bool fetchOnDemand() const { return m_onDemand; }
    // How long open and requestRows may read before they return; what they were asked for is
    // read on in later turns of the event loop, so a window keeps painting. 0 reads one range
    // of keys at a time; negative (the default) reads at once whatever it takes.
    void setFetchBudget(int ms) { m_budgetMs = ms; }
    // What one step of a read in steps may take: the budget, or the view's when there is none.
    int stepBudget() const { return m_budgetMs >= 0 ? m_budgetMs : kViewBudgetMs; }
    // Half a frame: what a window may spend reading before it paints again.
    static constexpr int kViewBudgetMs = 8;

    void open();
    void close();
    // Rows are still unread. recordCount counts the rows read so far.
    bool canFetchMore() const { return m_reader != nullptr; }
    // Reads up to rows more rows now; a failure ends the reading and throws, the rows read stay.
    void fetchMore(int rows = kFetchRows);
    void fetchAll();
    // Reads every row still unread in turns of the fetch budget (the view's when it has none),
    // telling step after each turn how far the reading is, in per mille; step returning false
    // stops there: the rows read stay and the rest is read on demand as before. Nothing else
    // reads meanwhile, so a failure throws here. Whether everything was read.
    bool fetchAllInSteps(const std::function<bool(int permille)>& step);
    // Asks for rows more rows for a view; they are reported by rowsFetched, now or later. A
    // failure ends the reading and is reported by readFailed, never thrown.
    void requestRows(int rows = kFetchRows);
    // Rows asked for are still being read in later turns of the event loop.
    bool isReading() const;
    static constexpr int kFirstRows = 64;
    static constexpr int kFetchRows = 256;
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }
    // An open dataset whose rows cannot be changed from here: no table, or no key to tell
    // equal rows apart (unless setUpdateTable chose matching by values).
    bool isReadOnly() const { return !isActive() || m_table.isEmpty() || lacksKey(); }
    // Why a table without its key is only shown, empty when it has one.
    QString readOnlyReason() const;

    int recordCount() const { return m_rows.rowCount(); }
    bool isEmpty() const { return recordCount() == 0; }
    // Index of the current record, -1 when there is none.
    int recNo() const { return m_current; }
    // Moving to another record first posts a changed pending record, else cancels it.
    void setRecNo(int row);
    void first();
    void next();
    bool eof() const;

    QStringList fieldNames() const { return m_rows.columns(); }
    int fieldIndex(const QString& name) const { return m_rows.columnIndex(name); }
    // Fields of the current record, including what is typed into a pending record.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);
    // Any row, for item models; the pending record shows its edit buffer.
    QVariant valueAt(int row, int col) const;
    void setValueAt(int row, int col, const QVariant& value);

    // Edit of an empty dataset starts an insert, as the windows expect.
    void edit();
    void append();
    // An update or delete that reaches no row (removed elsewhere meanwhile) throws and leaves
    // the record as it was: pending, or listed.
    void post();
    void cancel();
    void remove();
    void checkBrowseMode();

Q_SIGNALS:
    void opened();
    void closed();
    // Each insert and removal is announced before the row set changes and reported after.
    // Rows read on demand were added at the end: count rows from first on.
    void rowsFetched(int first, int count);
    void readFailed(std::exception_ptr failure);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(Dataset::State state);

private:
    void requireActive(const char* action) const;
    void requireField(int col, const QString& name) const;
    bool lacksKey() const;
    void requireKey() const;
    // A person record of main is stored only with a building and a name.
    void requirePerson() const;
    void setState(State state);
    void postInsert();
    void postEdit();
    void deduceTable();
    QString whereForCurrent(Params& params) const;
    // The key of the record being posted or removed, 0 without one.
    qint64 currentKey() const;
    // Reads up to rows more rows within budgetMs and reports them.
    void readRows(int rows, int budgetMs);
    void readRequested();
    // Ends the reading; the next reader starts with the range size this one found.
    void dropReader();
    // A row written here while rows are still unread may come again from a later range.
    void rememberWritten(const QVariant& key);
    void dropRowsWrittenHere(int first);

    Connection* m_cn = nullptr;
    QString m_sql;
    Params m_params;
    QString m_table;
    QString m_key;
    bool m_tableOverride = false;
    bool m_matchByValues = false;
    int m_keyCol = -1;
    ResultSet m_rows;
    std::unique_ptr<PagedSelect> m_reader;
    std::unordered_set<qint64> m_written;
    bool m_onDemand = false;
    bool m_inSteps = false;  // fetchAllInSteps is reading
    int m_budgetMs = -1;
    int m_wanted = 0;  // rows asked for and not read yet
    qint64 m_span = PagedSelect::kFirstSpan;
    QTimer* m_readLater;
    State m_state = State::Inactive;
    int m_current = -1;
    QVariantList m_buffer;
    QVariantList m_original;
    std::vector<bool> m_changed;
    bool m_modified = false;
};

}  // namespace tessaly
