#include "data/Schema.h"

#include "data/PeopleColumns.h"
#include "data/PersonLog.h"
#include "data/Statements.h"

#include <QStringList>

namespace tessaly {

namespace {

QString keyColumn(Dialect d) {
    return d == Dialect::SQLite ? QStringLiteral("id integer primary key autoincrement")
                                : QStringLiteral("id serial primary key");
}

}  // namespace

void Schema::createTables(Connection& cn) {
    Transaction tx(cn);
    createTablesIn(cn);
    tx.commit();
}

void Schema::createTablesIn(Connection& cn) {
    const Dialect d = cn.dialect();
    cn.exec(QStringLiteral("create table dwb(%1, lb integer, acaption varchar(100), "
                           "aleft integer, atop integer, bmpfile varchar(100), "
                           "aheight integer, awidth integer, aHint varchar(100))")
                .arg(keyColumn(d)));
    QStringList columns{keyColumn(d)};
    for (const PeopleColumn& c : kPeopleColumns) {
        columns << QStringLiteral("%1 varchar(%2)").arg(QString::fromLatin1(c.field)).arg(c.width);
    }
    cn.exec(QStringLiteral("create table main(%1)").arg(columns.join(QStringLiteral(", "))));
    cn.exec(sql::createVersionTable(d));
    cn.exec(QStringLiteral("insert into ver(ver) values(?)"),
            {QString::fromLatin1(kVersion).leftJustified(20, ' ')});
    cn.exec(QStringLiteral("create table labels1(id %1, aHint varchar(100), BmpFile varchar(100))")
                .arg(d == Dialect::SQLite ? QStringLiteral("integer primary key")
                                          : QStringLiteral("serial primary key")));
    ensureAdditions(cn);
    ensureIndexes(cn);
}

bool Schema::ensureAdditions(Connection& cn) {
    bool added = PersonLog::ensureTable(cn);
    const QStringList present = cn.query(sql::importTemplate).columns();
    for (const char* column : {kStatusField, kStatusDateField}) {
        const QString name = QString::fromLatin1(column);
        if (!present.contains(name, Qt::CaseInsensitive)) {
            cn.exec(QStringLiteral("alter table main add column %1 varchar(20)").arg(name));
            added = true;
        }
    }
    return added;
}

void Schema::ensureIndexes(Connection& cn) {
    // Measured on 100,000 people: the room lookups of a 100 x 50 building drop from 52 s to 70 ms.
    cn.exec(QStringLiteral("create index if not exists ix_main_room on main(dwhzlh1, fh1)"));
    cn.exec(QStringLiteral("create index if not exists ix_dwb_caption on dwb(lb, acaption)"));
    cn.exec(QStringLiteral("create index if not exists ix_dwb_bmpfile on dwb(lb, bmpfile)"));
}

bool Schema::isProgramDatabase(Connection& cn) {
    return cn.tableExists(QStringLiteral("main")) && cn.tableExists(QStringLiteral("dwb"));
}

}  // namespace tessaly
