#include "data/PopulationStats.h"

#include "core/IdentityNumber.h"
#include "core/Text.h"
#include "data/ResultSet.h"
#include "data/Statements.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace tessaly {

namespace {

const QString kMale = QStringLiteral("男");
const QString kFemale = QStringLiteral("女");
const QString kLiving = QStringLiteral("在住");
const QString kTotal = QStringLiteral("合计");

// The columns of the statement, in its order.
enum Column { Building, Room, Sex, Status, Number, Nation, Education, Marriage, Temporary };
constexpr int kCategories = 4;  // Nation … Temporary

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

// An identity number as stored, blanks trimmed, copied into buffer: they are ASCII, so no
// string is made for each person. A null view where the bytes are not ASCII or too many.
QStringView asciiTrimmed(QByteArrayView bytes, char16_t (&buffer)[24]) {
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && uchar(bytes[from]) <= 0x20) {
        ++from;
    }
    while (to > from && uchar(bytes[to - 1]) <= 0x20) {
        --to;
    }
    if (to - from > qsizetype(std::size(buffer))) {
        return {};
    }
    for (qsizetype i = from; i < to; ++i) {
        if (uchar(bytes[i]) >= 0x80) {
            return {};
        }
        buffer[i - from] = char16_t(bytes[i]);
    }
    return QStringView(buffer, to - from);
}

// One pass over the people. Texts are compared as stored bytes and turned into labels once per
// distinct value, so a hundred thousand people cost little more than reading them.
class Counter {
public:
    Counter(const ResultSet& rs, const QDate& today) : m_rs(rs), m_today(today) {
        m_statuses << QStringLiteral("迁出") << QStringLiteral("死亡");
        m_ages.fill(QList<int>(3, 0), PopulationStats::bandCount() + 1);
        m_households.reserve(rs.rowCount());
        for (int row = 0; row < rs.rowCount(); ++row) {
            add(row);
        }
    }

    CountTable ages() const;
    CountTable category(int which, const QString& title) const;
    CountTable households() const;

private:
    void add(int row);
    // A null stands apart from an empty text, as in a grouping: NUL is never stored.
    QByteArrayView storedOrNull(int row, int col) const {
        return m_rs.isNull(row, col) ? QByteArrayView("", 1) : m_rs.utf8(row, col);
    }
    // -1 for the living, else the index of the status in m_statuses.
    int statusOf(int row);
    // 0 男, 1 女, 2 unknown: the field where it says 男 or 女, else the identity number.
    int sexOf(int row, QStringView number);

    const ResultSet& m_rs;
    QDate m_today;
    QStringList m_statuses;
    QHash<QByteArrayView, int> m_statusOfText;
    QHash<QByteArrayView, int> m_sexOfText;
    QList<QList<int>> m_ages;                                 // living: [band or unknown][sex]
    QList<QList<int>> m_statusBySex;                          // [status][sex]
    QHash<QByteArrayView, QList<int>> m_values[kCategories];  // value: [living, statuses…]
    // Building and room, as stored: living people. The keys point into the result set.
    QHash<std::pair<QByteArrayView, QByteArrayView>, int> m_households;
};

int Counter::statusOf(int row) {
    if (m_rs.isNull(row, Status)) {
        return -1;
    }
    const QByteArrayView raw = m_rs.utf8(row, Status);
    auto it = m_statusOfText.constFind(raw);
    if (it == m_statusOfText.constEnd()) {
        // A status without text still is one, so it is never counted as living.
        QString label = TrimBlanks(m_rs.text(row, Status));
        if (label.isEmpty()) {
            label = QStringLiteral("其他状态");
        }
        int index = int(m_statuses.indexOf(label));
        if (index < 0) {
            m_statuses << label;
            index = int(m_statuses.size()) - 1;
        }
        it = m_statusOfText.insert(raw, index);
    }
    return *it;
}

int Counter::sexOf(int row, QStringView number) {
    const QByteArrayView raw = m_rs.utf8(row, Sex);
    auto it = m_sexOfText.constFind(raw);
    if (it == m_sexOfText.constEnd()) {
        const QString given = TrimBlanks(m_rs.text(row, Sex));
        it = m_sexOfText.insert(raw, given == kMale ? 0 : given == kFemale ? 1 : -1);
    }
    if (*it >= 0) {
        return *it;
    }
    const std::optional<bool> male = IdentityNumber::isMale(number);
    return male ? (*male ? 0 : 1) : 2;
}

void Counter::add(int row) {
    const int status = statusOf(row);
    char16_t buffer[24];
    QStringView number = asciiTrimmed(m_rs.utf8(row, Number), buffer);
    QString decoded;
    if (number.isNull()) {
        decoded = TrimBlanks(m_rs.text(row, Number));
        number = decoded;
    }
    const int sex = sexOf(row, number);
    if (status < 0) {
        const int age = IdentityNumber::ageOn(number, m_today);
        const int bands = PopulationStats::bandCount();
        ++m_ages[age < 0 ? bands : std::min(age / PopulationStats::kBandYears, bands - 1)][sex];
        ++m_households[{storedOrNull(row, Building), storedOrNull(row, Room)}];
    } else {
        while (m_statusBySex.size() <= status) {
            m_statusBySex.append(QList<int>(3, 0));
        }
        ++m_statusBySex[status][sex];
    }
    for (int c = 0; c < kCategories; ++c) {
        QList<int>& counts = m_values[c][m_rs.utf8(row, Nation + c)];
        if (counts.size() < status + 2) {
            counts.resize(status + 2, 0);
        }
        ++counts[status + 1];
    }
}

CountTable Counter::ages() const {
    const int bands = PopulationStats::bandCount();
    CountTable t;
    t.title = QStringLiteral("年龄性别");
    t.rowHeader = QStringLiteral("年龄段");
    t.columns = {kMale, kFemale, QStringLiteral("性别不详"), kTotal};
    for (int b = 0; b < bands; ++b) {
        t.rowLabels << PopulationStats::bandLabel(b);
    }
    t.rowLabels << QStringLiteral("年龄不详") << QStringLiteral("在住合计") << m_statuses;
    t.counts = m_ages;
    QList<int> living(3, 0);
    for (const QList<int>& row : m_ages) {
        for (int s = 0; s < 3; ++s) {
            living[s] += row[s];
        }
    }
    t.counts << living;
    for (int s = 0; s < m_statuses.size(); ++s) {
        t.counts << m_statusBySex.value(s, QList<int>(3, 0));
    }
    for (QList<int>& row : t.counts) {
        row << row[0] + row[1] + row[2];
    }
    return t;
}

CountTable Counter::category(int which, const QString& title) const {
    CountTable t;
    t.title = title;
    t.rowHeader = title;
    t.columns = QStringList{kLiving} + m_statuses;
    // Values alike once trimmed (" 汉族 " and "汉族", an empty and a missing one) are one row.
    QHash<QString, int> rowOf;
    for (auto it = m_values[which].cbegin(); it != m_values[which].cend(); ++it) {
        QString label = TrimBlanks(QString::fromUtf8(it.key()));
        if (label.isEmpty()) {
            label = QStringLiteral("未填写");
        }
        auto row = rowOf.constFind(label);
        if (row == rowOf.constEnd()) {
            row = rowOf.insert(label, int(t.rowLabels.size()));
            t.rowLabels << label;
            t.counts << QList<int>(t.columns.size(), 0);
        }
        for (int c = 0; c < it->size(); ++c) {
            t.counts[*row][c] += it->at(c);
        }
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

CountTable Counter::households() const {
    CountTable t;
    t.title = QStringLiteral("户规模");
    t.rowHeader = QStringLiteral("户规模");
    t.columns = {QStringLiteral("户数"), QStringLiteral("人数")};
    QMap<int, int> bySize;  // people in the household: households of that size
    for (int people : m_households) {
        ++bySize[people];
    }
    int households = 0;
    int people = 0;
    for (auto it = bySize.cbegin(); it != bySize.cend(); ++it) {
        t.rowLabels << QStringLiteral("%1人户").arg(it.key());
        t.counts << QList<int>{it.value(), it.key() * it.value()};
        households += it.value();
        people += it.key() * it.value();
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
    const ResultSet people = cn.query(sql::populationRows(scopeCondition(scope)),
                                      scope == Scope::Community ? Params{} : Params{name});
    const Counter counter(people, today);
    PopulationStats stats;
    stats.ages = counter.ages();
    stats.nations = counter.category(Nation - Nation, QStringLiteral("民族"));
    stats.education = counter.category(Education - Nation, QStringLiteral("文化程度"));
    stats.marriage = counter.category(Marriage - Nation, QStringLiteral("婚姻状况"));
    stats.temporary = counter.category(Temporary - Nation, QStringLiteral("是否暂住"));
    stats.households = counter.households();
    return stats;
}

}  // namespace tessaly
