/*
 * Opens the program's database connection, or takes one over, and hands it to the shared scratch
 * datasets. Both constructors make the datasets first, because the connection is then set on each
 * of them. A failed connect does not throw: it leaves cn null and a message for the caller.
 * UpgradeSchema dereferences cn, so it may run only after a connect that succeeded.
 */
#include "data/DataModule.h"

#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/ErrorLog.h"
#include "data/DbError.h"
#include "data/OpenConnection.h"
#include "data/Schema.h"
#include "data/Statements.h"

namespace tessaly {

TFdm* Fdm = nullptr;

TFdm::TFdm(const Schema::Progress& indexProgress) {
    makeDatasets();
    DataModuleCreate(indexProgress);
}

TFdm::TFdm(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {
    makeDatasets();
    cn = m_connection.get();
    for (Dataset* d : {tmpdb, tmpdb2, tmpdb3, ADOQSpare1}) {
        d->setConnection(cn);
    }
    DbConnected = true;
}

TFdm::~TFdm() {
    // The global is cleared only by the instance it points to, so destroying another one leaves it
    // set.
    if (Fdm == this) {
        Fdm = nullptr;
    }
}

void TFdm::makeDatasets() {
    tmpdb = new Dataset(nullptr, this);
    tmpdb2 = new Dataset(nullptr, this);
    tmpdb3 = new Dataset(nullptr, this);
    ADOQSpare1 = new Dataset(nullptr, this);
}

namespace {

// Called inside a handler: the cause in one plain line for the clerk; the engine's own text
// goes to the log. No message here carries a password.
QString failureMessage() {
    QString cause = QStringLiteral("发生未知错误。");
    QString detail = cause;
    try {
        // Rethrowing recovers the type of the exception being handled; with none in flight this
        // ends the process.
        throw;
    } catch (const DbError& e) {
        cause = e.summary();
        detail = e.message();
    } catch (const std::exception& e) {
        detail = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    ErrorLog::append(QStringLiteral("数据库连接失败（%1，%2）：%3").arg(DbKind, AppPath, detail));
    return QStringLiteral("数据库连接失败！\n") + cause;
}

// Close, set the statement, open; false when it failed.
bool tryOpen(Dataset& dataset, const QString& statement) {
    try {
        dataset.close();
        dataset.setSql(statement);
        dataset.open();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void TFdm::DataModuleCreate(const Schema::Progress& indexProgress) {
    DbConnected = false;
    try {
        DbKind = AppSettings::dbKind();
        m_connection = openConnection(DbKind, AppPath, false, indexProgress);
        cn = m_connection.get();
        for (Dataset* d : {tmpdb, tmpdb2, tmpdb3, ADOQSpare1}) {
            d->setConnection(cn);
        }
        DbConnected = true;
    } catch (...) {
        DbConnected = false;
        m_connection.reset();
        cn = nullptr;
        m_connectMessage = failureMessage();
    }
}

bool TFdm::UpgradeSchema() {
    Transaction additions(*cn);
    const bool added = Schema::ensureAdditions(*cn);
    // Committed before the version is probed: PostgreSQL refuses further statements in a
    // transaction once one has failed, and the probe does fail when ver is missing.
    additions.commit();
    if (!tryOpen(*tmpdb3, sql::selectVersion)) {
        cn->exec(sql::createVersionTable(cn->dialect()));
        if (!tryOpen(*tmpdb3, sql::selectVersion)) {
            throw DbError(QStringLiteral("无法读取数据库版本表 ver"));
        }
    }
    // An empty key makes the dataset find the row by its old values. This has to follow tryOpen,
    // whose setSql puts the key back to id.
    tmpdb3->setUpdateTable(QStringLiteral("ver"), QString());
    const QString version = tmpdb3->isEmpty() ? QString() : tmpdb3->text(QStringLiteral("ver"));
    if (version.trimmed() == QLatin1String(Schema::kVersion)) {
        return added;
    }
    // With ver empty, edit() appends a new row, so post() inserts the version instead of updating
    // it.
    tmpdb3->edit();
    tmpdb3->setValue(QStringLiteral("ver"), QString::fromLatin1(Schema::kVersion));
    tmpdb3->post();
    cn->exec(sql::upgradeBuildingSizes);
    return true;
}

}  // namespace tessaly
