/*
 * Supplies what the tests stand on: throwaway application folders, a disk that can be filled,
 * databases of both kinds, a spying connection and readers that turn query results into text. The
 * folder comes first, because the encrypted database and the start-up link are written under the
 * global AppPath that TempAppFolder sets. PostgreSQL databases are kept apart by schema, and a
 * further connection finds the right one by asking the first for its current schema.
 */
#include "TestSupport.h"

#include "core/AppSettings.h"
#include "data/DbError.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace tessaly::test {

TempAppFolder::TempAppFolder() {
    setupAppPath(m_dir.path());
}

void TempAppFolder::writeFile(const QString& relative, const QByteArray& content) const {
    const QString path = file(relative);
    // Lets relative name subfolders that do not exist yet; an existing file is then truncated by
    // WriteOnly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
        qFatal("cannot write test file %s", qPrintable(path));
    }
}

SmallDisk::SmallDisk(int kilobytes) {
    const QByteArray target = QFile::encodeName(m_dir.path());
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
    // The mount covers the temporary folder itself, so everything written below path() counts
    // against the size limit.
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
        0) {
        m_skipReason = QStringLiteral("full-disk test skipped: cannot mount a tmpfs (%1)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

// The body runs before m_dir is destroyed, so the tmpfs is gone by the time the temporary folder
// is removed. MNT_DETACH lets the unmount succeed even while a file on it is still open.
SmallDisk::~SmallDisk() {
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
}

void SmallDisk::fill(qint64 left) const {
    const QByteArray filler = QFile::encodeName(path() + QStringLiteral(".filler"));
    // O_APPEND makes a second call top up the same filler, so the disk can be filled again after
    // space was freed.
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) {
        qFatal("cannot fill the small disk");
    }
    const QByteArray page(4096, 'f');
    // Writes until the kernel refuses; a short write still counts as progress and the loop goes
    // round once more.
    while (::write(fd, page.constData(), size_t(page.size())) > 0) {
    }
    const off_t full = ::lseek(fd, 0, SEEK_END);
    // Rounds left up to whole 4096-byte pages and cuts that much off the filler: left = 5000 gives
    // 9095 / 4096 = 2 pages, so 8192 bytes are freed, while left = 0 frees none. If that is more
    // than the filler holds, the cut below stops at length 0.
    const off_t keep = full - off_t((left + 4095) / 4096 * 4096);
    if (::ftruncate(fd, keep > 0 ? keep : 0) != 0) {
        qFatal("cannot fill the small disk");
    }
    ::close(fd);
}

QString testPassword() {
    return AppSettings::dbPassword();
}

std::unique_ptr<Connection> makeSqlCipherDatabase() {
    auto cn = SqlCipherConnection::create(AppPath + QStringLiteral("vemra.udl"), testPassword());
    Schema::createTables(*cn);
    return cn;
}

std::unique_ptr<Connection> openSecondConnection(const QString& kind, Connection& first) {
    if (kind == QLatin1String("MDB")) {
        // Opens the same file by its path, so AppPath must still be the one the first connection
        // was made under.
        return SqlCipherConnection::open(AppPath + QStringLiteral("vemra.udl"), testPassword());
    }
    auto cn = PgConnection::open(qEnvironmentVariable("TESSALY_TEST_PG"));
    // A new session starts with the server's default search path; without the first connection's
    // schema it would not find the test's tables.
    const QString schema = first.query(QStringLiteral("select current_schema()")).text(0, 0);
    cn->exec(QStringLiteral("set search_path to ") + schema);
    return cn;
}

std::unique_ptr<Connection> makePostgresDatabase(QString* skipReason) {
    const QString conninfo = qEnvironmentVariable("TESSALY_TEST_PG");
    if (conninfo.isEmpty()) {
        *skipReason = QStringLiteral("PostgreSQL tests skipped: TESSALY_TEST_PG is not set");
        return nullptr;
    }
    // Only a failure to connect becomes a skip reason. Errors from creating the schema or its
    // tables lie outside the try and reach the caller as exceptions.
    std::unique_ptr<PgConnection> cn;
    try {
        cn = PgConnection::open(conninfo);
    } catch (const std::exception& e) {
        *skipReason =
            QStringLiteral("PostgreSQL server not reachable: ") + QString::fromUtf8(e.what());
        return nullptr;
    }
    // Each test database is a schema of its own, so tests never see each other's rows.
    const QString schema = QStringLiteral("t_%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate());
    cn->exec(QStringLiteral("create schema ") + schema);
    // Must come before createTables, so that the tables land in the new schema.
    cn->exec(QStringLiteral("set search_path to ") + schema);
    Schema::createTables(*cn);
    return cn;
}

std::unique_ptr<Connection> makeDatabase(const QString& kind, QString* skipReason) {
    if (kind == QLatin1String("SQL")) {
        return makePostgresDatabase(skipReason);
    }
    // Every kind other than "SQL" ends up here, and skipReason is left untouched.
    return makeSqlCipherDatabase();
}

void linkStartupTo(const QString& kind, Connection& cn) {
    if (kind != QLatin1String("SQL")) {
        return;
    }
    const QString schema = cn.query(QStringLiteral("select current_schema()")).text(0, 0);
    // Start-up opens its own session, so the schema travels in the connection string as a session
    // option. The text is appended as a further keyword, which requires TESSALY_TEST_PG to be in
    // keyword=value form.
    const QString line = qEnvironmentVariable("TESSALY_TEST_PG") +
                         QStringLiteral(" options='-c search_path=%1'\n").arg(schema);
    QFile f(AppPath + QStringLiteral("dorn.udl"));
    if (!f.open(QIODevice::WriteOnly) || f.write(line.toUtf8()) < 0) {
        qFatal("cannot write dorn.udl");
    }
}

QStringList tableRows(Connection& cn, const QString& table) {
    // The condition is never true: the query yields column names without reading rows.
    const ResultSet probe = cn.query(QStringLiteral("select * from %1 where 1=2").arg(table));
    const bool keyed = probe.columnIndex(QStringLiteral("id")) >= 0;
    QStringList columns = probe.columns();
    for (QString& c : columns) {
        c = c.toLower();
    }
    // Sorting the lower-cased names removes differences in case and declaration order: xm1, ID,
    // fh1 becomes fh1, id, xm1.
    columns.sort();
    const ResultSet rs = cn.query(
        QStringLiteral("select %1 from %2 order by %3")
            .arg(columns.join(','), table, keyed ? QStringLiteral("id") : columns.join(',')));
    QStringList rows;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c) {
            cells << (rs.isNull(r, c) ? QStringLiteral("<null>") : rs.text(r, c));
        }
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The statement is recorded before it is passed on, so one made to fail appears in executed and
// writes but never reaches the real connection.
int SpyConnection::exec(const QString& sql, const Params& params) {
    write(sql);
    return m_inner.exec(sql, params);
}

qint64 SpyConnection::insert(const QString& sql, const Params& params, const QString& keyColumn) {
    write(sql);
    return m_inner.insert(sql, params, keyColumn);
}

void SpyConnection::write(const QString& sql) {
    executed << sql;
    ++writes;
    // Counts down to the failure: with 2, the first write leaves 1 and passes, the second reaches
    // 0 and throws. At 0 the first test fails, so later writes pass again.
    if (failingWrite > 0 && --failingWrite == 0) {
        throw DbError(QStringLiteral("写入失败"));
    }
}

QStringList column(Connection& cn, const QString& sql, const Params& params) {
    QStringList out;
    const ResultSet rows = cn.query(sql, params);
    for (int i = 0; i < rows.rowCount(); ++i) {
        out << (rows.isNull(i, 0) ? QStringLiteral("<null>") : rows.text(i, 0));
    }
    return out;
}

QList<QStringList> textRows(Connection& cn, const QString& sql, const Params& params) {
    const ResultSet rs = cn.query(sql, params);
    QList<QStringList> rows;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c) {
            cells << rs.text(r, c);
        }
        rows << cells;
    }
    return rows;
}

QStringList gridTitles() {
    return {"单位或组楼号", "房号",       "房主",     "姓名",       "是 否暂住",
            "性别",         "与户主关系", "身份证号", "户口所在地", "民族",
            "文化程度",     "婚姻状况",   "结婚时间", "避孕措施",   "孩次",
            "职业",         "服务处所",   "联系电话", "流入 时间",  "备 注"};
}

// Same order as gridTitles, but "是否暂住" and "流入时间" carry no blank here; "备 注" has one in both.
QStringList importCaptions() {
    return {"单位或组楼号", "房号",       "房主",     "姓名",       "是否暂住",
            "性别",         "与户主关系", "身份证号", "户口所在地", "民族",
            "文化程度",     "婚姻状况",   "结婚时间", "避孕措施",   "孩次",
            "职业",         "服务处所",   "联系电话", "流入时间",   "备 注"};
}

QString fixturePath(const QString& relative) {
    QString root = qEnvironmentVariable("TESSALY_TEST_FIXTURES");
    // An environment variable that is set but empty counts as unset, and the folder fixed at build
    // time is used.
    if (root.isEmpty()) {
        root = QStringLiteral(TESSALY_TESTS_DIR);
    }
    return root + '/' + relative;
}

}  // namespace tessaly::test
