#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace tessaly {

// The one seam for every modal or outside interaction. The program shows real Qt dialogs;
// tests switch on the scripted mode, queue one-use answers and read the recorded messages.
class Dialogs {
public:
    enum class Kind {
        Info,
        Confirm,
        Plain,
        Error,
        SaveFile,
        OpenFile,
        OpenFolder,
        OpenExternal,
        Modal,
        Print
    };
    struct Record {
        Kind kind;
        QString text;
        QString caption;
    };

    // The information box: caption "Orvelo软件", information icon, OK. At most 254 GB18030 bytes.
    static void info(const QString& text);
    // OK/Cancel without icon; true only for OK (Escape and the close box count as Cancel).
    static bool confirm(const QString& text, const QString& caption);
    // The plain message: text, OK, the application title as caption, no icon.
    static void plain(const QString& text);
    // The application's standard error box.
    static void error(const QString& text);
    // Save dialog; returns the chosen file or an empty text when cancelled.
    // filter uses "|" pairs (caption|pattern|caption|pattern...); *filterIndex is 1-based.
    static QString saveFileName(QWidget* parent, const QString& folder, const QString& proposed,
                                const QString& filter, int* filterIndex);
    static QString openFileName(QWidget* parent, const QString& folder, const QString& filter);
    // Picks an existing folder; empty when cancelled. Scripted answers come from setNextFileName.
    static QString folderName(QWidget* parent, const QString& caption, const QString& folder);
    // Asks the shell to open a file or an address; the result is not examined.
    static void openExternal(const QString& pathOrUrl);
    // Runs a dialog modally and returns its result code.
    static int exec(QDialog* dialog);
    // The print preview of a document that paint draws on the printer it is given (A4
    // landscape), from which the clerk prints it or saves it as PDF. Scripted: printed as PDF to
    // the file of setNextFileName, or cancelled when none is queued. paint returning false
    // (the clerk stopped it) closes the preview. Whether it was printed.
    static bool print(QWidget* parent, const QString& title,
                      const std::function<bool(QPrinter&)>& paint);
    static QDateTime now();

    // --- scripted mode for tests ---
    static void setScripted(bool on);
    static bool isScripted();
    static void reset();  // drops queued answers and records
    static void setNextAnswer(bool ok);
    static void setNextFileName(const QString& fileName, int filterIndex = 1);
    // Called with the dialog while it is shown; it types and clicks like a clerk.
    static void setNextModal(std::function<void(QDialog*)> script);
    static void setNow(const QDateTime& now);
    // Each scripted box then runs a nested event loop over what is pending, as a real box does.
    static void setBoxesRunEventLoop(bool on);
    // How many of those loops are running now.
    static int boxLoopsRunning();
    static const QList<Record>& records();
    static QStringList texts(Kind kind);

private:
    static void record(Kind kind, const QString& text, const QString& caption = {});
};

}  // namespace tessaly
