#pragma once

#include "data/Connection.h"
#include "data/PagedSelect.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tessaly {

class ResultSet;

// The people of a register result whose identity numbers fail the check or contradict their
// sex. The result is read a step at a time in order of its key, so a window can paint between
// steps, memory holds one step's rows, and nothing is held open in the database meanwhile.
class IdentityCheck {
public:
    struct Finding {
        QString building;
        QString room;
        QString name;
        QString sex;
        QString number;
        QString problem;
    };
    // People without a number are not listed: an empty field is no wrong number.
    static QList<Finding> find(const ResultSet& people, const QDate& today);

    // sql must return the column key of table, as the register's statements do.
    IdentityCheck(Connection& cn, const QString& sql, const Params& params, const QString& table,
                  const QString& key, const QDate& today);

    // Reads and checks the next rows, about budgetMs of reading (one range of keys at 0).
    void step(int budgetMs);
    bool atEnd() const { return m_reader.atEnd(); }
    // How far the check is, in per mille.
    int permille() const { return m_reader.permille(); }
    const QList<Finding>& findings() const { return m_findings; }
    // The people read so far.
    int checked() const { return m_checked; }

    static constexpr int kStepRows = 4096;

private:
    PagedSelect m_reader;
    QDate m_today;
    QList<Finding> m_findings;
    int m_checked = 0;
};

}  // namespace tessaly
