#pragma once

#include "core/AppState.h"
#include "data/Connection.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace tessaly::test {

// A fresh application folder: AppPath points at it, working folders made.
class TempAppFolder {
public:
    TempAppFolder();
    QString path() const { return tessaly::AppPath; }
    QString file(const QString& relative) const { return tessaly::AppPath + relative; }
    void writeFile(const QString& relative, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
};

// The user's configuration (XDG_CONFIG_HOME) of one test: never the real one of whoever runs
// the suite. Holds the office's own password and a pending password change.
class UserConfig {
public:
    UserConfig() { qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8()); }
    ~UserConfig() { qunsetenv("XDG_CONFIG_HOME"); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A small tmpfs mounted on a temporary folder, to write into a full disk. Mounting needs the
// right to (root); where it is refused, skipReason() says so.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes = 256);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    // The mount point, with a final separator.
    QString path() const { return m_dir.path() + u'/'; }
    // Takes up all free space but about `left` bytes (tmpfs counts whole pages).
    void fill(qint64 left = 0) const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_skipReason;
};

// The password tests use for their encrypted databases.
QString testPassword();
// An encrypted database "vemra.udl" with all tables, made in the current AppPath.
std::unique_ptr<Connection> makeSqlCipherDatabase();
// A connection to the test server with an empty schema of its own, or nullptr with a skip
// reason. Under CI=true a missing server is a failure, never a skip.
std::unique_ptr<Connection> makePostgresDatabase(QString* skipReason);
// makeSqlCipherDatabase or makePostgresDatabase by kind ("MDB" or "SQL").
std::unique_ptr<Connection> makeDatabase(const QString& kind, QString* skipReason);
// Another workstation on the database of first (made by makeDatabase of that kind).
std::unique_ptr<Connection> openSecondConnection(const QString& kind, Connection& first);
// Points start-up at a database made above: for "SQL" writes dorn.udl naming the test
// server and the connection's own schema; for "MDB" nothing is needed.
void linkStartupTo(const QString& kind, Connection& cn);
// Passes everything to a real connection, keeps the statements it executes, counts the ones
// that could change data (exec and insert) and can make one of them fail with "写入失败".
class SpyConnection : public Connection {
public:
    explicit SpyConnection(std::unique_ptr<Connection> owned)
        : m_owned(std::move(owned)), m_inner(*m_owned) {}
    explicit SpyConnection(Connection& borrowed) : m_inner(borrowed) {}

    Dialect dialect() const override { return m_inner.dialect(); }
    int exec(const QString& sql, const Params& params = {}) override;
    ResultSet query(const QString& sql, const Params& params = {}) override {
        return m_inner.query(sql, params);
    }
    qint64 insert(const QString& sql, const Params& params,
                  const QString& keyColumn = QStringLiteral("id")) override;
    void begin() override { m_inner.begin(); }
    void commit() override { m_inner.commit(); }
    void rollback() override { m_inner.rollback(); }
    bool tableExists(const QString& table) override { return m_inner.tableExists(table); }
    void backupTo(const QString& path) override { m_inner.backupTo(path); }
    SqlCipherConnection* encryptedFile() override { return m_inner.encryptedFile(); }

    QStringList executed;
    int writes = 0;
    // The write (counted from now, 1 = the next) that fails; 0: none.
    int failingWrite = 0;

private:
    void write(const QString& sql);

    std::unique_ptr<Connection> m_owned;
    Connection& m_inner;
};

// The text cells of a query's first column, "<null>" for a null.
QStringList column(Connection& cn, const QString& sql, const Params& params = {});
// Every row of a query as its text cells (a null reads as empty).
QList<QStringList> textRows(Connection& cn, const QString& sql, const Params& params = {});
// Every row of a table as text, columns by name, rows by key (or by all columns without one):
// the same on both kinds for the same data.
QStringList tableRows(Connection& cn, const QString& table);
// The register's twenty columns as the clerk reads them: grid titles and import captions,
// written out so that a changed text in the code fails a test.
QStringList gridTitles();
QStringList importCaptions();
// Folder with the small committed fixtures of the tests.
QString fixturePath(const QString& relative);

}  // namespace tessaly::test

// Tests of core, data and io link no widget module (as QTest's own main does, the choice
// follows QT_WIDGETS_LIB); the others get the application's error handling, scripted dialogs
// and typing.
#ifdef QT_WIDGETS_LIB
#include "app/TessalyApplication.h"
#include "ui/Dialogs.h"
#include "ui/SharedRoutines.h"

#include <QProgressDialog>
#include <QTimer>
#include <functional>

namespace tessaly::test {
// Types as a clerk does: Latin letters key by key, Chinese through the input method.
void typeText(QWidget* widget, const QString& text);
// Mouse events as the window system delivers them, through the application's error handling.
void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press at a point of the marker, optionally drag it by an offset, release over it.
void pressMoveRelease(QWidget* marker, Qt::MouseButton button, QPoint offset,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The text of each page of a PDF file as pdftotext lays it out, every run of blanks and line
// breaks (ideographic spaces too) made one blank; empty with *skipReason set when pdftotext is
// not installed, one line saying why when it cannot read the file.
QStringList pdfPages(const QString& path, QString* skipReason);
// The progress window shown now, if any.
QProgressDialog* visibleProgressDialog();
// While it lives, each turn of the event loop that finds a progress window shown calls seen
// with it: work on the GUI thread turns the loop between its steps.
class ProgressWatch {
public:
    explicit ProgressWatch(std::function<void(QProgressDialog*)> seen);

private:
    QTimer m_timer;
};
}  // namespace tessaly::test

// Like QTEST_MAIN, with the application's error handling and scripted dialogs.
#define TESSALY_TEST_MAIN(TestObject)                \
    int main(int argc, char** argv) {                \
        qputenv("QT_QPA_PLATFORM", "offscreen");     \
        tessaly::TessalyApplication app(argc, argv); \
        tessaly::Dialogs::setScripted(true);         \
        TestObject tc;                               \
        QTEST_SET_MAIN_SOURCE_PATH                   \
        return QTest::qExec(&tc, argc, argv);        \
    }
#else
#define TESSALY_TEST_MAIN(TestObject) QTEST_GUILESS_MAIN(TestObject)
#endif

// The pages of a PDF file into var, or skips (under CI fails) the test without pdftotext.
#define TESSALY_PDF_PAGES(var, path)                                     \
    QString var##Skip;                                                   \
    const QStringList var = tessaly::test::pdfPages((path), &var##Skip); \
    if (var.isEmpty()) {                                                 \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))         \
            QFAIL(qPrintable(var##Skip));                                \
        QSKIP(qPrintable(var##Skip));                                    \
    }

// Mounts a SmallDisk of the given size as var, or skips the test.
#define TESSALY_SMALL_DISK(var, kilobytes)   \
    tessaly::test::SmallDisk var(kilobytes); \
    if (!var.isMounted()) {                  \
        QSKIP(qPrintable(var.skipReason())); \
    }

// Data-driven over both database kinds: adds the column "kind" with rows "MDB" and "SQL".
#define TESSALY_BOTH_BACKENDS_DATA()               \
    QTest::addColumn<QString>("kind");             \
    QTest::newRow("MDB") << QStringLiteral("MDB"); \
    QTest::newRow("SQL") << QStringLiteral("SQL")

// Opens the backend of the data row's "kind" into var; skips (or under CI fails) without server.
#define TESSALY_OPEN_BACKEND(var, kind)                          \
    QString var##Skip;                                           \
    auto var = tessaly::test::makeDatabase(kind, &var##Skip);    \
    if (!var) {                                                  \
        if (qEnvironmentVariable("CI") == QLatin1String("true")) \
            QFAIL(qPrintable(var##Skip));                        \
        QSKIP(qPrintable(var##Skip));                            \
    }
