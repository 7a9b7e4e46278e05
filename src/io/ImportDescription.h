#pragma once

#include <QDate>
#include <QList>
#include <QStringList>

namespace tessaly {

// What to import from a spreadsheet: built by the import dialog, carried out by ImportJob.
struct ImportDescription {
    int sheet = 0;
    // Rows up to this sheet row number (the header and any title above it) are not data.
    qint64 headerRow = 0;
    // The header row's cells; a row repeating them is a repeated header, not a person.
    QStringList headers;
    // Columns of main that the rows fill, and per field its source column (-1: left empty).
    QStringList fields;
    QList<int> sourceColumns;
    // The day identity numbers are checked on (a birth date after it does not exist yet).
    QDate today = QDate::currentDate();
};

}  // namespace tessaly
