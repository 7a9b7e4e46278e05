#pragma once

#include <QString>

namespace tessaly {

// How the spreadsheet programs' numbers become the texts of the register.
class SpreadsheetNumber {
public:
    enum class Format { Number, Date, DateTime, Time };

    // Integers without ".0", other values with the 15 significant digits a spreadsheet keeps.
    // A number of 16 or more integer digits cannot have kept them all: *lost is set and the
    // text shows the value in scientific form, so that nobody mistakes it for the real one.
    static QString text(double value, bool* lost);
    // A serial day number (days since 1899-12-30, or since 1904-01-01) as yyyy-MM-dd, with the
    // time where the format shows one and it is not midnight. Empty when out of range.
    static QString serialDate(double serial, bool date1904, Format format);
    // What a number format code shows: a date, a time, both, or a plain number.
    static Format classify(const QString& formatCode);
    // The same for the built-in format numbers of Excel (including the Chinese date formats).
    static Format builtin(int numFmtId);
    // "yyyy-MM-dd 00:00:00" becomes "yyyy-MM-dd"; other texts pass unchanged.
    static QString dropMidnight(const QString& dateTime);
};

}  // namespace tessaly
