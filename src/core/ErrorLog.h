#pragma once

#include <QString>

namespace tessaly {

// The technical detail of a failure that the clerk sees in plain words: appended, dated, to
// AppPath + "temp/tessaly.log" (owner-only). Callers leave passwords out of what they write.
class ErrorLog {
public:
    static QString path();
    // A failure to write the log is ignored: the clerk has already been told what failed.
    static void append(const QString& text);
};

}  // namespace tessaly
