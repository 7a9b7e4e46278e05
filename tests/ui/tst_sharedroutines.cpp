#include "TestSupport.h"

#include "core/ImagePath.h"
#include "core/Text.h"
#include "core/TextCodec.h"
#include "data/Dataset.h"
#include "ui/SharedRoutines.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

using namespace tessaly;

class TestSharedRoutines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void zeroPad_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("7") << 7 << 2 << "07";
        QTest::newRow("0") << 0 << 2 << "00";
        QTest::newRow("99") << 99 << 2 << "99";
        QTest::newRow("123 keeps last two") << 123 << 2 << "23";
        QTest::newRow("100") << 100 << 2 << "00";
        QTest::newRow("width 3") << 5 << 3 << "005";
    }
    void zeroPad() {
        QFETCH(int, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(ZeroPad(value, width), expected);
    }

    void textAfter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("numbered") << "3-A1"
                                  << "A1";
        QTest::newRow("first hyphen only") << "a-b-c"
                                           << "b-c";
        QTest::newRow("no separator") << "abc"
                                      << "abc";
        QTest::newRow("separator at end") << "abc-"
                                          << "";
        QTest::newRow("chinese") << "12-金桂苑3栋"
                                 << "金桂苑3栋";
    }
    void textAfter() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TextAfter(text, '-'), expected);
    }

    void trimBlanksKeepsIdeographicSpaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << "  金桂苑 "
                                << "金桂苑";
        QTest::newRow("tab and newline") << "\t楼\r\n"
                                         << "楼";
        QTest::newRow("ideographic spaces stay")
            << QStringLiteral("\u3000楼\u3000 ") << QStringLiteral("\u3000楼\u3000");
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void trimBlanksKeepsIdeographicSpaces() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimBlanks(text), expected);
    }

    void textAfterCutsAt500Bytes() {
        const QString tail = QString(300, QChar(0x697C));  // 楼: two bytes each
        const QString cut = TextAfter(QStringLiteral("1-") + tail, '-');
        QCOMPARE(cut.size(), 250);
        QCOMPARE(textcodec::gbByteLength(cut), 500);
    }

    void cutNeverSplitsACharacter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii fits") << "abc" << 3 << "abc";
        QTest::newRow("ascii cut") << "abcd" << 3 << "abc";
        QTest::newRow("two-byte char not halved") << "a楼" << 2 << "a";
        QTest::newRow("two-byte fits") << "a楼" << 3 << "a楼";
        // U+20000 is a four-byte character in GB18030 (a surrogate pair in UTF-16).
        QTest::newRow("four-byte char not halved") << QStringLiteral("a\U00020000") << 4 << "a";
        QTest::newRow("four-byte fits")
            << QStringLiteral("a\U00020000") << 5 << QStringLiteral("a\U00020000");
    }
    void cutNeverSplitsACharacter() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(textcodec::cutToGbBytes(text, limit), expected);
    }

    void showInfoShows254BytesWhole() {
        const QString exact = QString(127, QChar(0x4EBA));  // 人 ×127 = 254 bytes
        ShowInfo(exact);
        ShowInfo(exact + QStringLiteral("多"));
        const QStringList shown = Dialogs::texts(Dialogs::Kind::Info);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], exact);
        QCOMPARE(shown[1], exact);
        QCOMPARE(Dialogs::records().first().caption, QStringLiteral("Orvelo软件"));
    }

    void askConfirmIsTrueOnlyForOk() {
        Dialogs::setNextAnswer(true);
        QVERIFY(AskConfirm(QStringLiteral("删除?"), QStringLiteral("提醒")));
        Dialogs::setNextAnswer(false);
        QVERIFY(!AskConfirm(QStringLiteral("删除?"), QStringLiteral("提醒")));
        QVERIFY(!AskConfirm(QStringLiteral("没有答案"), QStringLiteral("提醒")));
    }

    void realConfirmBoxClosedWithEscapeIsCancel() {
        Dialogs::setScripted(false);
        QTimer::singleShot(50, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const bool ok = AskConfirm(QStringLiteral("继续吗？"), QStringLiteral("提醒"));
        Dialogs::setScripted(true);
        QVERIFY(!ok);
    }

    void openDataSetReportsFailure() {
        test::TempAppFolder folder;
        auto cn = test::makeSqlCipherDatabase();
        Dataset ds(cn.get());
        QVERIFY(OpenDataSet(ds, QStringLiteral("select * from dwb"), true));
        QVERIFY(ds.isActive());
        QVERIFY(!OpenDataSet(ds, QStringLiteral("select * from no_such_table"), true));
        QVERIFY(!ds.isActive());
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain),
                 QStringList{QStringLiteral("打开数据表失败")});
        QVERIFY(!OpenDataSet(ds, QStringLiteral("select * from no_such_table"), false));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain).size(), 1);
    }

    void workingFoldersKeepTheirContent() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("back"));
        QFile keep(dir.path() + QStringLiteral("/back/old"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        setupAppPath(dir.path());
        QVERIFY(AppPath.endsWith('/'));
        for (const char* sub : {"back", "temp", "report"}) {
            QVERIFY(QDir(AppPath + QString::fromLatin1(sub)).exists());
        }
        QVERIFY(QFile::exists(AppPath + QStringLiteral("back/old")));
    }

    void imagePathRefusesNamesLeavingTheFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << "金桂苑" << true;
        QTest::newRow("quote and blanks") << " O'Neil 楼 " << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("drive") << "C:x" << false;
        QTest::newRow("nul") << QString(QChar(0)) << false;
        QTest::newRow("newline") << "a\nb" << false;
    }
    void imagePathRefusesNamesLeavingTheFolder() {
        QFETCH(QString, name);
        QFETCH(bool, allowed);
        setupAppPath(QDir::tempPath());
        const QString path = imagePath(name, QStringLiteral("sj.jpg"));
        QCOMPARE(!path.isEmpty(), allowed);
        if (allowed) {
            QCOMPARE(path, AppPath + QStringLiteral("image/") + name + QStringLiteral("sj.jpg"));
        }
    }
};

TESSALY_TEST_MAIN(TestSharedRoutines)
#include "tst_sharedroutines.moc"
