#include "data/DataModule.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/SharedRoutines.h"
#include "data/DbError.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"

namespace tessaly {

TFdm* Fdm = nullptr;

TFdm::TFdm() {
    makeDatasets();
    DataModuleCreate();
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

std::unique_ptr<Connection> TFdm::connect(const QString& kind) {
    std::unique_ptr<Connection> connection;
    if (kind == QLatin1String("SQL")) {
        connection = PgConnection::open(
            PgConnection::conninfoFromLinkFile(AppPath + QStringLiteral("dorn.udl")));
    } else if (kind == QLatin1String("MDB")) {
        connection = SqlCipherConnection::open(AppPath + QStringLiteral("vemra.udl"),
                                               AppSettings::dbPassword());
    } else {
        throw DbError(QStringLiteral("未知的数据库类型：") + kind);
    }
    try {
        Schema::ensureIndexes(*connection);
    } catch (const DbError&) {
        // A database that may not be changed still opens; lookups are only slower.
    }
    return connection;
}

void TFdm::DataModuleCreate() {
    DbConnected = false;
    try {
        DbKind = AppSettings::dbKind();
        m_connection = connect(DbKind);
        cn = m_connection.get();
        for (Dataset* d : {tmpdb, tmpdb2, tmpdb3, ADOQSpare1}) {
            d->setConnection(cn);
        }
        DbConnected = true;
    } catch (...) {
        DbConnected = false;
        m_connection.reset();
        cn = nullptr;
        PlainMessage(QStringLiteral("数据库连接失败！"));
    }
}

void TFdm::UpgradeSchema() {
    if (!OpenDataSet(*tmpdb3, sql::selectVersion, false)) {
        cn->exec(sql::createVersionTable(cn->dialect()));
        if (!OpenDataSet(*tmpdb3, sql::selectVersion, true)) {
            throw DbError(QStringLiteral("无法读取数据库版本表 ver"));
        }
    }
    tmpdb3->setUpdateTable(QStringLiteral("ver"), QString());
    const QString version = tmpdb3->isEmpty() ? QString() : tmpdb3->text(QStringLiteral("ver"));
    if (version.trimmed() == QLatin1String(Schema::kVersion)) {
        return;
    }
    tmpdb3->edit();
    tmpdb3->setValue(QStringLiteral("ver"), QString::fromLatin1(Schema::kVersion));
    tmpdb3->post();
    cn->exec(sql::upgradeBuildingSizes);
    ShowInfo(QStringLiteral("升级数据库完成"));
}

}  // namespace tessaly
