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
// The column comes from the fixed column list of main, never from input.
inline QString searchPeople(const QString& column, Dialect d) {
    return QStringLiteral("select * from main  where ") + column + like(d);
}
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
// Each takes a condition on main below; the building and the area are bound values.
inline const QString populationOfBuilding = QStringLiteral("dwhzlh1=?");
inline const QString populationOfArea =
    QStringLiteral("dwhzlh1 in (select acaption from dwb where lb=1 and bmpfile=?)");
inline const QString populationOfCommunity = QStringLiteral("1=1");

// Whether a trimmed identity number t is of the 18-character form (17 digits and a digit or
// X) or the 15-digit one: 18, 15 or 0.
inline QString identityNumberForm(Dialect d) {
    return d == Dialect::PostgreSQL
               ? QStringLiteral(
                     "case when t ~ '^[0-9]{17}[0-9Xx]$' then 18 "
                     "when t ~ '^[0-9]{15}$' then 15 else 0 end")
               : QStringLiteral(
                     "case when length(t)=18 and substr(t,1,17) not glob '*[^0-9]*' "
                     "and substr(t,18,1) glob '[0-9Xx]' then 18 "
                     "when length(t)=15 and t not glob '*[^0-9]*' then 15 else 0 end");
}

// People counted by full years of age on a day (bound first, as yyyymmdd), raw sex, the
// parity of the identity number's sex digit and status. The age comes from the birth date in
// the identity number; -1 where the number has none, or one that is no real day or lies after
// the day counted on. Digits are cast only where the form says they are digits.
inline QString populationByAge(Dialect d, const QString& scope) {
    // Joined, not formatted: the text holds "%" as the remainder operator.
    return QStringLiteral(
               "select age, xb1, odd, zt1, count(*) as n from ("
               "select xb1, zt1, odd, case when mm between 1 and 12 and dd between 1 and "
               "(case when mm=2 then (case when (yy%4=0 and yy%100<>0) or yy%400=0 then 29 "
               "else 28 end) when mm in (4,6,9,11) then 30 else 31 end) "
               "and yy*10000+mm*100+dd <= today then (today-(yy*10000+mm*100+dd))/10000 "
               "else -1 end as age from ("
               "select today, xb1, zt1, "
               "case when form=18 then cast(substr(t,7,4) as integer) "
               "when form=15 then 1900+cast(substr(t,7,2) as integer) end as yy, "
               "case when form=18 then cast(substr(t,11,2) as integer) "
               "when form=15 then cast(substr(t,9,2) as integer) end as mm, "
               "case when form=18 then cast(substr(t,13,2) as integer) "
               "when form=15 then cast(substr(t,11,2) as integer) end as dd, "
               "case when form=18 then cast(substr(t,17,1) as integer)%2 "
               "when form=15 then cast(substr(t,15,1) as integer)%2 end as odd from ("
               "select today, xb1, zt1, t, ") +
           identityNumberForm(d) +
           QStringLiteral(
               " as form from (select cast(? as integer) as today, trim(sfzh1) as t, "
               "xb1, zt1 from main where ") +
           scope + QStringLiteral(") p1) p2) p3) p4 group by age, xb1, odd, zt1");
}

// People counted by the value of each column below and status, in one statement: the field,
// the raw value, the status and the count. The condition is bound once per column.
inline const char* const kPopulationCategoryFields[] = {"mz1", "whcd1", "hyzk1", "sfzz1"};
inline QString populationByCategory(const QString& scope) {
    QStringList parts;
    for (const char* field : kPopulationCategoryFields) {
        parts << QStringLiteral(
                     "select '%1' as field, %1 as value, zt1, count(*) as n from main "
                     "where %2 group by %1, zt1")
                     .arg(QLatin1String(field), scope);
    }
    return parts.join(QStringLiteral(" union all "));
}

// Households (a building and a room key) counted by how many living people they hold.
inline QString householdsBySize(const QString& scope) {
    return QStringLiteral(
               "select n, count(*) as households from (select count(*) as n from main "
               "where %1 and zt1 is null group by dwhzlh1, fh1) h group by n")
        .arg(scope);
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
inline QString peopleQueryBuilding(Dialect d) {
    return QStringLiteral(" and dwhzlh1") + like(d);
}
inline QString peopleQueryName(Dialect d) {
    return QStringLiteral(" and xm1") + like(d);
}
inline QString peopleQueryIdNumber(Dialect d) {
    return QStringLiteral(" and sfzh1") + like(d);
}

// --- ver: the schema version ---
inline const QString selectVersion = QStringLiteral("select * from ver");
inline QString createVersionTable(Dialect d) {
    return d == Dialect::SQLite ? QStringLiteral("create table ver(ver char(20),[memo] char(20) )")
                                : QStringLiteral("create table ver(ver char(20),memo char(20) )");
}

}  // namespace tessaly::sql
