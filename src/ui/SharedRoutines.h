#pragma once

#include "data/Connection.h"

#include <QString>
#include <functional>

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
// Runs fn; an exception is shown in the standard error box. Returns false when one was caught.
bool reportErrors(const std::function<void()>& fn);
// Runs fn and discards any exception silently (for the handlers that must stay quiet).
void ignoreErrors(const std::function<void()>& fn);

}  // namespace tessaly
