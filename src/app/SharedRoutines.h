#pragma once

#include "data/Connection.h"

#include <QString>

namespace tessaly {

class Dataset;

// The information box (caption "Orvelo软件"); at most 254 GB18030 bytes are shown.
void ShowInfo(const QString& text);
// OK/Cancel; true exactly when the user chose OK.
bool AskConfirm(const QString& text, const QString& caption);
// The plain message under the application title.
void PlainMessage(const QString& text);
// Close, set the statement, open. A failure is not passed on: with report on the plain
// message "打开数据表失败" is shown; the result says whether the dataset opened.
bool OpenDataSet(Dataset& dataset, const QString& statement, bool report,
                 const Params& params = {});
// The last width digits of value + 10^width: 7 → "07", 123 → "23".
QString ZeroPad(int value, int width);
// Blanks and control characters (up to U+0020) removed at both ends; ideographic spaces stay.
QString TrimBlanks(const QString& text);
// What follows the first separator, at most 500 GB18030 bytes; the whole text without one.
QString TextAfter(const QString& text, QChar separator);

}  // namespace tessaly
