#include "io/SpreadsheetNumber.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace tessaly {

namespace {

// Excel keeps 15 significant digits; from 10^15 on the last integer digits are guesses.
constexpr double kExactLimit = 1e15;
// 9999-12-31, the last day a spreadsheet can show.
constexpr double kLastSerial = 2958465.0;

}  // namespace

QString SpreadsheetNumber::text(double value, bool* lost) {
    if (lost) {
        *lost = false;
    }
    if (!std::isfinite(value)) {
        return value != value ? QStringLiteral("#NUM!") : QStringLiteral("#DIV/0!");
    }
    if (std::fabs(value) >= kExactLimit) {
        if (lost) {
            *lost = true;
        }
        return QString::number(value, 'E', 14);
    }
    if (value == std::trunc(value)) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'g', 15);
}

QString SpreadsheetNumber::serialDate(double serial, bool date1904, Format format) {
    if (!std::isfinite(serial) || serial < 0 || serial > kLastSerial) {
        return {};
    }
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    const qint64 days = seconds / 86400;
    const int secondOfDay = int(seconds % 86400);
    const QString time = QTime(0, 0).addSecs(secondOfDay).toString(QStringLiteral("HH:mm:ss"));
    if (format == Format::Time) {
        return time;
    }
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days).toString(Qt::ISODate);
    } else if (days == 60) {
        // Lotus 1-2-3 counted 1900 as a leap year and Excel kept the day that never was.
        date = QStringLiteral("1900-02-29");
    } else if (days == 0) {
        return format == Format::DateTime ? time : QString();
    } else {
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days).toString(Qt::ISODate);
    }
    if (format == Format::DateTime && secondOfDay != 0) {
        return date + ' ' + time;
    }
    return date;
}

SpreadsheetNumber::Format SpreadsheetNumber::classify(const QString& formatCode) {
    bool date = false;
    bool hour = false;
    bool second = false;
    bool month = false;
    for (int i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (c == ';') {
            break;  // only the first section decides
        }
        if (c == '"') {
            const int end = formatCode.indexOf('"', i + 1);
            i = end < 0 ? formatCode.size() : end;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i;  // an escaped, spacing or fill character
            continue;
        }
        if (c == '[') {
            const int end = formatCode.indexOf(']', i + 1);
            const QString inner =
                formatCode.mid(i + 1, (end < 0 ? formatCode.size() : end) - i - 1).toLower();
            // [h], [mm], [ss] are elapsed times; colours, conditions and locales are not.
            if (!inner.isEmpty() &&
                (inner.count('h') == inner.size() || inner.count('m') == inner.size() ||
                 inner.count('s') == inner.size())) {
                hour = true;
            }
            i = end < 0 ? formatCode.size() : end;
            continue;
        }
        switch (c.toLower().unicode()) {
            case 'y':
            case 'd':
                date = true;
                break;
            case 'h':
                hour = true;
                break;
            case 's':
                second = true;
                break;
            case 'm':
                month = true;
                break;
            default:
                break;
        }
    }
    const bool time = hour || second;
    if (month && !time) {
        date = true;
    }
    if (date && time) {
        return Format::DateTime;
    }
    if (date) {
        return Format::Date;
    }
    return time ? Format::Time : Format::Number;
}

SpreadsheetNumber::Format SpreadsheetNumber::builtin(int id) {
    switch (id) {
        case 14:
        case 15:
        case 16:
        case 17:
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
        case 36:
        case 50:
        case 51:
        case 52:
        case 53:
        case 54:
        case 57:
        case 58:
            return Format::Date;
        case 22:
            return Format::DateTime;
        case 18:
        case 19:
        case 20:
        case 21:
        case 32:
        case 33:
        case 34:
        case 35:
        case 45:
        case 46:
        case 47:
        case 55:
        case 56:
            return Format::Time;
        default:
            return Format::Number;
    }
}

QString SpreadsheetNumber::dropMidnight(const QString& dateTime) {
    if (dateTime.size() == 19 && dateTime.endsWith(QLatin1String(" 00:00:00"))) {
        return dateTime.left(10);
    }
    return dateTime;
}

}  // namespace tessaly
