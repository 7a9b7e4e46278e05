/*
 * Checks which folder the program takes as its application folder. The decision has two halves:
 * current() gathers the candidates from the process and the settings, and choose() ranks them. The
 * first test feeds choose() made-up candidates, the second checks what counts as data in a folder,
 * and the last runs both halves together with a real environment variable and a remembered folder.
 */
#include "TestSupport.h"

#include "core/AppFolder.h"
#include "core/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace tessaly;

class TestAppFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sends QStandardPaths to its test locations before any test asks for one, so the user's real
    // data folder stays out of play.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void choosesByRule_data() {
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("environment");
        QTest::addColumn<bool>("exeHoldsData");
        QTest::addColumn<bool>("exeWritable");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("rememberedHoldsData");
        QTest::addColumn<QString>("expected");
        // home env exe-data exe-writable remembered remembered-data -> folder
        QTest::newRow("--home wins over everything")
            << true << true << true << true << true << true << "home";
        QTest::newRow("TESSALY_HOME without --home")
            << false << true << true << true << true << true << "env";
        // The program's own folder wins over a remembered one only if it both holds data and is
        // writable. The rows below take away one of the two in turn.
        QTest::newRow("office folder copied beside the program")
            << false << false << true << true << true << true << "exe";
        QTest::newRow("data beside a program in a read-only folder")
            << false << false << true << false << false << false << "data";
        QTest::newRow("writable but empty program folder (installed as root's)")
            << false << false << false << true << false << false << "data";
        QTest::newRow("installed program, folder chosen earlier")
            << false << false << false << false << true << true << "remembered";
        // A remembered folder counts only while it holds data; here it does not, so the choice
        // falls through to the user's data folder.
        QTest::newRow("folder chosen earlier has gone")
            << false << false << false << false << true << false << "data";
        QTest::newRow("read-only program folder with data, folder chosen earlier")
            << false << false << true << false << true << true << "remembered";
    }
    void choosesByRule() {
        QFETCH(bool, home);
        QFETCH(bool, environment);
        QFETCH(bool, exeHoldsData);
        QFETCH(bool, exeWritable);
        QFETCH(bool, remembered);
        QFETCH(bool, rememberedHoldsData);
        QFETCH(QString, expected);
        AppFolder::Candidates c;
        // An empty text stands for a candidate that was not given. The program folder and the data
        // folder are always filled in, and their flags decide whether the former is used.
        c.home = home ? QStringLiteral("home") : QString();
        c.environment = environment ? QStringLiteral("env") : QString();
        c.executableFolder = QStringLiteral("exe");
        c.executableHoldsData = exeHoldsData;
        c.executableWritable = exeWritable;
        c.remembered = remembered ? QStringLiteral("remembered") : QString();
        c.rememberedHoldsData = rememberedHoldsData;
        c.dataLocation = QStringLiteral("data");
        QCOMPARE(AppFolder::choose(c), expected);
    }

    void dataIsEitherFile_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("holds");
        QTest::newRow("empty") << QStringList{} << false;
        QTest::newRow("database") << QStringList{"vemra.udl"} << true;
        QTest::newRow("configuration") << QStringList{"inittree.ini"} << true;
        QTest::newRow("both") << QStringList{"vemra.udl", "inittree.ini"} << true;
        // A .udl file in a subfolder or under another name does not count, and neither does
        // tessaly.ini.
        QTest::newRow("only working folders and settings")
            << QStringList{"back/x.udl", "tessaly.ini", "dorn.udl"} << false;
    }
    void dataIsEitherFile() {
        QFETCH(QStringList, files);
        QFETCH(bool, holds);
        test::TempAppFolder folder;
        for (const QString& f : files) {
            // The content is a mere "x": the file's presence decides, not whether it is a usable
            // database.
            folder.writeFile(f, "x");
        }
        QCOMPARE(AppFolder::holdsData(folder.path()), holds);
    }

    void currentReadsTheProcess() {
        // The test program's folder holds no data: without --home and TESSALY_HOME the folder
        // is the remembered one, then the user's data folder.
        qunsetenv("TESSALY_HOME");
        test::TempAppFolder chosen;
        chosen.writeFile(QStringLiteral("vemra.udl"), "x");
        // Forgets any folder remembered by an earlier run, so that the first check really reaches
        // the last choice.
        QFile::remove(AppSettings::userSettingsFile());
        const QString dataLocation =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(AppFolder::choose(AppFolder::current({})), dataLocation);

        AppFolder::remember(chosen.path());
        // Compared as QDir, so two spellings of the same folder are equal.
        QCOMPARE(QDir(AppFolder::choose(AppFolder::current({}))), QDir(chosen.path()));

        // The remembered folder still holds data here, so the next two checks show the environment
        // beating it and the --home argument beating both.
        qputenv("TESSALY_HOME", "/srv/office");
        QCOMPARE(AppFolder::choose(AppFolder::current({})), QStringLiteral("/srv/office"));
        QCOMPARE(AppFolder::choose(AppFolder::current(QStringLiteral("/tmp/x"))),
                 QStringLiteral("/tmp/x"));
        qunsetenv("TESSALY_HOME");
        QFile::remove(AppSettings::userSettingsFile());
    }
};

TESSALY_TEST_MAIN(TestAppFolder)
#include "tst_appfolder.moc"
