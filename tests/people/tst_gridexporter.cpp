/*
 * Runs ExportGrid from the save dialog through to the file on disk and the message shown
 * afterwards. A test queues the dialog's answer with Dialogs::setNextFileName, calls ExportGrid
 * with an ExportTable, and then checks the bytes written, the files in the folder and the dialogs
 * recorded. The filter index, counted from 1, links the parts: it picks the entry in the dialog,
 * the extension and the format. The failure and cancel tests put an old export in place first and
 * expect its bytes to survive.
 */
#include "TestSupport.h"

#include "core/AppSettings.h"
#include "data/DbError.h"
#include "io/SpreadsheetReader.h"
#include "people/GridExporter.h"

#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace tessaly;

namespace {

// Labels and patterns alternate between the bars, and the filter index counts the pairs from 1: 1
// is xls, 2 txt, 3 csv, 4 htm, 5 doc and 6 xlsx. The data tables below use these numbers, so a new
// entry in the middle would shift them.
const QString kFilter = QStringLiteral(
    "电子表格*.xls|*.xls|文本文件*.txt|*.txt|富 文 本*.csv|*.csv|网页文件*.htm|*.htm|"
    "Word文件*.doc|*.doc|Excel工作簿*.xlsx|*.xlsx");

// Makes a table whose cells are worked out from row and column when asked for, so 20000 rows take
// no storage. It sets no masks.
ExportTable residents(int rows) {
    ExportTable t;
    t.headers = QStringList{"姓名", "身份证号", "联系电话"};
    t.rowCount = rows;
    t.cell = [](int row, int col) {
        switch (col) {
            case 0:
                return QStringLiteral("居民%1").arg(row);
            case 1:
                // Padding to five digits keeps the number at 18 characters: row 7 gives
                // 110105194912300007. The remainder stops larger rows from widening it.
                return QStringLiteral("1101051949123%1").arg(row % 100000, 5, 10, QChar(u'0'));
            default:
                return QStringLiteral("0106234%1").arg(row % 10000, 4, 10, QChar(u'0'));
        }
    };
    return t;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every cell of an exported file as the readers see it, one per line; the Word file as its bytes.
QString exportedText(const QString& path) {
    if (path.endsWith(QLatin1String(".doc"))) {
        // Latin-1 turns each byte into one character, so plain digits and asterisks can still be
        // searched for in the Word file. The test is case-sensitive: a name ending in .DOC would
        // go to the reader instead.
        return QString::fromLatin1(readAll(path));
    }
    QStringList cells;
    auto reader = SpreadsheetReader::open(path);
    reader->readRows(0, [&cells](const SheetRow& row) {
        cells << row.cells;
        return true;
    });
    return cells.join(u'\n');
}

}  // namespace

// Dialogs keeps its records and queued answers outside the test object, so init has to clear them.
// QTest calls init before each data row, not once per function, so rows do not see each other's
// files or messages.
class TestGridExport : public QObject {
    Q_OBJECT

private:
    // Replaced in init: the new folder object is constructed while the previous one still exists,
    // and the assignment then destroys the old one.
    std::unique_ptr<test::TempAppFolder> m_app;

    // AppPath has to end in a separator, since none is added here. Paths given to m_app->writeFile
    // are relative to the same folder.
    QString exportFolder() const { return AppPath + QStringLiteral("导出"); }
    QStringList exportedFiles() const {
        // entryList leaves out hidden files unless asked, and a temporary file left behind by an
        // export could then go unnoticed. A missing folder gives an empty list.
        return QDir(exportFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private Q_SLOTS:
    void init() {
        Dialogs::reset();
        m_app = std::make_unique<test::TempAppFolder>();
    }

    // A name is kept when its last letters are those of the entry's extension, in either case and
    // even without a dot; otherwise a dot and the extension are added. Under entry 4 名单.html ends
    // in "tml", not "htm", and becomes 名单.html.htm, while 名单xls under entry 1 stays as it is.
    void extensionFixUp_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no extension, xls entry") << "名单" << 1 << "名单.xls";
        QTest::newRow("capital extension") << "名单.XLS" << 1 << "名单.XLS";
        QTest::newRow("xls name under txt entry") << "名单.xls" << 2 << "名单.xls.txt";
        QTest::newRow("letters without dot") << "名单xls" << 1 << "名单xls";
        QTest::newRow("html under htm entry") << "名单.html" << 4 << "名单.html.htm";
        QTest::newRow("doc entry") << "名单.Doc" << 5 << "名单.Doc";
        QTest::newRow("xlsx kept") << "名单.XLSX" << 6 << "名单.XLSX";
        QTest::newRow("xls under xlsx entry") << "名单.xls" << 6 << "名单.xls.xlsx";
        QTest::newRow("xlsx under xls entry") << "名单.xlsx" << 1 << "名单.xlsx.xls";
    }

    void extensionFixUp() {
        QFETCH(QString, typed);
        QFETCH(int, filterIndex);
        QFETCH(QString, expected);
        QCOMPARE(GridExporter::fixExtension(typed, GridExporter::extensionFor(filterIndex)),
                 expected);
    }

    // The chosen entry decides the format, whatever the name ends in; the clerk hears of success.
    void exportsInChosenFormat_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("textNote");
        // Expected at the start of txt, csv and htm. The literals are joined to it as bytes, so
        // the comparison needs the compiler to store narrow strings as UTF-8.
        const QByteArray bom = "\xEF\xBB\xBF";
        QTest::newRow("xls") << 1 << "名单"
                             << "名单.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
                             << false;
        QTest::newRow("txt after .xls") << 2 << "名单.xls"
                                        << "名单.xls.txt" << bom + "姓名\t身份证号\t联系电话\r\n"
                                        << true;
        QTest::newRow("csv") << 3 << "名单"
                             << "名单.csv" << bom + "姓名,身份证号,联系电话\r\n"
                             << true;
        QTest::newRow("htm after .html") << 4 << "名单.html"
                                         << "名单.html.htm" << bom + "<!DOCTYPE html>" << false;
        QTest::newRow("doc") << 5 << "名单.DOC"
                             << "名单.DOC" << QByteArray("{\\rtf1") << false;
        QTest::newRow("xlsx") << 6 << "名单"
                              << "名单.xlsx" << QByteArray("PK\x03\x04") << false;
    }

    void exportsInChosenFormat() {
        QFETCH(int, filterIndex);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        QFETCH(bool, textNote);

        Dialogs::setNextFileName(exportFolder() + '/' + typed, filterIndex);
        ExportGrid(nullptr, residents(5), QString());

        // Comparing the whole listing proves two things: the name was fixed as expected, and
        // nothing else was left beside it. 名单.xls typed under entry 2 must leave 名单.xls.txt alone
        // in the folder.
        QCOMPARE(exportedFiles(), QStringList{written});
        QVERIFY(readAll(exportFolder() + '/' + written).startsWith(start));
        // Text files lose identity numbers' digits in a spreadsheet program: said once, there.
        const QStringList info = Dialogs::texts(Dialogs::Kind::Info);
        QCOMPARE(info.size(), 1);
        QVERIFY(info[0].startsWith(QStringLiteral("导出数据成功")));
        QCOMPARE(info[0].contains(QStringLiteral("身份证号")), textNote);
        QCOMPARE(info[0].contains(QStringLiteral("xls或xlsx")), textNote);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
        // The save dialog is recorded before the message, so it is the first record. Its text is
        // the folder it was opened in and its caption is the filter list.
        const Dialogs::Record dialog = Dialogs::records().first();
        QCOMPARE(dialog.kind, Dialogs::Kind::SaveFile);
        QCOMPARE(dialog.text, exportFolder());
        QCOMPARE(dialog.caption, kFilter);
    }

    // With the setting on, every format hides the middle of identity numbers and phones and
    // the clerk is told so; other columns and the header stay as they are.
    void maskingInEveryFormat_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<bool>("mask");
        const char* names[] = {"xls", "txt", "csv", "htm", "doc", "xlsx"};
        // The names follow the order of the filter entries, so position i stands for filter index
        // i + 1: "csv" at 2 is entry 3.
        for (int i = 0; i < 6; ++i) {
            QTest::addRow("%s, masked", names[i]) << i + 1 << true;
            QTest::addRow("%s, as stored", names[i]) << i + 1 << false;
        }
    }

    void maskingInEveryFormat() {
        QFETCH(int, filterIndex);
        QFETCH(bool, mask);
        // Set for both values, so that a row does not depend on what the row before it left in the
        // settings.
        AppSettings::setMaskOutput(mask);
        ExportTable table;
        table.headers = QStringList{"姓名", "身份证号", "联系电话"};
        // One kind for each column, by position. Masking has to follow this list and not the look
        // of the value, which the phone number in the second row's name column puts to the test.
        table.masks = {Masking::Kind::None, Masking::Kind::IdentityNumber, Masking::Kind::Phone};
        table.rowCount = 2;
        table.cell = [](int row, int col) {
            const QStringList values[] = {{"张三", "370102199003071234", "13812345678"},
                                          {"13812345678", "11010519491231002X", "0531-88776655"}};
            return values[row][col];
        };
        // extensionFor gives the letters without a dot. With the matching extension already in
        // place, the name is written unchanged and can be read back from the same path.
        const QString file =
            exportFolder() + QStringLiteral("/名单.") + GridExporter::extensionFor(filterIndex);
        Dialogs::setNextFileName(file, filterIndex);
        ExportGrid(nullptr, table, QString());

        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
        const QString text = exportedText(file);
        // A name column holding digits is no phone column.
        QVERIFY(text.contains(QStringLiteral("13812345678")));
        // 13812345678 is not listed although it is a stored phone number: the name column shows it
        // whether masking is on or off, so its presence says nothing about the phone column.
        const QStringList stored{"370102199003071234", "11010519491231002X", "88776655"};
        // An identity number keeps its first six and last four characters with eight asterisks
        // between them. A mobile number keeps three and four, so 13812345678 becomes 138****5678.
        // A landline keeps its area code and last four digits.
        const QStringList hidden{"370102********1234", "110105********002X", "138****5678",
                                 "0531-****6655"};
        for (const QString& value : stored) {
            // With masking on the stored value must be absent, and with it off present, so one
            // comparison serves both kinds of row. The loop after this one checks the reverse for
            // the masked forms.
            QVERIFY2(text.contains(value) != mask, qPrintable(value));
        }
        for (const QString& value : hidden) {
            QVERIFY2(text.contains(value) == mask, qPrintable(value));
        }
        // Entry 5 is the Word file, whose raw bytes begin with RTF control words and not with the
        // titles.
        if (filterIndex != 5) {
            QVERIFY(text.startsWith(QStringLiteral("姓名\n身份证号\n联系电话\n")));
        }
        const QStringList info = Dialogs::texts(Dialogs::Kind::Info);
        QCOMPARE(info.size(), 1);
        QVERIFY(info[0].startsWith(QStringLiteral("导出数据成功")));
        QCOMPARE(info[0].contains(QStringLiteral("身份证号和电话已隐藏中间位")), mask);
        // The dialogs are the same with the setting on: the save dialog, then the message.
        QCOMPARE(Dialogs::records().size(), 2);
        QCOMPARE(Dialogs::records().first().kind, Dialogs::Kind::SaveFile);
    }

    // No file name is queued, which makes the save dialog count as cancelled. The folder is made
    // before the dialog opens, so it exists afterwards although nothing was exported.
    void cancelledDialogWritesNothing() {
        QVERIFY(!QFileInfo::exists(exportFolder()));
        ExportGrid(nullptr, residents(5), QStringLiteral("名单"));
        QVERIFY(QFileInfo(exportFolder()).isDir());
        QCOMPARE(exportedFiles(), QStringList());
        QCOMPARE(Dialogs::records().size(), 1);
        QCOMPARE(Dialogs::records().first().kind, Dialogs::Kind::SaveFile);
    }

    void replacesExistingFileWithoutAsking() {
        QDir().mkpath(exportFolder());
        const QString file = exportFolder() + QStringLiteral("/名单.csv");
        m_app->writeFile(QStringLiteral("导出/名单.csv"), "旧内容");
        Dialogs::setNextFileName(file, 3);
        ExportGrid(nullptr, residents(5), QString());
        QVERIFY(readAll(file).startsWith("\xEF\xBB\xBF姓名,"));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Confirm), QStringList());
        // The expected text comes from successMessage itself, so this checks which message is
        // shown; its wording is checked in exportsInChosenFormat.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{GridExporter::successMessage(3)});
    }

    // A failed export shows its reason in the error box, never the success message, and the
    // file from before stays.
    void failureShowsErrorAndKeepsOldFile_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("sourceFails");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("data source fails") << "导出/名单.xls" << true << "读取数据失败";
        QTest::newRow("folder missing") << "导出/不存在/名单.xls" << false << "无法创建导出文件";
    }

    void failureShowsErrorAndKeepsOldFile() {
        QFETCH(QString, relative);
        QFETCH(bool, sourceFails);
        QFETCH(QString, expectedText);
        const QString file = AppPath + relative;
        // Only the first case has an old file. Writing one in the second would need the very
        // folder whose absence is being tested.
        if (sourceFails) {
            m_app->writeFile(relative, "旧内容");
        }
        ExportTable table = residents(50);
        if (sourceFails) {
            table.cell = [](int row, int) -> QString {
                // Rows 0 to 39 can be read before the failure, so the old file has to survive an
                // export that is already under way, not just one refused at the start.
                if (row == 40) {
                    throw DbError(QStringLiteral("读取数据失败"));
                }
                return QStringLiteral("值");
            };
        }
        Dialogs::setNextFileName(file, 1);
        ExportGrid(nullptr, table, QString());

        const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(expectedText), qPrintable(errors.first()));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList());
        // In the missing-folder case readAll gives an empty array and the listing below counts 0,
        // so the export must not have created the folder's file after all.
        QCOMPARE(readAll(file), sourceFails ? QByteArray("旧内容") : QByteArray());
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files).size(),
                 sourceFails ? 1 : 0);
    }

    // On a full disk every format reports the failure, never success, and the export from
    // before keeps its bytes: a small export that fits Qt's write buffer, and a larger one that
    // fails part-way through the room left.
    void fullDiskKeepsOldExport_data() {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("roomLeft");
        const QStringList names{"名单.xls", "名单.txt", "名单.csv",
                                "名单.htm", "名单.doc", "名单.xlsx"};
        for (int i = 0; i < names.size(); ++i) {
            // The cast is needed because QTest requires each value to have exactly its column's
            // type, and a plain 0 is an int.
            QTest::addRow("%s, 5 rows, no room", qPrintable(names[i]))
                << i + 1 << names[i] << 5 << qint64(0);
            QTest::addRow("%s, 1500 rows, 8 KB free", qPrintable(names[i]))
                << i + 1 << names[i] << 1500 << qint64(8192);
        }
    }

    void fullDiskKeepsOldExport() {
        QFETCH(int, filterIndex);
        QFETCH(QString, name);
        QFETCH(int, rows);
        QFETCH(qint64, roomLeft);
        TESSALY_SMALL_DISK(disk, 64);
        const QString file = disk.path() + name;
        const QByteArray before = "上次导出的名单";
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
        old.close();
        // The old export has to be written and closed before the disk is filled: QFile buffers
        // what it writes, and those bytes might not fit any more.
        disk.fill(roomLeft);

        Dialogs::setNextFileName(file, filterIndex);
        ExportGrid(nullptr, residents(rows), QString());

        const QStringList errors = Dialogs::texts(Dialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains("磁盘空间不足") && errors.first().contains(file),
                 qPrintable(errors.first()));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList());
        QCOMPARE(readAll(file), before);
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{name});
    }

    // Large grids show a modal progress dialog and keep handling events while they are written.
    void progressDialogForLargeGrids_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("dialogShown");
        // The limit itself still counts as small: exactly kProgressDialogRows rows show no dialog,
        // and one row more does.
        QTest::newRow("at the threshold") << GridExporter::kProgressDialogRows << false;
        QTest::newRow("above it") << GridExporter::kProgressDialogRows + 1 << true;
        QTest::newRow("large") << 20000 << true;
    }

    void progressDialogForLargeGrids() {
        QFETCH(int, rows);
        QFETCH(bool, dialogShown);
        QString label;
        bool modal = false;
        bool finished = false;
        // Queued before the export, this runs when events are next handled. For a large grid that
        // is inside ExportGrid, while its dialog is up. It fires only once, so the dialog must
        // already be visible by then.
        QTimer::singleShot(0, [&] {
            if (QProgressDialog* d = test::visibleProgressDialog(); d && !finished) {
                label = d->labelText();
                modal = d->isModal();
            }
        });
        Dialogs::setNextFileName(exportFolder() + QStringLiteral("/名单.xls"), 1);
        ExportGrid(nullptr, residents(rows), QString());
        finished = true;
        // A small export may end without handling events. The timer then fires here, while the
        // locals it captured by reference still exist, and finished makes it ignore any dialog it
        // finds.
        QCoreApplication::processEvents();

        QCOMPARE(!label.isEmpty(), dialogShown);
        if (dialogShown) {
            QCOMPARE(label, QStringLiteral("正在导出数据……"));
            QVERIFY(modal);
        }
        QCOMPARE(test::visibleProgressDialog(), nullptr);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{"导出数据成功"});
    }

    // The clerk presses 取消 in the progress dialog: nothing is written or shown.
    void cancelInProgressDialog() {
        m_app->writeFile(QStringLiteral("导出/名单.xlsx"), "旧内容");
        bool clicked = false;
        // ExportGrid does not return until the export ends, so the click has to come from a timer
        // that fires while it handles events.
        QTimer::singleShot(0, [&] {
            QProgressDialog* d = test::visibleProgressDialog();
            if (!d) {
                return;
            }
            for (QPushButton* button : d->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("取消")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    clicked = true;
                }
            }
        });
        Dialogs::setNextFileName(exportFolder() + QStringLiteral("/名单.xlsx"), 6);
        ExportGrid(nullptr, residents(20000), QString());

        // Tells a dialog or button that never appeared from a click that was made but did not stop
        // the export.
        QVERIFY(clicked);
        QCOMPARE(readAll(exportFolder() + QStringLiteral("/名单.xlsx")), QByteArray("旧内容"));
        // The listing includes hidden files, so a partly written export left beside the old one
        // would fail here.
        QCOMPARE(exportedFiles(), QStringList{"名单.xlsx"});
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList());
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList());
    }
};

TESSALY_TEST_MAIN(TestGridExport)
#include "tst_gridexporter.moc"
