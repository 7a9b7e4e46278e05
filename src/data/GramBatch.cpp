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
    if (m_first == 0 || id < m_first) {
        m_first = id;
    }
    m_last = qMax(m_last, id);
}

void GramBatch::finish() {
    if (!m_batched) {
        return;
    }
    m_batched = false;
    // The transaction holds the write lock from its start, so every key from the first to the
    // last is one of the batch's people.
    if (m_first > 0) {
        Schema::indexPeople(m_cn, m_first, m_last);
    }
    Schema::createInsertTrigger(m_cn);
}

}  // namespace tessaly
