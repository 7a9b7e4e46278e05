/*
 * Checks the permission bits of what the program writes to disk. A data row picks one writer, the
 * umask is cleared so that the bits come from that writer alone, and the result is read back with
 * stat. A second test makes nested folders below one that already exists and shows that only the
 * new levels become private.
 */
#include "TestSupport.h"

#include "admin/DataBackup.h"
#include "core/PrivateFiles.h"
#include "io/ExportFile.h"
#include "io/ImportReport.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>

using namespace tessaly;

namespace {

// Gives -1 when stat fails, so a file that was never written fails the comparison. The mask drops
// the file type and keeps the permission, set-id and sticky bits.
int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Creates everything under the widest umask, so nothing is narrowed by it.
class OpenUmask {
public:
    // The umask belongs to the whole process. The destructor puts it back even when a failed
    // QCOMPARE leaves the test early.
    OpenUmask() : m_saved(::umask(0)) {}
    ~OpenUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

}  // namespace

class tst_PrivateFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }
    void createdOwnerOnly_data();
    void createdOwnerOnly();
    void existingFoldersKeepTheirMode();
};

void tst_PrivateFiles::createdOwnerOnly_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("database") << "database";
    QTest::newRow("backup") << "backup";
    QTest::newRow("new export") << "export";
    QTest::newRow("export replacing a readable file") << "export over";
    QTest::newRow("import report") << "report";
    QTest::newRow("working folders") << "folders";
}

void tst_PrivateFiles::createdOwnerOnly() {
    QFETCH(QString, what);
    OpenUmask open;
    test::TempAppFolder folder;
    QString path;
    int expected = 0600;
    if (what == QLatin1String("database")) {
        test::makeSqlCipherDatabase()->exec("insert into main(xm1) values('张三')");
        path = folder.file("vemra.udl");
    } else if (what == QLatin1String("backup")) {
        auto cn = test::makeSqlCipherDatabase();
        // The source database becomes 0644, so a backup that took over its mode would be caught.
        QFile::setPermissions(folder.file("vemra.udl"), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ReadGroup | QFile::ReadOther);
        // The fixed clock decides the file name: 2026-03-04 05:06 gives back/2026.03.04_0506.
        Dialogs::setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6)));
        DataBackup(*cn).btn_backupClick();
        path = folder.file("back/2026.03.04_0506");
    } else if (what.startsWith(QLatin1String("export"))) {
        path = folder.file("导出/人员.csv");
        privatefiles::makeFolder(folder.file("导出"));
        if (what.endsWith(QLatin1String("over"))) {
            // The old file is 0644; replacing it must still end at 0600.
            folder.writeFile("导出/人员.csv", "old");
            QFile::setPermissions(
                path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        ExportFile file(path);
        file.write("姓名,身份证号\r\n张三,110101199003070011\r\n");
        file.commit();
    } else if (what == QLatin1String("report")) {
        path = folder.file("report/导入报告.txt");
        ImportReport report;
        report.save(path);
    } else {
        path = folder.file("temp");
        expected = 0700;
        QCOMPARE(mode(folder.file("back")), 0700);
        QCOMPARE(mode(folder.file("report")), 0700);
    }
    QCOMPARE(mode(path), expected);
}

void tst_PrivateFiles::existingFoldersKeepTheirMode() {
    OpenUmask open;
    QTemporaryDir dir;
    const QString shared = dir.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup);
    // Both a and b are missing and become 0700, while shared keeps its 0750.
    QVERIFY(privatefiles::makeFolder(shared + "/a/b"));
    QCOMPARE(mode(shared), 0750);
    QCOMPARE(mode(shared + "/a"), 0700);
    QCOMPARE(mode(shared + "/a/b"), 0700);
}

TESSALY_TEST_MAIN(tst_PrivateFiles)
#include "tst_privatefiles.moc"
