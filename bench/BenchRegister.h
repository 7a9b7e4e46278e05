/*
 * Fills the register's main table and makes register rows in memory, without reading a file.
 * fillRegister takes rows from the caller's rowAt, inserts at most 10,000 of them one at a time
 * and lets the database multiply them by copying. makeRows draws its rows through the helpers in
 * detail, which share one generator passed by reference, so the order of the draws decides what
 * each row holds. Both treat a row as a list of cells matched to the columns by position alone.
 */
#pragma once

#include "data/Connection.h"
#include "data/PeopleColumns.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

// Register rows of believable content for the export benchmarks: names, 18-digit identity
// numbers, addresses, dates, a few remarks with quotes; and the filling of a register.
namespace tessaly::bench {

// How many people a fill writes one by one; the rest are copies of them.
inline int writtenPeople(int people) {
    return std::min(people, 10000);
}

// Fills the register with people: the first writtenPeople(people) as rowAt(i) gives them, the
// twenty fields of the register in order, then those copied onto themselves up to the count.
inline void fillRegister(Connection& cn, int people, const std::function<QStringList(int)>& rowAt) {
    // Names and marks grow in one loop, so there is one mark for each column; a row from rowAt
    // must bring as many cells, in the same order.
    QStringList fields;
    QStringList marks;
    for (int i = 0; i < int(kPeopleColumns.size()); ++i) {
        fields << peopleField(i);
        marks << QStringLiteral("?");
    }
    const QString columns = fields.join(u',');
    const QString insert =
        QStringLiteral("insert into main(%1) values(%2)").arg(columns, marks.join(u','));
    const int first = writtenPeople(people);
    Transaction tx(cn);
    for (int i = 0; i < first; ++i) {
        Params values;
        for (const QString& cell : rowAt(i)) {
            values << cell;
        }
        cn.exec(insert, values);
    }
    // Each pass doubles the rows, and the limit cuts the last pass to what is still needed: for
    // 25,000 people, 10,000 are written, then 10,000 and 5,000 copied. At 10,000 people or fewer
    // the loop does not run.
    for (int have = first; have < people; have *= 2) {
        cn.exec(QStringLiteral("insert into main(%1) select %1 from main order by id limit ?")
                    .arg(columns),
                {std::min(have, people - have)});
    }
    tx.commit();
}

namespace detail {

// The list must not be empty. A value listed more than once is drawn that much more often.
inline QString pick(QRandomGenerator& rng, const QStringList& list) {
    return list[int(rng.bounded(quint32(list.size())))];
}

inline QString digits(QRandomGenerator& rng, int count) {
    QString s;
    for (int i = 0; i < count; ++i) {
        s += QChar(u'0' + rng.bounded(10));
    }
    return s;
}

// An 18-digit identity number with its check character.
inline QString identityNumber(QRandomGenerator& rng) {
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    // 6 + 4 + 2 + 2 + 3 digits make the 17 that the weights cover; the zero padding keeps that
    // length.
    const QString body = pick(rng, {"110105", "440106", "320102", "510104", "130102"}) +
                         QString::number(1940 + rng.bounded(80)) +
                         QStringLiteral("%1").arg(1 + rng.bounded(12), 2, 10, QChar(u'0')) +
                         QStringLiteral("%1").arg(1 + rng.bounded(28), 2, 10, QChar(u'0')) +
                         digits(rng, 3);
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        sum += body[i].digitValue() * weights[i];
    }
    // A weighted sum of 116 leaves 116 % 11 = 6 and takes checks[6], '6'; a remainder of 2 gives
    // the X.
    return body + QChar::fromLatin1(checks[sum % 11]);
}

// Days stop at 28, so every month drawn gives a real date.
inline QString date(QRandomGenerator& rng) {
    return QStringLiteral("%1-%2-%3")
        .arg(1970 + rng.bounded(50))
        .arg(1 + rng.bounded(12), 2, 10, QChar(u'0'))
        .arg(1 + rng.bounded(28), 2, 10, QChar(u'0'));
}

}  // namespace detail

inline std::vector<QStringList> makeRows(int count) {
    using namespace detail;
    // The fixed seed repeats the same rows on each run, and count takes no part in the draws, so a
    // shorter list is the beginning of a longer one.
    QRandomGenerator rng(20240601);
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨",
                               "黄", "赵", "吴", "周", "徐", "孙"};
    const QStringList given{"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊",   "军",
                            "洋", "勇", "艳", "杰",   "娟", "涛", "明", "超", "秀兰", "霞"};
    auto name = [&] {
        return pick(rng, surnames) + pick(rng, given) + pick(rng, {"", "华", "平"});
    };
    std::vector<QStringList> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Drawn ahead of the row because two cells may share it: the fourth repeats it about one
        // time in three.
        const QString owner = name();
        rows.push_back({
            QStringLiteral("%1区%2号楼%3单元")
                .arg(pick(rng, {"东", "西", "南", "北"}))
                .arg(1 + rng.bounded(40))
                .arg(1 + rng.bounded(6)),
            QStringLiteral("%1%2")
                .arg(1 + rng.bounded(30))
                .arg(1 + rng.bounded(4), 2, 10, QChar(u'0')),
            owner,
            rng.bounded(3) == 0 ? owner : name(),
            pick(rng, {"否", "否", "否", "是"}),
            pick(rng, {"男", "女"}),
            pick(rng, {"户主", "配偶", "子", "女", "父亲", "母亲", "孙子"}),
            identityNumber(rng),
            pick(rng, {"北京市海淀区", "广东省广州市天河区", "江苏省南京市玄武区",
                       "四川省成都市锦江区"}) +
                QStringLiteral("%1路%2号")
                    .arg(pick(rng, {"中山", "人民", "建设", "解放"}))
                    .arg(rng.bounded(300)),
            pick(rng, {"汉族", "汉族", "汉族", "回族", "满族", "壮族"}),
            pick(rng, {"小学", "初中", "高中", "大专", "本科", "研究生"}),
            pick(rng, {"未婚", "已婚", "离婚", "丧偶"}),
            rng.bounded(2) ? date(rng) : QString(),
            pick(rng, {"", "", "上环", "结扎", "药具"}),
            QString::number(rng.bounded(4)),
            pick(rng, {"工人", "教师", "医生", "个体", "退休", "学生", "无业"}),
            pick(rng, {"", "市第一中学", "区人民医院", "某某科技有限公司", "街道办事处"}),
            QStringLiteral("1%1").arg(digits(rng, 10)),
            rng.bounded(4) == 0 ? date(rng) : QString(),
            rng.bounded(5) == 0 ? QStringLiteral("备注：\"临时\"，待核实") : QString(),
        });
    }
    return rows;
}

}  // namespace tessaly::bench
