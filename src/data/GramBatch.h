#pragma once

#include "data/Connection.h"

#include <functional>

namespace tessaly {

// Many inserts into main in one transaction (an import). On the file database a row inserted
// with the gram index's trigger costs ten times the bare insert (each statement then journals
// its pages and flushes the full-text index), so while a batch lives the trigger is gone, and
// finish() indexes every person added, in steps, and restores it. All of it is part of the
// caller's transaction: a rollback brings the trigger back as it was. Call finish() before the
// commit.
class GramBatch {
public:
    explicit GramBatch(Connection& cn);
    GramBatch(const GramBatch&) = delete;
    GramBatch& operator=(const GramBatch&) = delete;

    // The key of a person just inserted.
    void added(qint64 id);
    // Every person now in main is one of the batch's: a copy into an empty register.
    void addedEveryone();
    // Between two steps between() is asked whether to go on; false when it stopped, and the
    // caller's transaction is then to be rolled back.
    bool finish(const std::function<bool()>& between = {});

private:
    Connection& m_cn;
    bool m_batched = false;
    bool m_any = false;  // whether added() was called
    qint64 m_first = 0;
    qint64 m_last = 0;
};

}  // namespace tessaly
