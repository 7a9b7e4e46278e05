#include "data/GramBatch.h"

#include "data/Schema.h"

namespace tessaly {

GramBatch::GramBatch(Connection& cn) : m_cn(cn) {
    if (cn.dialect() == Dialect::SQLite && Schema::hasGramIndex(cn, QStringLiteral("xm1"))) {
        cn.exec(QStringLiteral("drop trigger if exists main_grams_insert"));
        m_batched = true;
    }
}

void GramBatch::added(qint64 id) {
    // A copy keeps the source's keys, which may be 0 or below.
    m_first = m_any ? qMin(m_first, id) : id;
    m_last = m_any ? qMax(m_last, id) : id;
    m_any = true;
}

void GramBatch::addedEveryone() {
    if (!m_batched) {
        return;
    }
    const ResultSet keys = m_cn.query(QStringLiteral("select min(id), max(id) from main"));
    if (!keys.isNull(0, 0)) {
        added(keys.value(0, 0).toLongLong());
        added(keys.value(0, 1).toLongLong());
    }
}

bool GramBatch::finish(const std::function<bool()>& between) {
    if (!m_batched) {
        return true;
    }
    m_batched = false;
    // The transaction holds the write lock from its start, so every key from the first to the
    // last is one of the batch's people.
    if (m_any && !Schema::indexPeople(m_cn, m_first, m_last, between)) {
        return false;
    }
    Schema::createInsertTrigger(m_cn);
    return true;
}

}  // namespace tessaly
