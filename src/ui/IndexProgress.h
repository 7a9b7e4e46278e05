#pragma once

#include "data/Schema.h"

#include <QElapsedTimer>
#include <memory>

class QProgressDialog;

namespace tessaly {

// The window shown while the first start after an upgrade builds the search index over the
// people already there: on a large register that takes a minute, which without it looks like
// a program that hangs. It appears with the build's first step and keeps painting between
// steps and during each long statement; there is nothing to cancel, the build is part of
// opening the database.
class IndexProgress {
public:
    IndexProgress();
    ~IndexProgress();
    IndexProgress(const IndexProgress&) = delete;
    IndexProgress& operator=(const IndexProgress&) = delete;

    // For the data module; valid while this object lives.
    Schema::Progress callback();

private:
    void step(int permille);

    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceEvents;
};

}  // namespace tessaly
