#pragma once

#include "core/Masking.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tessaly {

// What an export writes, independent of any widget: the column titles and a way to read each
// cell as text. Rows are 0-based and do not include the header.
struct ExportTable {
    QStringList headers;
    int rowCount = 0;
    std::function<QString(int row, int col)> cell;
    // What each column would hide of its values where the clerk asks for it; columns past the
    // end hide nothing.
    QList<Masking::Kind> masks;

    int columnCount() const { return int(headers.size()); }
    // The same table with the middle of identity numbers and phones hidden.
    ExportTable masked() const {
        ExportTable out = *this;
        out.cell = [cell = cell, masks = masks](int row, int col) {
            const QString text = cell ? cell(row, col) : QString();
            return Masking::apply(masks.value(col, Masking::Kind::None), text);
        };
        return out;
    }
};

// What a writer reports while it writes, and where it runs its last stage.
struct ExportProgress {
    using Stage = std::function<void()>;
    ExportProgress() = default;
    ExportProgress(std::function<bool(int)> rows,
                   std::function<void(const Stage&)> runLastStage = {})
        : rowsDone(std::move(rows)), lastStage(std::move(runLastStage)) {}

    // Told the number of rows written so far; returning false cancels the export.
    std::function<bool(int rowsDone)> rowsDone;
    // Runs the stage after the last row, which assembles and saves the file: it cannot stop
    // halfway, may take seconds on a large table and touches nothing but the writer's own
    // data. Without it the writer runs the stage itself.
    std::function<void(const Stage& stage)> lastStage;
};

}  // namespace tessaly
