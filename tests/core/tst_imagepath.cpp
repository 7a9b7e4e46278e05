/*
 * Checks how the working folders are set up under AppPath and how the path of an image is built
 * from a name. AppPath is global and set by setupAppPath, so each test calls that before it uses a
 * path.
 */
#include "TestSupport.h"

#include "core/ImagePath.h"

#include <QDir>
#include <QFile>

using namespace tessaly;

class TestImagePath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workingFoldersKeepTheirContent() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("back"));
        // The file stands in for earlier content: setting up a folder that already exists must
        // neither empty nor replace it.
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
        // An empty name is allowed and gives "image/sj.jpg" under AppPath.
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
        // An empty path is the sign of a refused name, so callers have to test for it before
        // opening a file.
        const QString path = imagePath(name, QStringLiteral("sj.jpg"));
        QCOMPARE(!path.isEmpty(), allowed);
        if (allowed) {
            // The name goes in unchanged, blanks and quote included; trimming it would point to
            // another file.
            QCOMPARE(path, AppPath + QStringLiteral("image/") + name + QStringLiteral("sj.jpg"));
        }
    }
};

TESSALY_TEST_MAIN(TestImagePath)
#include "tst_imagepath.moc"
