/*
 * Checks ConfigIni against real files: a test writes bytes to a temporary folder, reads or changes
 * them through ConfigIni, then compares the values or the raw bytes left on disk. The functions
 * ending in _data feed rows to the test of the same name, so one body covers the same text in
 * GB18030, UTF-8 and UTF-8 with a byte order mark. Comparing whole files, not single values, is
 * what shows that a write leaves the neighbouring lines, the line ends and the encoding as they
 * were.
 */
#include "TestSupport.h"

#include "core/ConfigIni.h"
#include "core/Errors.h"
#include "core/TextCodec.h"

#include <QFile>

using namespace tessaly;

namespace {

// A file that can't be opened reads as an empty array, the same as an empty file.
// failedWriteNamesTheFile relies on this for the folder that does not exist.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QFile closes when the helper returns, so the bytes are on disk before a ConfigIni looks at
// the path.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The sample mixes what an edit could disturb: a comment, "=" with and without blanks, an empty
// line between sections and CRLF line ends.
const QString kSample = QStringLiteral(
    "; 区域名称\r\n[area]\r\nc1=江宁市\r\nc2 = 秦淮区\r\n\r\n[mainbmp]\r\nbmp=city.jpg\r\n");

}  // namespace

class TestConfigIni : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEveryEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("gb18030") << textcodec::toGb18030(kSample);
        QTest::newRow("utf-8") << kSample.toUtf8();
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + kSample.toUtf8();
    }
    void readsEveryEncoding() {
        QFETCH(QByteArray, bytes);
        test::TempAppFolder folder;
        const QString path = folder.file(QStringLiteral("inittree.ini"));
        writeAll(path, bytes);
        ConfigIni ini(path);
        QCOMPARE(ini.readString(QStringLiteral("area"), QStringLiteral("c1")),
                 QStringLiteral("江宁市"));
        // Section and key match in any case, and the blanks around "=" in "c2 = 秦淮区" are not part
        // of the value.
        QCOMPARE(ini.readString(QStringLiteral("AREA"), QStringLiteral("C2")),
                 QStringLiteral("秦淮区"));
        QCOMPARE(ini.readString(QStringLiteral("area"), QStringLiteral("c3"), QStringLiteral("无")),
                 QStringLiteral("无"));
        QCOMPARE(ini.readString(QStringLiteral("mainbmp"), QStringLiteral("avi"),
                                QStringLiteral("main.avi")),
                 QStringLiteral("main.avi"));
    }

    void writeChangesOneLineAndKeepsEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("gb18030") << textcodec::toGb18030(kSample) << "gb";
        QTest::newRow("utf-8") << kSample.toUtf8() << "utf8";
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + kSample.toUtf8() << "bom";
    }
    void writeChangesOneLineAndKeepsEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        test::TempAppFolder folder;
        const QString path = folder.file(QStringLiteral("inittree.ini"));
        writeAll(path, bytes);
        ConfigIni ini(path);
        // The four writes cover four paths: replace a line, add a key to a section that has others
        // after it, store an empty value, and start a section that does not exist.
        ini.writeString(QStringLiteral("area"), QStringLiteral("c2"), QStringLiteral("鼓楼区"));
        ini.writeString(QStringLiteral("area"), QStringLiteral("c3"), QStringLiteral("夫子庙街道"));
        ini.writeString(QStringLiteral("mainbmp"), QStringLiteral("map"), QString());
        ini.writeString(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v"));

        // The replaced line loses its blanks ("c2 = " becomes "c2="), c3 goes straight after c2
        // and before the empty line, and [new] is added at the end without an empty line of its
        // own.
        const QString expected = QStringLiteral(
            "; 区域名称\r\n[area]\r\nc1=江宁市\r\nc2=鼓楼区\r\nc3=夫子庙街道\r\n\r\n[mainbmp]\r\n"
            "bmp=city.jpg\r\nmap=\r\n[new]\r\nk=v\r\n");
        const QByteArray written = readAll(path);
        if (encoding == QLatin1String("gb")) {
            QCOMPARE(written, textcodec::toGb18030(expected));
        } else if (encoding == QLatin1String("bom")) {
            QCOMPARE(written, QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
        } else {
            QCOMPARE(written, expected.toUtf8());
        }
        // "map=" counts as a present key, so reading it gives the empty text and not the default
        // "x".
        QVERIFY(ini.hasKey(QStringLiteral("mainbmp"), QStringLiteral("map")));
        QCOMPARE(
            ini.readString(QStringLiteral("mainbmp"), QStringLiteral("map"), QStringLiteral("x")),
            QString());
    }

    void newFileIsUtf8() {
        test::TempAppFolder folder;
        const QString path = folder.file(QStringLiteral("inittree.ini"));
        ConfigIni(path).writeString(QStringLiteral("area"), QStringLiteral("c4"),
                                    QStringLiteral("桃叶社区"));
        QCOMPARE(readAll(path), QStringLiteral("[area]\r\nc4=桃叶社区\r\n").toUtf8());
    }

    void readCutsAt2047Bytes() {
        test::TempAppFolder folder;
        const QString path = folder.file(QStringLiteral("inittree.ini"));
        // 1023 two-byte characters fill 2046 bytes; the next one would pass 2047.
        const QString value =
            QStringLiteral("a") + QString(1023, QChar(0x56FE)) + QStringLiteral("图尾");
        // The limit counts GB18030 bytes, not the bytes of this UTF-8 file, where 图 takes three.
        // The "a" is 1 byte and 1023 characters of two bytes are 2046, together exactly 2047, so
        // the first 1024 characters stay and "图尾" is dropped.
        writeAll(path, (QStringLiteral("[mainbmp]\nmap=") + value + '\n').toUtf8());
        const QString read =
            ConfigIni(path).readString(QStringLiteral("mainbmp"), QStringLiteral("map"));
        QCOMPARE(textcodec::gbByteLength(read), 2047);
        QCOMPARE(read, value.left(1024));
    }

    void failedWriteNamesTheFile_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only file") << true;
        QTest::newRow("missing folder") << false;
    }
    void failedWriteNamesTheFile() {
        QFETCH(bool, readOnly);
        test::TempAppFolder folder;
        QString path = folder.file(QStringLiteral("inittree.ini"));
        if (readOnly) {
            writeAll(path, kSample.toUtf8());
            QFile::setPermissions(path, QFileDevice::ReadOwner);
        } else {
            path = folder.file(QStringLiteral("missing/inittree.ini"));
        }
        // In the missing folder there is nothing to read, so before is empty, and the last
        // comparison then expects that still nothing can be read there.
        const QByteArray before = readAll(path);
        try {
            ConfigIni(path).writeString(QStringLiteral("area"), QStringLiteral("c1"),
                                        QStringLiteral("x"));
            QFAIL("the write should have failed");
        } catch (const AppError& e) {
            // The message has to carry the full path, so that the user can tell which file could
            // not be written.
            QVERIFY(e.message().contains(path));
        }
        QCOMPARE(readAll(path), before);
    }
};

TESSALY_TEST_MAIN(TestConfigIni)
#include "tst_configini.moc"
