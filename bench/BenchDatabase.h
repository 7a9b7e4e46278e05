#pragma once

#include "core/AppState.h"
#include "data/PgConnection.h"
#include "data/SqlCipherConnection.h"

#include <QCoreApplication>
#include <memory>

namespace tessaly::bench {

// One database of the kind asked for, to which a benchmark opens as many connections as it
// needs (the program's and the floor's): a schema of its own on the server TESSALY_BENCH_PG
// names, or a new file vemra.udl in AppPath.
class BenchDatabase {
public:
    explicit BenchDatabase(const QString& kind)
        : m_server(kind == QLatin1String("SQL")),
          m_conninfo(qEnvironmentVariable("TESSALY_BENCH_PG")),
          m_schema(QStringLiteral("bench_%1").arg(QCoreApplication::applicationPid())),
          m_path(AppPath + QStringLiteral("vemra.udl")) {
        if (!usable()) {
            return;
        }
        if (m_server) {
            PgConnection::open(m_conninfo)->exec(QStringLiteral("create schema ") + m_schema);
        } else {
            SqlCipherConnection::create(m_path, QStringLiteral("bench"));
        }
    }

    // False when the server is asked for and none is named.
    bool usable() const { return !m_server || !m_conninfo.isEmpty(); }

    std::unique_ptr<Connection> connect() const {
        if (!m_server) {
            return std::unique_ptr<Connection>(
                SqlCipherConnection::open(m_path, QStringLiteral("bench")));
        }
        std::unique_ptr<Connection> cn = PgConnection::open(m_conninfo);
        cn->exec(QStringLiteral("set search_path to ") + m_schema);
        return cn;
    }

    // The line of a dorn.udl that leads the program to the server's schema.
    QString linkLine() const {
        return m_conninfo + QStringLiteral(" options='-c search_path=%1'\n").arg(m_schema);
    }

    // Removes the server's schema once every connection to it is closed.
    void drop() const {
        if (m_server) {
            PgConnection::open(m_conninfo)
                ->exec(QStringLiteral("drop schema ") + m_schema + QStringLiteral(" cascade"));
        }
    }

private:
    bool m_server;
    QString m_conninfo;
    QString m_schema;
    QString m_path;
};

}  // namespace tessaly::bench
