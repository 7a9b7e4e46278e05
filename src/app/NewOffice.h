#pragma once

#include <QString>

namespace tessaly {

// The data of a new office in the application folder AppPath: inittree.ini with the four place
// names, the encrypted database with empty tables under the office's own password, the marker
// bitmap, a blank community map and the working folders. Widget-free; the welcome window asks
// for the values.
class NewOffice {
public:
    struct Places {
        QString city;       // c1
        QString district;   // c2
        QString town;       // c3
        QString community;  // c4
    };

    // All or nothing: on failure (AppError, DbError) neither vemra.udl nor inittree.ini is
    // left behind, so the next start offers the welcome window again.
    static void create(const Places& places, const QString& password);
};

}  // namespace tessaly
