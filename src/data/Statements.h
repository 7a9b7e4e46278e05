#pragma once

#include "data/Connection.h"

#include <QString>
#include <QStringList>

// Every statement the system sends, in one place. Values are always bound ("?"), also where
// the statement compares with a name; identifiers come only from fixed lists.
namespace tessaly::sql {

// --- dwb: map links ---
inline const QString selectAreas = QStringLiteral("select * from dwb where lb=0 ");
inline const QString selectBuildingsOfArea =
    QStringLiteral("select * from dwb where lb=1 and  bmpfile=?");
inline const QString updateMarkerPosition =
    QStringLiteral("update dwb set aleft=?, atop=?  where id= ? ");
inline const QString insertArea =
    QStringLiteral("insert into dwb(lb, acaption, aleft, atop) values(0, ?, ?, ?)");
inline const QString insertBuilding = QStringLiteral(
    "insert into dwb(lb, acaption, aleft, atop, bmpfile, aheight, awidth, aHint) "
    "values(1, ?, ?, ?, ?, ?, ?, ?)");
inline const QString deleteLink = QStringLiteral("delete from dwb where id= ? ");
inline const QString renameArea = QStringLiteral("update dwb set acaption=? where id=?");
inline const QString moveBuildingsToArea =
    QStringLiteral("update dwb set bmpfile=? where lb=1 and bmpfile=?");
inline const QString renameBuilding =
    QStringLiteral("update dwb set acaption=?, aHeight=?, aWidth=?, aHint=? where id=?");
inline const QString selectBuildingByName =
    QStringLiteral("select * from dwb where lb=1 and acaption=?");
inline const QString selectBuildingSize =
    QStringLiteral("select aheight,awidth from dwb where lb=1 and acaption=?");
inline const QString selectBuildingById = QStringLiteral("select * from dwb where lb=1 and id=?");
inline const QString selectBuildingSizeById =
    QStringLiteral("select aheight,awidth from dwb where lb=1 and id=?");
// Another building of that name, wherever it is: names tie people to buildings.
inline const QString selectOtherBuildingNamed =
    QStringLiteral("select id from dwb where lb=1 and acaption=? and id<>?");
inline const QString selectAreaOfBuilding =
    QStringLiteral("select BmpFile from dwb where lb=1 and aHint=?");
inline const QString clearLinks = QStringLiteral("delete from dwb ");
inline const QString upgradeBuildingSizes =
    QStringLiteral("update dwb set aheight=8, awidth=8 where lb=1 ");

// A pattern match on a bound value. PostgreSQL takes a backslash in a pattern as its escape,
// the file database knows none: without one on both, "a\b" finds the same rows on both, and
// "%" and "_" stay wildcards.
inline QString like(Dialect d) {
    return d == Dialect::PostgreSQL ? QStringLiteral(" like ? escape ''")
                                    : QStringLiteral(" like ?");
}

// --- main: the register ---
inline const QString selectAllPeople = QStringLiteral("select * from main");
inline const QString selectHousehold =
    QStringLiteral("select * from main where dwhzlh1=? and fh1=?");
// Followed by the condition of a PeopleSearch.
inline const QString searchPeople = QStringLiteral("select * from main  where ");
inline const QString selectNoPeople = QStringLiteral("select * from main where 1=2 ");
inline const QString selectResident =
    QStringLiteral("select xm1 from main where fh1=? and dwhzlh1=?");
// The residents of a whole building at once; the first row of each room key wins.
inline const QString selectBuildingResidents =
    QStringLiteral("select fh1, xm1 from main where dwhzlh1=? order by id");
// People moved out or deceased carry a status in zt1; the household grid and the register's
// lists leave them out unless the clerk asks for them.
inline const QString livingHereOnly = QStringLiteral(" and zt1 is null");
inline const QString selectBuildingResidentsLivingHere =
    QStringLiteral("select fh1, xm1 from main where dwhzlh1=? and zt1 is null order by id");
inline const QString buildingStatistics = QStringLiteral(
    "select xb1, count(*) as ncount from main where dwhzlh1=? group by xb1 "
    "union select '总人数', count(*) from main where dwhzlh1=? "
    "union select '总户数', count(*) from (select distinct fh1 from main where dwhzlh1=?) t");
// Rows after the building's statistics: how many of its people moved out, how many died.
inline const QString buildingStatusRows = QStringLiteral(
    " union select zt1, count(*) from main where dwhzlh1=? and zt1 is not null group by zt1");
// --- main: population statistics of a building, an area or the whole community ---
// Conditions on main; the building and the area are bound values.
inline const QString populationOfBuilding = QStringLiteral("dwhzlh1=?");
inline const QString populationOfArea =
    QStringLiteral("dwhzlh1 in (select acaption from dwb where lb=1 and bmpfile=?)");
inline const QString populationOfCommunity = QStringLiteral("1=1");

// What the population statistics count of each person, in one pass: sorting in the database
// (a grouping) costs more than reading everyone once.
inline QString populationRows(const QString& scope) {
    return QStringLiteral(
               "select dwhzlh1, fh1, xb1, zt1, sfzh1, mz1, whcd1, hyzk1, sfzz1 "
               "from main where ") +
           scope;
}

inline const QString renamePeopleBuilding =
    QStringLiteral("update main set dwhzlh1=? where dwhzlh1=?");
// An insert of one person; the fields are names from the fixed column list of main.
inline QString insertPerson(const QStringList& fields) {
    return QStringLiteral("insert into main(%1) values(%2)")
        .arg(fields.join(','), QStringList(fields.size(), QStringLiteral("?")).join(','));
}
inline const QString selectIdNumbers = QStringLiteral("select sfzh1 from main");
inline const QString importTemplate = QStringLiteral("select * from main where 1=2");
inline const QString clearPeople = QStringLiteral("delete from main ");
// The people query: conditions are appended from the fixed list below, joined by AND.
inline const QString peopleQueryBase = QStringLiteral("select * from main where 1=1");
inline QString peopleQueryArea(Dialect d) {
    return QStringLiteral(" and dwhzlh1 in (select acaption from dwb where lb=1 and bmpfile") +
           like(d) + QStringLiteral(")");
}
inline QString peopleQueryAreaWithLabels(Dialect d) {
    return QStringLiteral(" and dwhzlh1 in (select aHint from labels1 where BmpFile") + like(d) +
           QStringLiteral(" union select acaption from dwb where lb=1 and bmpfile") + like(d) +
           QStringLiteral(")");
}
// The building, name and identity number conditions are PeopleSearch conditions after " and ".
inline const QString peopleQueryAnd = QStringLiteral(" and ");

// --- ver: the schema version ---
inline const QString selectVersion = QStringLiteral("select * from ver");
inline QString createVersionTable(Dialect d) {
    return d == Dialect::SQLite ? QStringLiteral("create table ver(ver char(20),[memo] char(20) )")
                                : QStringLiteral("create table ver(ver char(20),memo char(20) )");
}

}  // namespace tessaly::sql
