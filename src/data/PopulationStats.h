#pragma once

#include "data/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// A table of counts: labelled rows, named columns, a whole number in each cell.
struct CountTable {
    QString title;      // also the name of its sheet in a workbook
    QString rowHeader;  // what the rows are, the first column's title
    QStringList columns;
    QStringList rowLabels;
    QList<QList<int>> counts;  // [row][column]

    int column(const QString& name) const { return int(columns.indexOf(name)); }
    int value(const QString& row, const QString& col) const;
};

// The population of a building, an area or the whole community at a glance, from three
// grouped statements: age by sex, the counts by ethnic group, education, marital status and
// temporary residence, and the households by size. People moved out or deceased (a status in
// zt1) are counted apart, in rows or columns of their own, never among the living.
class PopulationStats {
public:
    enum class Scope { Building, Area, Community };

    static constexpr int kBandYears = 5;
    static constexpr int kOpenBandFrom = 100;  // the last band: this age and older

    // name is the building or the area; today is the day ages are counted on.
    static PopulationStats compute(Connection& cn, Scope scope, const QString& name,
                                   const QDate& today);

    // Rows: the five-year bands "0-4岁" … "95-99岁", "100岁及以上", then "年龄不详" (no
    // number with a real birth date), "在住合计", and one row per status ("迁出", "死亡").
    // Columns "男", "女", "性别不详", "合计". Sex is the field 性别 where it says 男 or 女, else
    // the identity number's.
    CountTable ages;
    // Rows: the values (blank ones as "未填写"), most frequent first, then "合计". Columns
    // "在住", then "迁出", "死亡" and any other status found.
    CountTable nations;
    CountTable education;
    CountTable marriage;
    CountTable temporary;
    // Rows "1人户", "2人户" …, "合计"; columns "户数", "人数". The living only: a household
    // is a room key of a building, as in the building's statistics.
    CountTable households;

    // In the order they are shown and saved.
    QList<const CountTable*> tables() const {
        return {&ages, &nations, &education, &marriage, &temporary, &households};
    }
    // How many age bands lead the rows of ages.
    static int bandCount() { return kOpenBandFrom / kBandYears + 1; }
    static QString bandLabel(int band);
};

}  // namespace tessaly
