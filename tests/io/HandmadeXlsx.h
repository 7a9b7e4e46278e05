/*
 * Builds minimal .xlsx packages from literal XML and stores them through minizip, so a test
 * controls the bytes of each part. A caller takes the parts of a one-sheet workbook, or the same
 * parts without the sheet and appends its own, and hands the list to the writer, which stores the
 * entries in list order. The parts agree through fixed names: rId1 leads to worksheets/sheet1.xml,
 * so a sheet added by hand needs the name xl/worksheets/sheet1.xml. Fragments are inserted as they
 * are, without escaping or checking.
 */
#pragma once

#include <minizip/zip.h>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Small .xlsx workbooks written part by part, for the cases a spreadsheet program never writes
// the same way twice: inline strings, phonetic runs, missing cell references, huge sheets.
class HandmadeXlsx {
public:
    using Chunks = std::function<QByteArray()>;  // returns an empty chunk at the end
    struct Part {
        QString name;
        QByteArray content;
        // Called once per chunk and never restarted, so a generator has to keep its own position.
        Chunks chunks;  // used instead of content when set
    };

    static QByteArray worksheet(const QByteArray& sheetData, const QByteArray& after = {}) {
        return QByteArray(kXmlHead) +
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<sheetData>" +
               sheetData + "</sheetData>" + after + "</worksheet>";
    }

    // A workbook of one sheet "Sheet1" whose <sheetData> holds sheetData.
    static QList<Part> parts(const QByteArray& sheetData, const QByteArray& sharedStrings = {},
                             const QByteArray& numFmtsAndXfs = {},
                             const QByteArray& workbookPr = {}) {
        // The sheet's name must match the target of rId1 in workbook.xml.rels.
        QList<Part> out = frame(sharedStrings, numFmtsAndXfs, workbookPr);
        out.append({QStringLiteral("xl/worksheets/sheet1.xml"), worksheet(sheetData), {}});
        return out;
    }

    // The parts of a workbook without its sheet, which the caller adds.
    static QList<Part> frame(const QByteArray& sharedStrings = {},
                             const QByteArray& numFmtsAndXfs = {},
                             const QByteArray& workbookPr = {}) {
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        const QByteArray rel =
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        QList<Part> out;
        out.append(
            {QStringLiteral("[Content_Types].xml"),
             QByteArray(kXmlHead) +
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>",
             {}});
        out.append({QStringLiteral("_rels/.rels"),
                    QByteArray(kXmlHead) +
                        "<Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" +
                        rel +
                        "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                        "</Relationships>",
                    {}});
        out.append(
            {QStringLiteral("xl/workbook.xml"),
             QByteArray(kXmlHead) + "<workbook " + ns + " xmlns:r=\"" + rel + "\">" + workbookPr +
                 "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
             {}});
        // Stays without its closing tag until it is known whether shared strings join.
        QByteArray rels =
            QByteArray(kXmlHead) +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" +
            rel +
            "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" +
            rel + "/styles\" Target=\"styles.xml\"/>";
        // The relationship and its part come together or not at all. This target starts with a
        // slash and so counts from the package root; the other two are relative to xl/.
        if (!sharedStrings.isEmpty()) {
            rels += "<Relationship Id=\"rId3\" Type=\"" + rel +
                    "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
            out.append({QStringLiteral("xl/sharedStrings.xml"),
                        QByteArray(kXmlHead) + "<sst " + ns + ">" + sharedStrings + "</sst>",
                        {}});
        }
        out.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>", {}});
        // numFmtsAndXfs replaces the default as a whole, so it must bring its own cellXfs if cells
        // refer to styles.
        out.append(
            {QStringLiteral("xl/styles.xml"),
             QByteArray(kXmlHead) + "<styleSheet " + ns + ">" +
                 (numFmtsAndXfs.isEmpty() ? QByteArray("<cellXfs><xf numFmtId=\"0\"/></cellXfs>")
                                          : numFmtsAndXfs) +
                 "</styleSheet>",
             {}});
        return out;
    }

    // ok keeps the first failure: later entries are no longer written, but the loop runs on to the
    // close.
    static bool write(const QString& path, const QList<Part>& parts) {
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), 0);
        if (!zip) {
            return false;
        }
        bool ok = true;
        for (const Part& p : parts) {
            zip_fileinfo info{};
            // Level 1 favours speed for huge sheets, and the last argument turns on zip64, so an
            // entry may pass 4 GB.
            ok = ok && zipOpenNewFileInZip64(zip, p.name.toUtf8().constData(), &info, nullptr, 0,
                                             nullptr, 0, nullptr, Z_DEFLATED, 1, 1) == ZIP_OK;
            if (p.chunks) {
                for (QByteArray c = p.chunks(); ok && !c.isEmpty(); c = p.chunks()) {
                    ok = zipWriteInFileInZip(zip, c.constData(), unsigned(c.size())) == ZIP_OK;
                }
            } else if (ok) {
                ok = zipWriteInFileInZip(zip, p.content.constData(), unsigned(p.content.size())) ==
                     ZIP_OK;
            }
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
        }
        // zipClose stands on the left so that it runs after a failure too; behind ok the short
        // circuit would leave the handle open.
        return zipClose(zip, nullptr) == ZIP_OK && ok;
    }

private:
    // A plain pointer, so each use wraps it in QByteArray first: + cannot join two char pointers.
    static constexpr const char* kXmlHead =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
};
