#pragma once

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Schema.h"

#include <QObject>
#include <memory>

namespace tessaly {

// The data module: the one connection and the shared scratch datasets.
class TFdm : public QObject {
    Q_OBJECT
public:
    // Connects by the database kind of the settings; on failure leaves DbConnected false and
    // connectMessage() for the caller to show. indexProgress hears of a long index build.
    explicit TFdm(const Schema::Progress& indexProgress = {});
    // Uses a connection made elsewhere (tests, the demo maker).
    explicit TFdm(std::unique_ptr<Connection> connection);
    ~TFdm() override;

    // The version check of an opened database: creates ver when missing, and on any other
    // version than the current one records it and gives every building 8 by 8. Adds the
    // history table and status columns an older database lacks. True when it upgraded, so the
    // caller can say so.
    bool UpgradeSchema();

    // "数据库连接失败！" and a line with the cause, once connecting failed.
    QString connectMessage() const { return m_connectMessage; }

    Connection* cn = nullptr;
    Dataset* tmpdb = nullptr;
    Dataset* tmpdb2 = nullptr;
    Dataset* tmpdb3 = nullptr;
    Dataset* ADOQSpare1 = nullptr;

private:
    void DataModuleCreate(const Schema::Progress& indexProgress);
    void makeDatasets();

    std::unique_ptr<Connection> m_connection;
    QString m_connectMessage;
};

// The single instance, alive from start-up until the process ends.
extern TFdm* Fdm;

}  // namespace tessaly
