#pragma once

#include <QString>

namespace tessaly {

// Puts a finished file in the place of another in one step: its bytes reach the disk first,
// then the rename, then the folder's entry. Whoever opens the target, also after a power cut
// or a kill, finds the old file or the new one, never neither. `what` names the target for the
// clerk ("备份文件"); a failure throws AppError with it and leaves both files as they were.
void renameOver(const QString& from, const QString& to, const QString& what);

}  // namespace tessaly
