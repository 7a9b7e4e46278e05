/*
 * Shows message boxes, file pickers, modal dialogs and print previews, or, in scripted mode,
 * records the request and answers it from a queue. Both modes share the same entry points, and the
 * queues, records and flags live in one static Script. A test turns the mode on, queues its
 * answers before the code under test asks for them, and reads the records afterwards. An empty
 * queue generally stands for a cancelled dialog.
 */
#include "ui/Dialogs.h"

#include "core/AppState.h"
#include "core/Errors.h"
#include "core/PrivateFiles.h"
#include "core/TextCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QQueue>
#include <QTimer>
#include <QUrl>

namespace tessaly {

namespace {

struct Script {
    bool scripted = false;
    QQueue<bool> answers;
    // One queue serves the save, open, folder and print calls, so names must be queued in the
    // order those calls will happen.
    QQueue<QPair<QString, int>> fileNames;
    QQueue<std::function<void(QDialog*)>> modals;
    QDateTime now;
    bool boxesRunEventLoop = false;
    int boxLoops = 0;
    QList<Dialogs::Record> records;
};

// The state is created on first use and shared by the whole process. No lock guards it, so calls
// belong on the GUI thread like the widgets themselves.
Script& script() {
    static Script s;
    return s;
}

QWidget* activeParent() {
    // This is null when no window of the program is active; the box then opens without a parent.
    return QApplication::activeWindow();
}

// The clerk reads Chinese button captions whatever the system's language.
void localizeButtons(QMessageBox& box) {
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setText(QStringLiteral("确定"));
    }
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) {
        cancel->setText(QStringLiteral("取消"));
    }
}

// "caption|pattern|caption|pattern" into Qt's "caption (pattern);;..." entries.
QStringList qtFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    // Parts are taken in pairs: "Excel|*.xls|All|*.*" gives "Excel (*.xls)" and "All (*.*)". A
    // trailing caption without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        out << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    }
    return out;
}

// A printout saved as a file holds the register like an export: readable by its owner only.
void keepPrivate(const QPrinter& printer) {
    // Output sent to a real printer leaves no named file to restrict.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        privatefiles::restrict(printer.outputFileName());
    }
}

}  // namespace

void Dialogs::record(Kind kind, const QString& text, const QString& caption) {
    // The record is added before the loop runs, so code triggered by pending events already finds
    // it.
    script().records.append({kind, text, caption});
    if (script().boxesRunEventLoop && kind != Kind::Modal) {
        QEventLoop loop;
        // The quit call is queued behind the events already posted, so the loop handles those
        // first and then ends by itself.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        // A box raised from inside the loop nests another one, so the count can reach 2 or more
        // before it falls back.
        ++script().boxLoops;
        loop.exec();
        --script().boxLoops;
    }
}

void Dialogs::info(const QString& text) {
    // The text is cut before the modes part, so a test sees exactly what the box would show.
    const QString shown = textcodec::cutToGbBytes(text, 254);
    if (isScripted()) {
        record(Kind::Info, shown, QStringLiteral("Orvelo软件"));
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Orvelo软件"), shown, QMessageBox::Ok,
                    activeParent());
    localizeButtons(box);
    box.exec();
}

bool Dialogs::confirm(const QString& text, const QString& caption) {
    if (isScripted()) {
        record(Kind::Confirm, text, caption);
        // Without a queued answer the question counts as cancelled.
        return script().answers.isEmpty() ? false : script().answers.dequeue();
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    activeParent());
    localizeButtons(box);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

// Unlike info, this passes the text on at full length.
void Dialogs::plain(const QString& text) {
    if (isScripted()) {
        record(Kind::Plain, text, QString::fromLatin1(kAppTitle));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok,
                    activeParent());
    localizeButtons(box);
    box.exec();
}

void Dialogs::error(const QString& text) {
    if (isScripted()) {
        record(Kind::Error, text, QString::fromLatin1(kAppTitle));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok,
                    activeParent());
    localizeButtons(box);
    box.exec();
}

QString Dialogs::saveFileName(QWidget* parent, const QString& folder, const QString& proposed,
                              const QString& filter, int* filterIndex) {
    if (isScripted()) {
        record(Kind::SaveFile, folder, filter);
        // A cancelled choice returns before *filterIndex is touched, in either mode, so the
        // caller's value stays.
        if (script().fileNames.isEmpty()) {
            return {};
        }
        const auto next = script().fileNames.dequeue();
        if (filterIndex) {
            *filterIndex = next.second;
        }
        return next.first;
    }
    const QStringList filters = qtFilters(filter);
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // The dialog does not ask before choosing an existing file, so a caller that wants that
    // question must put it itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!proposed.isEmpty()) {
        dialog.selectFile(proposed);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // The position is counted from 1, so the second filter gives 2. A filter not found in the list
    // gives -1 + 1 = 0.
    if (filterIndex) {
        *filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    }
    return dialog.selectedFiles().constFirst();
}

QString Dialogs::openFileName(QWidget* parent, const QString& folder, const QString& filter) {
    if (isScripted()) {
        record(Kind::OpenFile, folder, filter);
        // The filter index queued with the name is ignored here.
        return script().fileNames.isEmpty() ? QString() : script().fileNames.dequeue().first;
    }
    return QFileDialog::getOpenFileName(parent, QString(), folder, qtFilters(filter).join(";;"));
}

QString Dialogs::folderName(QWidget* parent, const QString& caption, const QString& folder) {
    if (isScripted()) {
        record(Kind::OpenFolder, folder, caption);
        return script().fileNames.isEmpty() ? QString() : script().fileNames.dequeue().first;
    }
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

void Dialogs::openExternal(const QString& pathOrUrl) {
    if (isScripted()) {
        record(Kind::OpenExternal, pathOrUrl);
        return;
    }
    // Text containing "://" is taken as an address; anything else is treated as a local path,
    // which also turns a drive letter into a proper file URL.
    const QUrl url = pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl)
                                                               : QUrl::fromLocalFile(pathOrUrl);
    QDesktopServices::openUrl(url);
}

int Dialogs::exec(QDialog* dialog) {
    if (!isScripted()) {
        return dialog->exec();
    }
    record(Kind::Modal, dialog->windowTitle());
    // The dialog is shown without blocking, so the queued function can work on it directly within
    // this call.
    dialog->setModal(false);
    dialog->show();
    if (!script().modals.isEmpty()) {
        // The function leaves the queue before it runs, so a further dialog opened from inside it
        // takes the next one.
        auto run = script().modals.dequeue();
        run(dialog);
    }
    // A dialog still visible was neither accepted nor rejected. It is hidden so that it does not
    // linger, and reported as cancelled.
    if (dialog->isVisible()) {
        dialog->hide();
        return QDialog::Rejected;
    }
    return dialog->result();
}

bool Dialogs::print(QWidget* parent, const QString& title,
                    const std::function<bool(QPrinter&)>& paint) {
    // The page setup is done before the modes part, so a scripted PDF has the same layout as the
    // preview's starting one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    if (isScripted()) {
        record(Kind::Print, title);
        // With no file queued, the call ends before paint is ever run.
        if (script().fileNames.isEmpty()) {
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(script().fileNames.dequeue().first);
        if (!paint(printer)) {
            return false;
        }
        keepPrivate(printer);
        return true;
    }
    QPrintPreviewDialog preview(&printer, parent ? parent : activeParent());
    // Each completed paint overwrites the flag, so stopping an earlier one does not spoil a later
    // full paint.
    bool stopped = false;  // the last paint, which may have been the printing
    preview.setWindowTitle(title);
    preview.resize(1000, 720);
    // The preview asks again whenever the clerk changes the layout; an error is shown there and
    // never thrown through Qt's signal.
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview,
        [&paint, &preview, &stopped](QPrinter* target) {
            try {
                stopped = !paint(*target);
                if (stopped) {
                    // Left to the preview's own loop: it is still inside its update.
                    QTimer::singleShot(0, &preview, &QDialog::reject);
                }
            } catch (const std::exception& e) {
                // An AppError carries a message meant for the clerk and is shown as it is; other
                // exceptions get a prefix saying that printing failed.
                const auto* app = dynamic_cast<const AppError*>(&e);
                error(app ? app->message()
                          : QStringLiteral("打印失败：") + QString::fromLocal8Bit(e.what()));
            }
        });
    // Closing the preview without printing gives a result other than Accepted, and a stopped last
    // paint also counts as not printed.
    const bool printed = preview.exec() == QDialog::Accepted && !stopped;
    if (printed) {
        keepPrivate(printer);
    }
    return printed;
}

QDateTime Dialogs::now() {
    // The set time applies only in scripted mode; an invalid one, as after reset, falls back to
    // the real clock.
    if (isScripted() && script().now.isValid()) {
        return script().now;
    }
    return QDateTime::currentDateTime();
}

// Switching the mode leaves queues and records alone; reset is what clears them.
void Dialogs::setScripted(bool on) {
    script().scripted = on;
}

bool Dialogs::isScripted() {
    return script().scripted;
}

// The scripted flag survives, so a test need not switch it on again. The loop count is also left
// alone, because loops still running will each subtract one when they end.
void Dialogs::reset() {
    Script& s = script();
    s.answers.clear();
    s.fileNames.clear();
    s.modals.clear();
    s.now = QDateTime();
    s.boxesRunEventLoop = false;
    s.records.clear();
}

void Dialogs::setNextAnswer(bool ok) {
    script().answers.enqueue(ok);
}

void Dialogs::setNextFileName(const QString& fileName, int filterIndex) {
    script().fileNames.enqueue({fileName, filterIndex});
}

void Dialogs::setNextModal(std::function<void(QDialog*)> run) {
    // Functions are used in the order they were queued, one for each exec call.
    script().modals.enqueue(std::move(run));
}

void Dialogs::setNow(const QDateTime& now) {
    script().now = now;
}

void Dialogs::setBoxesRunEventLoop(bool on) {
    script().boxesRunEventLoop = on;
}

int Dialogs::boxLoopsRunning() {
    return script().boxLoops;
}

// The reference is to the live list: later calls add to it and reset empties it, so copy it to
// compare states.
const QList<Dialogs::Record>& Dialogs::records() {
    return script().records;
}

// Texts come in call order. Their meaning follows the kind: a folder for the file pickers, a
// window title for modal dialogs, the document title for print.
QStringList Dialogs::texts(Kind kind) {
    QStringList out;
    for (const Record& r : script().records) {
        if (r.kind == kind) {
            out << r.text;
        }
    }
    return out;
}

}  // namespace tessaly
