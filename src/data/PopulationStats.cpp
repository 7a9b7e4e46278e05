#include "data/PopulationStats.h"

#include "core/Text.h"
#include "data/ResultSet.h"
#include "data/Statements.h"

#include <algorithm>
#include <numeric>

namespace tessaly {

namespace {

const QString kMale = QStringLiteral("男");
const QString kFemale = QStringLiteral("女");
const QString kLiving = QStringLiteral("在住");
const QString kTotal = QStringLiteral("合计");

// The statuses the register writes come first, whether anyone has them or not.
QStringList knownStatuses() {
    return {QStringLiteral("迁出"), QStringLiteral("死亡")};
}

// Null: living here. A status without text still is one, so it is never counted as living.
QString statusOf(const ResultSet& rs, int row, int col) {
    if (rs.isNull(row, col)) {
        return {};
    }
    const QString status = TrimBlanks(rs.text(row, col));
    return status.isEmpty() ? QStringLiteral("其他状态") : status;
}

int indexOrAdd(QStringList& list, const QString& text) {
    int i = int(list.indexOf(text));
    if (i < 0) {
        list << text;
        i = int(list.size()) - 1;
    }
    return i;
}

QString scopeCondition(PopulationStats::Scope scope) {
    switch (scope) {
        case PopulationStats::Scope::Building:
            return sql::populationOfBuilding;
        case PopulationStats::Scope::Area:
            return sql::populationOfArea;
        case PopulationStats::Scope::Community:
            break;
    }
    return sql::populationOfCommunity;
}

CountTable countAges(const ResultSet& rs) {
    const int bands = PopulationStats::bandCount();
    CountTable t;
    t.title = QStringLiteral("年龄性别");
    t.rowHeader = QStringLiteral("年龄段");
    t.columns = {kMale, kFemale, QStringLiteral("性别不详"), kTotal};
    for (int b = 0; b < bands; ++b) {
        t.rowLabels << PopulationStats::bandLabel(b);
    }
    t.rowLabels << QStringLiteral("年龄不详") << QStringLiteral("在住合计");
    const int unknownAge = bands;
    const int livingTotal = bands + 1;
    QStringList statuses = knownStatuses();
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString status = statusOf(rs, r, 3);
        if (!status.isEmpty()) {
            indexOrAdd(statuses, status);
        }
    }
    t.rowLabels << statuses;
    t.counts.fill(QList<int>(t.columns.size(), 0), t.rowLabels.size());

    for (int r = 0; r < rs.rowCount(); ++r) {
        const qint64 age = rs.value(r, 0).toLongLong();
        const QString given = TrimBlanks(rs.text(r, 1));
        int sex = 2;
        if (given == kMale || given == kFemale) {
            sex = given == kMale ? 0 : 1;
        } else if (!rs.isNull(r, 2)) {
            sex = rs.value(r, 2).toInt() == 1 ? 0 : 1;
        }
        const int n = rs.value(r, 4).toInt();
        const QString status = statusOf(rs, r, 3);
        if (status.isEmpty()) {
            const int row =
                age < 0 ? unknownAge
                        : int(std::min<qint64>(age / PopulationStats::kBandYears, bands - 1));
            t.counts[row][sex] += n;
            t.counts[livingTotal][sex] += n;
        } else {
            t.counts[livingTotal + 1 + int(statuses.indexOf(status))][sex] += n;
        }
    }
    for (QList<int>& row : t.counts) {
        row[3] = row[0] + row[1] + row[2];
    }
    return t;
}

CountTable countCategory(const ResultSet& rs, const QString& field, const QString& title) {
    CountTable t;
    t.title = title;
    t.rowHeader = title;
    t.columns = QStringList{kLiving} + knownStatuses();
    for (int r = 0; r < rs.rowCount(); ++r) {
        if (rs.text(r, 0) != field) {
            continue;
        }
        const QString status = statusOf(rs, r, 2);
        const int col = status.isEmpty() ? 0 : indexOrAdd(t.columns, status);
        QString label = TrimBlanks(rs.text(r, 1));
        if (label.isEmpty()) {
            label = QStringLiteral("未填写");
        }
        const int row = indexOrAdd(t.rowLabels, label);
        if (row == t.counts.size()) {
            t.counts.append(QList<int>());
        }
        QList<int>& cells = t.counts[row];
        cells.resize(t.columns.size(), 0);
        cells[col] += rs.value(r, 3).toInt();
    }
    for (QList<int>& cells : t.counts) {
        cells.resize(t.columns.size(), 0);
    }
    // Most living first; ties by everyone counted, then by the value's text.
    QList<int> order(t.rowLabels.size());
    std::iota(order.begin(), order.end(), 0);
    auto sum = [&t](int row) {
        return std::accumulate(t.counts[row].begin(), t.counts[row].end(), 0);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (t.counts[a][0] != t.counts[b][0]) {
            return t.counts[a][0] > t.counts[b][0];
        }
        if (sum(a) != sum(b)) {
            return sum(a) > sum(b);
        }
        return t.rowLabels[a] < t.rowLabels[b];
    });
    CountTable sorted = t;
    sorted.rowLabels.clear();
    sorted.counts.clear();
    QList<int> totals(t.columns.size(), 0);
    for (int row : order) {
        sorted.rowLabels << t.rowLabels[row];
        sorted.counts << t.counts[row];
        for (int c = 0; c < t.columns.size(); ++c) {
            totals[c] += t.counts[row][c];
        }
    }
    sorted.rowLabels << kTotal;
    sorted.counts << totals;
    return sorted;
}

CountTable countHouseholds(const ResultSet& rs) {
    CountTable t;
    t.title = QStringLiteral("户规模");
    t.rowHeader = QStringLiteral("户规模");
    t.columns = {QStringLiteral("户数"), QStringLiteral("人数")};
    QList<std::pair<int, int>> sizes;  // people in the household, households of that size
    for (int r = 0; r < rs.rowCount(); ++r) {
        sizes.append({rs.value(r, 0).toInt(), rs.value(r, 1).toInt()});
    }
    std::sort(sizes.begin(), sizes.end());
    int households = 0;
    int people = 0;
    for (const auto& [size, count] : sizes) {
        t.rowLabels << QStringLiteral("%1人户").arg(size);
        t.counts << QList<int>{count, size * count};
        households += count;
        people += size * count;
    }
    t.rowLabels << kTotal;
    t.counts << QList<int>{households, people};
    return t;
}

}  // namespace

int CountTable::value(const QString& row, const QString& col) const {
    const int r = int(rowLabels.indexOf(row));
    const int c = column(col);
    return r < 0 || c < 0 ? 0 : counts[r][c];
}

QString PopulationStats::bandLabel(int band) {
    const int from = band * kBandYears;
    if (from >= kOpenBandFrom) {
        return QStringLiteral("%1岁及以上").arg(kOpenBandFrom);
    }
    return QStringLiteral("%1-%2岁").arg(from).arg(from + kBandYears - 1);
}

PopulationStats PopulationStats::compute(Connection& cn, Scope scope, const QString& name,
                                         const QDate& today) {
    const QString condition = scopeCondition(scope);
    const Params scoped = scope == Scope::Community ? Params{} : Params{name};
    const int day = today.year() * 10000 + today.month() * 100 + today.day();

    PopulationStats stats;
    stats.ages =
        countAges(cn.query(sql::populationByAge(cn.dialect(), condition), Params{day} + scoped));

    Params repeated;
    for (std::size_t i = 0; i < std::size(sql::kPopulationCategoryFields); ++i) {
        repeated += scoped;
    }
    const ResultSet categories = cn.query(sql::populationByCategory(condition), repeated);
    stats.nations = countCategory(categories, QStringLiteral("mz1"), QStringLiteral("民族"));
    stats.education =
        countCategory(categories, QStringLiteral("whcd1"), QStringLiteral("文化程度"));
    stats.marriage = countCategory(categories, QStringLiteral("hyzk1"), QStringLiteral("婚姻状况"));
    stats.temporary =
        countCategory(categories, QStringLiteral("sfzz1"), QStringLiteral("是否暂住"));

    stats.households = countHouseholds(cn.query(sql::householdsBySize(condition), scoped));
    return stats;
}

}  // namespace tessaly
