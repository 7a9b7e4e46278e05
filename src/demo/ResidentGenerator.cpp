/*
 * Fills the flats of a made-up community with households and turns each person into a row of text
 * fields. populate shuffles the flats and calls household for one after another until enough
 * people live there; household draws the members as a permanent family or as renters, then derives
 * ages, numbers, schooling, jobs and remarks person by person. The weighted choices, dates and
 * shuffle share the generator m_rng, so an added or moved draw changes what follows it. Issued
 * phone and identity numbers are remembered across households. The householder must stand first in
 * every member list, because household reads the head from there.
 */
#include "demo/ResidentGenerator.h"

#include "core/IdentityNumber.h"

#include <algorithm>
#include <tuple>

namespace tessaly {

namespace {

using Choices = QList<std::pair<QString, int>>;

// Weights roughly follow the census shares of the commonest surnames.
const Choices& surnames() {
    // Only the ratio between weights counts, since weighted adds them up itself: a surname of
    // weight 70 comes up ten times as often as one of weight 7. A new entry needs no change
    // elsewhere.
    static const Choices list{
        {QStringLiteral("王"), 71},  {QStringLiteral("李"), 70},  {QStringLiteral("张"), 67},
        {QStringLiteral("刘"), 54},  {QStringLiteral("陈"), 45},  {QStringLiteral("杨"), 31},
        {QStringLiteral("赵"), 23},  {QStringLiteral("黄"), 22},  {QStringLiteral("周"), 21},
        {QStringLiteral("吴"), 20},  {QStringLiteral("徐"), 17},  {QStringLiteral("孙"), 15},
        {QStringLiteral("胡"), 13},  {QStringLiteral("朱"), 13},  {QStringLiteral("高"), 12},
        {QStringLiteral("林"), 12},  {QStringLiteral("何"), 12},  {QStringLiteral("郭"), 12},
        {QStringLiteral("马"), 11},  {QStringLiteral("罗"), 9},   {QStringLiteral("梁"), 8},
        {QStringLiteral("宋"), 8},   {QStringLiteral("郑"), 8},   {QStringLiteral("谢"), 7},
        {QStringLiteral("韩"), 7},   {QStringLiteral("唐"), 7},   {QStringLiteral("冯"), 7},
        {QStringLiteral("于"), 6},   {QStringLiteral("董"), 6},   {QStringLiteral("萧"), 6},
        {QStringLiteral("程"), 6},   {QStringLiteral("曹"), 6},   {QStringLiteral("袁"), 6},
        {QStringLiteral("邓"), 6},   {QStringLiteral("许"), 6},   {QStringLiteral("傅"), 5},
        {QStringLiteral("沈"), 5},   {QStringLiteral("曾"), 5},   {QStringLiteral("彭"), 5},
        {QStringLiteral("吕"), 5},   {QStringLiteral("苏"), 5},   {QStringLiteral("卢"), 5},
        {QStringLiteral("蒋"), 5},   {QStringLiteral("蔡"), 5},   {QStringLiteral("贾"), 4},
        {QStringLiteral("丁"), 4},   {QStringLiteral("魏"), 4},   {QStringLiteral("薛"), 4},
        {QStringLiteral("叶"), 4},   {QStringLiteral("阎"), 4},   {QStringLiteral("余"), 4},
        {QStringLiteral("潘"), 4},   {QStringLiteral("杜"), 4},   {QStringLiteral("戴"), 3},
        {QStringLiteral("夏"), 3},   {QStringLiteral("钟"), 3},   {QStringLiteral("汪"), 3},
        {QStringLiteral("田"), 3},   {QStringLiteral("任"), 3},   {QStringLiteral("姜"), 3},
        {QStringLiteral("范"), 3},   {QStringLiteral("方"), 3},   {QStringLiteral("石"), 3},
        {QStringLiteral("姚"), 3},   {QStringLiteral("谭"), 3},   {QStringLiteral("廖"), 3},
        {QStringLiteral("邹"), 3},   {QStringLiteral("熊"), 3},   {QStringLiteral("金"), 3},
        {QStringLiteral("陆"), 3},   {QStringLiteral("郝"), 2},   {QStringLiteral("孔"), 2},
        {QStringLiteral("白"), 2},   {QStringLiteral("崔"), 2},   {QStringLiteral("康"), 2},
        {QStringLiteral("毛"), 2},   {QStringLiteral("邱"), 2},   {QStringLiteral("秦"), 2},
        {QStringLiteral("江"), 2},   {QStringLiteral("史"), 2},   {QStringLiteral("顾"), 2},
        {QStringLiteral("侯"), 2},   {QStringLiteral("邵"), 2},   {QStringLiteral("孟"), 2},
        {QStringLiteral("龙"), 2},   {QStringLiteral("万"), 2},   {QStringLiteral("段"), 2},
        {QStringLiteral("钱"), 2},   {QStringLiteral("汤"), 2},   {QStringLiteral("尹"), 2},
        {QStringLiteral("黎"), 2},   {QStringLiteral("易"), 2},   {QStringLiteral("常"), 2},
        {QStringLiteral("武"), 2},   {QStringLiteral("乔"), 2},   {QStringLiteral("贺"), 2},
        {QStringLiteral("赖"), 2},   {QStringLiteral("龚"), 2},   {QStringLiteral("文"), 2},
        {QStringLiteral("欧阳"), 1}, {QStringLiteral("司马"), 1}, {QStringLiteral("诸葛"), 1},
    };
    return list;
}

// Empty parts are dropped, so a doubled or trailing space yields no empty name. The long literals
// passed in are joined from several source lines, so each line but the last must end in a space or
// two names would fuse into one.
QStringList split(const char* names) {
    return QString::fromUtf8(names).split(' ', Qt::SkipEmptyParts);
}

// Given names change with the generations; each list holds names typical of one.
const QStringList& givenNames(bool male, int birthYear) {
    static const QStringList maleOld = split(
        "建国 国强 建华 志刚 德明 文华 国平 永生 振华 光明 学军 卫东 红兵 福生 长林 宝山 金生 "
        "树林 德胜 国庆 跃进 荣华 广才 志远 大海 玉林 建平 庆祥 瑞林 福明");
    static const QStringList femaleOld = split(
        "秀英 桂英 秀兰 玉兰 桂兰 淑珍 凤英 玉珍 兰英 秀珍 桂芳 玉梅 红梅 素芬 美华 爱华 建英 "
        "凤兰 翠花 淑英 月娥 金凤 彩霞 玉芳 秀云 桂珍 春兰 冬梅");
    static const QStringList maleMid = split(
        "伟 勇 军 斌 强 磊 涛 明 超 刚 平 辉 鹏 华 海涛 志强 建军 晓东 俊 峰 文斌 国栋 立新 永刚 "
        "卫国 海波 雪峰 春雷 振宇 宏伟 建新 晓明");
    static const QStringList femaleMid = split(
        "丽 芳 敏 静 艳 娟 霞 燕 红 萍 玲 丽华 晓燕 春梅 海燕 雪梅 丽娟 秀丽 美玲 慧 红霞 丽萍 "
        "晓红 艳华 文静 淑芬 玉洁 冬梅 小芳");
    static const QStringList maleYoung = split(
        "浩 鑫 杰 宇 帅 鹏飞 俊杰 晨 旭 凯 浩然 子豪 博文 家豪 一鸣 昊天 天宇 亮 文杰 晓峰 嘉伟 "
        "志豪 思远 明轩 宇航 振东 少华 晨曦 伟杰 俊峰");
    static const QStringList femaleYoung = split(
        "婷 婷婷 雪 倩 颖 琳 晶 佳 欣 蕾 璐 佳怡 思雨 梦瑶 雨欣 诗琪 晓雯 丹丹 嘉欣 怡 静怡 雅琪 "
        "梦洁 晓彤 雨婷 佳慧 思琪 文婷 欣然 海琳");
    static const QStringList maleChild = split(
        "子轩 浩宇 宇轩 梓睿 皓轩 俊熙 子墨 睿 梓豪 铭泽 承泽 奕辰 沐阳 锦程 一鸣 宇辰 浩轩 "
        "梓航 思源 俊宇 天佑 博涵 子骞 嘉懿 明哲 昊然 煜城 逸飞");
    static const QStringList femaleChild = split(
        "欣怡 梓涵 诗涵 可馨 雨桐 一诺 紫萱 梓萱 佳琪 梦琪 若汐 语桐 思涵 馨怡 雨萱 语嫣 芷若 "
        "子涵 若曦 安琪 诗雨 沐晴 欣妍 依诺 梓萌 悦溪 书瑶 可欣");
    // A birth year on a limit belongs to the younger group: 1961 reads the old lists, 1962 the
    // middle ones, 1985 the young ones and 2003 the child ones. The lists are static, which is why
    // a reference to one can be returned.
    if (birthYear < 1962) {
        return male ? maleOld : femaleOld;
    }
    if (birthYear < 1985) {
        return male ? maleMid : femaleMid;
    }
    if (birthYear < 2003) {
        return male ? maleYoung : femaleYoung;
    }
    return male ? maleChild : femaleChild;
}

// Plain character pointers let the table below be constexpr; household converts them when it needs
// them, the code from Latin-1 and the place from UTF-8. The code must be six digits, as it becomes
// the start of an identity number.
struct Origin {
    const char* code;
    const char* place;
};

// Where people who came from elsewhere were first registered.
constexpr Origin kOrigins[] = {
    {"340102", "安徽省合肥市瑶海区"},         {"341221", "安徽省阜阳市临泉县"},
    {"341522", "安徽省六安市霍邱县"},         {"410527", "河南省安阳市内黄县"},
    {"411421", "河南省商丘市民权县"},         {"420106", "湖北省武汉市武昌区"},
    {"430521", "湖南省邵阳市邵东县"},         {"510722", "四川省绵阳市三台县"},
    {"360124", "江西省南昌市进贤县"},         {"370882", "山东省济宁市兖州区"},
    {"321323", "江苏省宿迁市泗阳县"},         {"320826", "江苏省淮安市涟水县"},
    {"130181", "河北省石家庄市辛集市"},       {"500228", "重庆市梁平区"},
    {"450122", "广西壮族自治区南宁市武鸣区"},
};
// Taken from the table, so a new row is drawn without further change.
constexpr int kOriginCount = int(sizeof(kOrigins) / sizeof(kOrigins[0]));
// The codes of the city's own districts.
const QStringList kLocalCodes{QStringLiteral("320102"), QStringLiteral("320104"),
                              QStringLiteral("320105")};

const QStringList kPhonePrefixes = split(
    "130 131 132 133 134 135 136 137 138 139 150 151 152 153 155 156 157 158 159 166 173 176 "
    "177 180 181 182 183 185 186 187 188 189 198 199");

// "name:weight name:weight ..."
Choices weights(const char* list) {
    Choices choices;
    for (const QString& item : split(list)) {
        // The colon parts name from weight, and split has already cut at spaces, so a name can
        // hold neither character. "工人:25" becomes the pair of 工人 and 25.
        const qsizetype colon = item.indexOf(u':');
        choices.append({item.left(colon), item.mid(colon + 1).toInt()});
    }
    return choices;
}

QString text(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace

// today is fixed for the life of the generator: ages, move-in dates and wedding dates are all
// measured from it and not from the clock, so they agree with one another.
ResidentGenerator::ResidentGenerator(quint32 seed, DemoCommunity::Places places, QDate today)
    : m_rng(seed), m_places(std::move(places)), m_today(today) {}

// Draws r below the sum of the weights and walks the list, taking each weight off r until r falls
// inside one. With weights 2 and 3 the sum is 5; r = 3 is not below 2, becomes 1, is below 3 and
// picks the second entry. The list must not be empty and its weights must add up to more than
// zero.
QString ResidentGenerator::weighted(const Choices& choices) {
    int total = 0;
    for (const auto& c : choices) {
        total += c.second;
    }
    int r = int(m_rng.bounded(total));
    for (const auto& c : choices) {
        if (r < c.second) {
            return c.first;
        }
        r -= c.second;
    }
    // With weights that are not negative the loop has already returned, because r starts below
    // their sum; this closes the function for the compiler.
    return choices.last().first;
}

// Both ends can be drawn, and from is the answer when the range is empty or reversed. From 1 to 3
// March there are 2 days, so the draw lies below 3 and dropping its fraction gives an offset of 0,
// 1 or 2.
QDate ResidentGenerator::dateBetween(const QDate& from, const QDate& to) {
    if (to <= from) {
        return from;
    }
    return from.addDays(qint64(m_rng.bounded(double(from.daysTo(to) + 1))));
}

int ResidentGenerator::ageOf(const QDate& birth) const {
    int age = m_today.year() - birth.year();
    // This year's birthday is reached by counting days from the first of the month, because 29
    // February does not exist in most years and would make an invalid date. Someone born on 29
    // February 2000 has the 2023 birthday on 1 March, so on 28 February 2023 the age is still 22.
    if (QDate(m_today.year(), birth.month(), 1).addDays(birth.day() - 1) > m_today) {
        --age;
    }
    return age;
}

QString ResidentGenerator::surname() {
    return weighted(surnames());
}

QString ResidentGenerator::givenName(bool male, int birthYear) {
    return pick(givenNames(male, birthYear));
}

QString ResidentGenerator::ethnicity() {
    // These weights add up to 1000, so 940 stands for 94 per cent.
    static const Choices list{
        {QStringLiteral("汉族"), 940}, {QStringLiteral("回族"), 20},  {QStringLiteral("满族"), 12},
        {QStringLiteral("蒙古族"), 6}, {QStringLiteral("壮族"), 6},   {QStringLiteral("土家族"), 6},
        {QStringLiteral("苗族"), 5},   {QStringLiteral("朝鲜族"), 3}, {QStringLiteral("彝族"), 2},
    };
    return weighted(list);
}

// Joins a three-digit prefix and eight random digits into eleven, and draws afresh until the
// number is one that this generator has not given out. The set m_phones lives as long as the
// generator, so numbers stay unique across households.
QString ResidentGenerator::phone() {
    for (;;) {
        QString number = pick(kPhonePrefixes);
        for (int i = 0; i < 8; ++i) {
            number += QChar('0' + between(0, 9));
        }
        if (!m_phones.contains(number)) {
            m_phones.insert(number);
            return number;
        }
    }
}

QString ResidentGenerator::idNumber(const QString& areaCode, const QDate& birth, bool male) {
    // The last sequence digit is odd for men and even for women.
    int sequence = between(0, 499) * 2 + (male ? 1 : 0);
    // Steps of two keep the parity, and with it the sex, while 500 tries visit all the sequences
    // of that parity: 999 is followed by 1001 % 1000 = 1. The numbers are unique until one area
    // code, birth date and sex has used up all 500; after that a number is given a second time.
    for (int tries = 0; tries < 500; ++tries) {
        const QString id = IdentityNumber::compose(areaCode, birth, sequence);
        if (!m_idNumbers.contains(id)) {
            m_idNumbers.insert(id);
            return id;
        }
        sequence = (sequence + 2) % 1000;
    }
    return IdentityNumber::compose(areaCode, birth, sequence);
}

// Draws what depends on nobody else, the given name and the ethnicity. Callers add the wedding
// date, the birth order and the remark where they apply, and overwrite the ethnicity of children,
// whose value comes from the father.
ResidentGenerator::Member ResidentGenerator::person(const QString& surname, bool male,
                                                    const QDate& birth, const QString& relation) {
    Member m;
    m.surname = surname;
    m.male = male;
    m.birth = birth;
    m.given = givenName(male, birth.year());
    m.relation = relation;
    m.ethnicity = ethnicity();
    return m;
}

QDate ResidentGenerator::marriageDate(const Member& husband, const Member& wife) {
    // Starts from the wife at 21 to 28 years and moves the wedding later if the husband would be
    // under 22.
    QDate d = wife.birth.addYears(between(21, 28)).addDays(between(0, 300));
    const QDate husbandOfAge = husband.birth.addYears(22);
    if (d < husbandOfAge) {
        d = husbandOfAge.addDays(between(0, 200));
    }
    // The wedding has to lie at least 30 days back. This limit is applied last, so it takes
    // precedence over the dates worked out from the two ages.
    const QDate latest = m_today.addDays(-30);
    if (d > latest) {
        d = latest.addDays(-between(0, 300));
    }
    return d;
}

// Returns two people with the householder first, so callers find the husband at index 0 when
// maleHead is set and at index 1 otherwise. Taking up to 364 days off the birthday spreads births
// over the year without changing the age in years.
QList<ResidentGenerator::Member> ResidentGenerator::couple(int husbandAge, bool maleHead) {
    const QDate husbandBirth = m_today.addYears(-husbandAge).addDays(-between(0, 364));
    // The wife is between two years older and five years younger than the husband, but at least
    // 22: a husband of 23 with a draw of 5 would give 18, which is raised to 22.
    const int wifeAge = std::clamp(husbandAge - between(-2, 5), 22, 95);
    const QDate wifeBirth = m_today.addYears(-wifeAge).addDays(-between(0, 364));
    Member husband = person(surname(), true, husbandBirth, {});
    Member wife = person(surname(), false, wifeBirth, {});
    husband.marriage = wife.marriage = marriageDate(husband, wife);
    husband.relation = maleHead ? QStringLiteral("户主") : QStringLiteral("配偶");
    wife.relation = maleHead ? QStringLiteral("配偶") : QStringLiteral("户主");
    return maleHead ? QList<Member>{husband, wife} : QList<Member>{wife, husband};
}

// Lists the children born to a couple who still live at home, oldest first. They take the given
// surname and ethnicity, which callers read from the husband. grandchildren and viaDaughter only
// choose the word for the relation, which is always seen from the householder: a daughter's
// children are named differently from a son's.
QList<ResidentGenerator::Member> ResidentGenerator::children(
    const Member& mother, const QDate& marriage, const QString& surname, const QString& ethnicity,
    bool grandchildren, bool viaDaughter, int maxAge) {
    // Family sizes follow the policy of the years in which the couple married.
    int wanted = 1;
    if (marriage.year() < 1978) {
        wanted = between(2, 3);
    } else if (marriage.year() < 2013) {
        wanted = chance(12) ? 2 : 1;
    } else {
        wanted = chance(35) ? 2 : 1;
    }
    QList<Member> kids;
    // The first birth follows the wedding by 300 to 1400 days, and each later one follows the
    // previous by 540 to 2500 days.
    QDate birth = marriage.addDays(between(300, 1400));
    for (int order = 1; order <= wanted; ++order) {
        // Birth dates only grow from one round to the next, so once a date lies past the mother's
        // 44th birthday or too near today, every later one would as well and the loop can stop.
        if (birth > m_today.addDays(-7) || birth > mother.birth.addYears(44)) {
            break;
        }
        const bool male = chance(52);
        QString relation;
        if (!grandchildren) {
            relation = male ? QStringLiteral("子") : QStringLiteral("女");
        } else if (viaDaughter) {
            relation = male ? QStringLiteral("外孙子") : QStringLiteral("外孙女");
        } else {
            relation = male ? QStringLiteral("孙子") : QStringLiteral("孙女");
        }
        Member kid = person(surname, male, birth, relation);
        kid.ethnicity = ethnicity;
        // The order counts all the children born, including those left out below. With maxAge 28
        // and children of 30 and 27, only the younger is listed, and still as the second child.
        kid.childOrder = order;
        // Older children have moved out.
        if (ageOf(birth) <= maxAge) {
            kids << kid;
        }
        birth = birth.addDays(between(540, 2500));
    }
    return kids;
}

// Draws a kind of household and builds its members, householder first and never an empty list.
// emptyNest is an answer for household, which turns it into a remark; only an elderly couple
// without children in the flat can set it.
QList<ResidentGenerator::Member> ResidentGenerator::permanentFamily(bool& emptyNest) {
    // The weights add up to 100 and can be read as percentages. The names are matched as text
    // below, and a kind without a branch of its own ends up as the elder living alone at the end.
    static const Choices kinds{
        {QStringLiteral("single"), 8},       {QStringLiteral("couple"), 11},
        {QStringLiteral("family"), 38},      {QStringLiteral("threeGenerations"), 14},
        {QStringLiteral("elderCouple"), 13}, {QStringLiteral("elderWithChild"), 9},
        {QStringLiteral("elderAlone"), 7},
    };
    const QString kind = weighted(kinds);
    const bool maleHead = chance(75);
    emptyNest = false;

    if (kind == QLatin1String("single")) {
        const bool male = chance(55);
        const QDate birth = m_today.addYears(-between(22, 38)).addDays(-between(0, 364));
        return {person(surname(), male, birth, QStringLiteral("户主"))};
    }
    if (kind == QLatin1String("couple")) {
        return couple(between(25, 45), maleHead);
    }
    if (kind == QLatin1String("family") || kind == QLatin1String("threeGenerations")) {
        QList<Member> family = couple(between(28, 52), maleHead);
        const Member& husband = family[maleHead ? 0 : 1];
        const Member& wife = family[maleHead ? 1 : 0];
        // The husband's surname and ethnicity pass to the children whichever of the two is the
        // householder. Those over 28 are left out as grown up. The references husband and wife
        // must not be used after this append, since it may move the list's storage.
        family +=
            children(wife, wife.marriage, husband.surname, husband.ethnicity, false, false, 28);
        if (kind == QLatin1String("threeGenerations") && ageOf(family[0].birth) <= 60) {
            // The householder's own parents live with the family.
            const Member head = family[0];
            // The father is made 26 to 33 years older than the head and the mother the same age as
            // him or up to about two and a half years younger. The wedding lies 300 to 800 days
            // before the head's birth, so the head is born within the marriage.
            const QDate fatherBirth =
                head.birth.addYears(-between(26, 33)).addDays(-between(0, 364));
            const QDate motherBirth = fatherBirth.addYears(between(0, 2)).addDays(between(0, 200));
            const QDate parentsMarried = head.birth.addDays(-between(300, 800));
            // One draw settles who is there: 0 to 54 brings both parents, 55 to 69 only the
            // mother, 70 to 99 only the father. The age limits of 95 and 92 can still leave either
            // of them out.
            const int who = between(0, 99);  // both, the father or the mother
            if (who < 70 && ageOf(motherBirth) <= 95) {
                Member mother = person(surname(), false, motherBirth, QStringLiteral("母亲"));
                mother.marriage = parentsMarried;
                family << mother;
            }
            if ((who < 55 || who >= 70) && ageOf(fatherBirth) <= 92) {
                // These are the parents of the head, who may be the wife, so the father takes the
                // head's surname and ethnicity while the mother draws her own.
                Member father = person(head.surname, true, fatherBirth, QStringLiteral("父亲"));
                father.ethnicity = head.ethnicity;
                father.marriage = parentsMarried;
                family << father;
            }
        }
        return family;
    }
    if (kind == QLatin1String("elderCouple")) {
        QList<Member> elders = couple(between(60, 86), maleHead);
        emptyNest = chance(40);
        return elders;
    }
    if (kind == QLatin1String("elderWithChild")) {
        // Whether the elders are a couple or one widowed person, both branches must set these four
        // values, because the grown child's birth date and surname are worked out from them.
        QList<Member> family;
        QString familySurname;
        QDate motherBirth;
        QDate parentsMarried;
        if (chance(70)) {
            family = couple(between(62, 85), maleHead);
            familySurname = family[maleHead ? 0 : 1].surname;
            motherBirth = family[maleHead ? 1 : 0].birth;
            parentsMarried = family[0].marriage;
        } else {
            // Widowed; the children carry the late spouse's surname when the head is a widow.
            const bool male = chance(35);
            const QDate birth = m_today.addYears(-between(66, 88)).addDays(-between(0, 364));
            Member head = person(surname(), male, birth, QStringLiteral("户主"));
            head.marriage = birth.addYears(male ? 22 : 20).addDays(between(0, 300));
            parentsMarried = head.marriage;
            familySurname = male ? head.surname : surname();
            // A widower's late wife is not listed, so her birth date is only estimated as up to
            // four years after his; it serves for the age limit on the child's birth below.
            motherBirth = male ? birth.addYears(between(0, 4)) : birth;
            family << head;
        }
        const QDate childBirth = parentsMarried.addDays(between(300, 3000));
        // The elders stay on their own if the child would now be under 25 or would have been born
        // after the mother turned 42. With a mother born in May 1950, the child has to be born by
        // May 1992.
        if (ageOf(childBirth) < 25 || childBirth > motherBirth.addYears(42)) {
            return family;
        }
        const bool son = chance(60);
        // A later birth date means younger, so a daughter-in-law is up to three years younger than
        // the son and a son-in-law up to three years older than the daughter, give or take 200
        // days.
        const QDate partnerBirth =
            childBirth.addYears(son ? between(0, 3) : -between(0, 3)).addDays(between(-200, 200));
        Member child = person(familySurname, son, childBirth,
                              son ? QStringLiteral("子") : QStringLiteral("女"));
        // Brothers and sisters are not generated, so the place among them is simply drawn.
        child.childOrder = between(1, 2);
        Member partner = person(surname(), !son, partnerBirth,
                                son ? QStringLiteral("儿媳") : QStringLiteral("女婿"));
        // A partner who came out too young is made at least 23. This has to happen before
        // marriageDate, which works from the birth dates of both.
        if (ageOf(partnerBirth) < 23) {
            partner.birth = m_today.addYears(-23).addDays(-between(0, 300));
        }
        // These refer to the local child and partner, not to list entries, so they stay valid
        // while family grows.
        const Member& husband = son ? child : partner;
        const Member& wife = son ? partner : child;
        const QDate married = marriageDate(husband, wife);
        child.marriage = partner.marriage = married;
        family << child << partner;
        // The grandchildren take the surname of their father, which for a daughter's children is
        // the son-in-law's and not the elders'. Only those up to 25 are listed.
        family += children(wife, married, husband.surname, husband.ethnicity, true, !son, 25);
        return family;
    }
    // Living alone after the spouse died.
    const bool male = chance(35);
    const QDate birth = m_today.addYears(-between(65, 92)).addDays(-between(0, 364));
    Member head = person(surname(), male, birth, QStringLiteral("户主"));
    // With a wedding date set, household does not list this person as unmarried.
    head.marriage = birth.addYears(between(22, 27)).addDays(between(0, 300));
    if (ageOf(birth) >= 70) {
        head.remark = QStringLiteral("独居老人");
    }
    return {head};
}

// The counterpart of permanentFamily for rented flats, again with the householder first. shared
// tells household that the members are flatmates and not relatives, so that it can add the remark.
QList<ResidentGenerator::Member> ResidentGenerator::renters(bool& shared) {
    static const Choices kinds{{QStringLiteral("single"), 40},
                               {QStringLiteral("couple"), 30},
                               {QStringLiteral("family"), 15},
                               {QStringLiteral("shared"), 15}};
    const QString kind = weighted(kinds);
    shared = false;
    if (kind == QLatin1String("single")) {
        const QDate birth = m_today.addYears(-between(19, 45)).addDays(-between(0, 364));
        return {person(surname(), chance(60), birth, QStringLiteral("户主"))};
    }
    if (kind == QLatin1String("couple")) {
        return couple(between(23, 40), chance(80));
    }
    if (kind == QLatin1String("family")) {
        const bool maleHead = chance(80);
        QList<Member> family = couple(between(26, 42), maleHead);
        const Member& husband = family[maleHead ? 0 : 1];
        const Member& wife = family[maleHead ? 1 : 0];
        // The limit is 16 here, against 28 in permanent families, so renters are listed with
        // school-age or younger children only.
        family +=
            children(wife, wife.marriage, husband.surname, husband.ethnicity, false, false, 16);
        return family;
    }
    // Workers sharing a flat.
    shared = true;
    // Drawn once outside the loop, so that all the flatmates are of the same sex; surname, age and
    // given name are drawn for each.
    const bool male = chance(60);
    QList<Member> flat;
    const int count = between(2, 3);
    for (int i = 0; i < count; ++i) {
        const QDate birth = m_today.addYears(-between(19, 35)).addDays(-between(0, 364));
        flat << person(surname(), male, birth,
                       i == 0 ? QStringLiteral("户主") : QStringLiteral("其他"));
    }
    return flat;
}

// Gives the level finished or, for those still learning, the level being attended, and sets
// student to tell the two apart. Ages 6 to 17 always attend school, by age; from 18 to 22 three in
// four study. The others draw from a table for their birth years. work needs both results, so this
// has to run first.
QString ResidentGenerator::education(int age, int birthYear, bool& student) {
    student = false;
    if (age < 6) {
        return {};
    }
    if (age <= 17) {
        student = true;
        return age <= 11   ? QStringLiteral("小学")
               : age <= 14 ? QStringLiteral("初中")
                           : QStringLiteral("高中及中专");
    }
    if (age <= 22 && chance(75)) {
        student = true;
        return chance(65) ? QStringLiteral("大学本科") : QStringLiteral("大专");
    }
    // Each of the four tables adds up to 100. A birth year on a limit reads the later table, so
    // 1960 uses before1980.
    static const Choices before1960{{QStringLiteral("小学"), 30},
                                    {QStringLiteral("初中"), 35},
                                    {QStringLiteral("高中及中专"), 25},
                                    {QStringLiteral("大专"), 6},
                                    {QStringLiteral("大学本科"), 4}};
    static const Choices before1980{
        {QStringLiteral("小学"), 8},        {QStringLiteral("初中"), 30},
        {QStringLiteral("高中及中专"), 32}, {QStringLiteral("大专"), 15},
        {QStringLiteral("大学本科"), 13},   {QStringLiteral("硕士研究生"), 2}};
    static const Choices before1995{
        {QStringLiteral("初中"), 12},      {QStringLiteral("高中及中专"), 22},
        {QStringLiteral("大专"), 25},      {QStringLiteral("大学本科"), 32},
        {QStringLiteral("硕士研究生"), 8}, {QStringLiteral("博士研究生"), 1}};
    static const Choices later{{QStringLiteral("高中及中专"), 15},
                               {QStringLiteral("大专"), 25},
                               {QStringLiteral("大学本科"), 45},
                               {QStringLiteral("硕士研究生"), 13},
                               {QStringLiteral("博士研究生"), 2}};
    if (birthYear < 1960) {
        return weighted(before1960);
    }
    if (birthYear < 1980) {
        return weighted(before1980);
    }
    if (birthYear < 1995) {
        return weighted(before1995);
    }
    QString level = weighted(later);
    // A postgraduate degree takes its years.
    if (age < 27 && level == QStringLiteral("博士研究生")) {
        level = QStringLiteral("硕士研究生");
    }
    // Tested after the step above so that both can apply: a doctorate drawn at 23 drops to a
    // master's and then to a bachelor's degree, while at 25 it stops at the master's.
    if (age < 24 && level == QStringLiteral("硕士研究生")) {
        level = QStringLiteral("大学本科");
    }
    return level;
}

// Names an employer that fits the job. Occupations are compared as text with the words in the
// tables of work, so a job added there needs a branch here too, or its workplace stays empty.
QString ResidentGenerator::workplace(const QString& occupation) {
    // The short names have to come without their endings, because the strings below add 市, 区 or 街道
    // where the employer's name needs it.
    const QString& c = m_places.cityShort;
    const QString& d = m_places.districtShort;
    const QString& s = m_places.subDistrictShort;
    const QString& m = m_places.communityShort;
    const auto is = [&](const char* name) { return occupation == QString::fromUtf8(name); };
    if (is("医生") || is("护士")) {
        return pick(QStringList{c + QStringLiteral("市第一人民医院"),
                                d + QStringLiteral("区人民医院"), c + QStringLiteral("市中医院"),
                                s + QStringLiteral("街道社区卫生服务中心")});
    }
    if (is("教师")) {
        return pick(QStringList{c + QStringLiteral("市实验小学"), d + QStringLiteral("区第二中学"),
                                c + QStringLiteral("市第一高级中学"), c + QStringLiteral("大学"),
                                m + QStringLiteral("幼儿园")});
    }
    if (is("工程师") || is("技术员")) {
        return pick(
            QStringList{c + QStringLiteral("市供电公司"), c + QStringLiteral("汽车制造有限公司"),
                        c + QStringLiteral("市自来水公司"), c + QStringLiteral("市燃气公司"),
                        QStringLiteral("宏远建筑工程有限公司")});
    }
    if (is("公务员")) {
        return pick(QStringList{d + QStringLiteral("区人民政府"), s + QStringLiteral("街道办事处"),
                                c + QStringLiteral("市税务局") + d + QStringLiteral("分局"),
                                d + QStringLiteral("区教育局")});
    }
    if (is("职员") || is("会计")) {
        return pick(QStringList{
            c + QStringLiteral("银行") + d + QStringLiteral("支行"),
            c + QStringLiteral("市保险公司"), QStringLiteral("恒通贸易有限公司"),
            QStringLiteral("宏远建筑工程有限公司"), c + QStringLiteral("市会计师事务所")});
    }
    if (is("程序员")) {
        return pick(QStringList{c + QStringLiteral("云谷软件有限公司"),
                                QStringLiteral("星辰网络科技有限公司")});
    }
    if (is("律师")) {
        return QStringLiteral("正衡律师事务所");
    }
    if (is("销售") || is("营业员")) {
        return pick(QStringList{c + QStringLiteral("百货大楼"),
                                QStringLiteral("万家福超市") + s + QStringLiteral("店"),
                                QStringLiteral("恒通贸易有限公司")});
    }
    if (is("司机")) {
        return pick(QStringList{c + QStringLiteral("市公交公司"),
                                QStringLiteral("顺达物流有限公司"),
                                c + QStringLiteral("市出租汽车公司")});
    }
    if (is("快递员")) {
        return QStringLiteral("顺达物流有限公司");
    }
    if (is("工人")) {
        return pick(QStringList{c + QStringLiteral("汽车制造有限公司"),
                                c + QStringLiteral("纺织厂"), c + QStringLiteral("机械厂"),
                                c + QStringLiteral("食品厂")});
    }
    if (is("厨师")) {
        return pick(QStringList{m + QStringLiteral("饭店"), QStringLiteral("老街面馆"),
                                d + QStringLiteral("区第二中学食堂")});
    }
    if (is("保安") || is("保洁员")) {
        return pick(QStringList{QStringLiteral("金盾保安服务公司"),
                                QStringLiteral("绿洲物业管理公司"),
                                c + QStringLiteral("市环卫处")});
    }
    if (is("个体经营") || is("装修工")) {
        return QStringLiteral("个体");
    }
    return {};
}

// Returns the occupation and the workplace, either of which may be empty. The tests run from the
// special cases to the ordinary one: small children, students, the retired, those without work,
// and then a job drawn by schooling.
std::pair<QString, QString> ResidentGenerator::work(int age, bool male, const QString& education,
                                                    bool student, bool temporary) {
    if (age < 3) {
        return {};
    }
    if (age < 6) {
        return {QStringLiteral("学龄前儿童"), m_places.communityShort + QStringLiteral("幼儿园")};
    }
    if (student) {
        QString school;
        // These age steps must match those in education, or a pupil would be sent to a school of
        // another level. From 18 on the level decides instead: 大专 leads to the vocational college
        // and a bachelor's course to the university.
        if (age <= 11) {
            school = m_places.communityShort + QStringLiteral("小学");
        } else if (age <= 14) {
            school = m_places.districtShort + QStringLiteral("区第二中学");
        } else if (age <= 17) {
            school = education == QStringLiteral("高中及中专") && chance(25)
                         ? m_places.cityShort + QStringLiteral("职业技术学校")
                         : m_places.cityShort + QStringLiteral("市第一高级中学");
        } else {
            school = education == QStringLiteral("大专")
                         ? m_places.cityShort + QStringLiteral("职业技术学院")
                         : m_places.cityShort + QStringLiteral("大学");
        }
        return {QStringLiteral("学生"), school};
    }
    // Men count as retired from 60 and women from 55. Students have already returned above.
    if (age >= (male ? 60 : 55)) {
        return {QStringLiteral("离退休人员"), {}};
    }
    if (chance(6)) {
        return {QStringLiteral("无业"), {}};
    }
    // How common each job is among people of that schooling.
    static const Choices skilled =
        weights("职员:25 教师:18 工程师:14 医生:10 公务员:10 程序员:10 会计:10 销售:6 律师:3");
    // The tables need not add up to 100, because weighted uses their real sum. The one above adds
    // up to 106, so 职员 comes up in 25 of 106 draws.
    static const Choices trained = weights(
        "职员:15 技术员:12 销售:12 个体经营:12 工人:12 司机:10 营业员:10 护士:8 厨师:8 会计:5");
    static const Choices manual =
        weights("工人:25 个体经营:15 保洁员:12 司机:12 营业员:12 保安:10 厨师:8 快递员:6");
    static const Choices migrant = weights(
        "工人:15 厨师:12 快递员:12 营业员:12 保安:10 个体经营:12 装修工:10 司机:8 销售:5 保洁员:6");
    QString occupation;
    const bool degree = education == QStringLiteral("大学本科") ||
                        education == QStringLiteral("硕士研究生") ||
                        education == QStringLiteral("博士研究生");
    // Renters without a degree draw from their own table whatever their schooling; with a degree
    // they compete for the same jobs as permanent residents. 大专 does not count as a degree here
    // and reads the table for trained work.
    if (temporary && !degree) {
        occupation = weighted(migrant);
    } else if (degree) {
        occupation = weighted(skilled);
    } else if (education == QStringLiteral("大专") || education == QStringLiteral("高中及中专")) {
        occupation = weighted(trained);
    } else {
        occupation = weighted(manual);
    }
    return {occupation, workplace(occupation)};
}

// Draws the members of one flat, settles what they share (move-in date, owner, home region) and
// then writes one row for each of them, in the order of the member list.
QList<DemoCommunity::Resident> ResidentGenerator::household(const Dwelling& dwelling, int floor,
                                                            int room) {
    const bool temporary = chance(14);
    bool emptyNest = false;
    bool shared = false;
    QList<Member> members = temporary ? renters(shared) : permanentFamily(emptyNest);
    // members is not changed from here on, so this reference and the address comparison for the
    // low-income remark below stay valid.
    const Member& head = members[0];

    // Permanent households came after the building was finished and the head grew up.
    QDate movedIn;
    if (temporary) {
        movedIn = m_today.addDays(-between(20, 4 * 365));
    } else {
        const QDate latest = m_today.addDays(-60);
        // The later of the two dates counts: the building's completion, between March and December
        // of its year, or the head's twentieth birthday. If that lies less than 60 days back or
        // ahead, as with a brand-new building, the move is set up to 300 days before the latest
        // date.
        QDate earliest = std::max(QDate(dwelling.builtYear, between(3, 12), between(1, 28)),
                                  head.birth.addYears(20));
        if (earliest > latest) {
            earliest = latest.addDays(-between(0, 300));
        }
        movedIn = dateBetween(earliest, latest);
    }

    // Drawn once for the flat, so that renters living together all come from the same place.
    const int origin = between(0, kOriginCount - 1);
    const QString localPlace =
        m_places.city + m_places.district + m_places.subDistrict + m_places.community;
    // Permanent families own their flat, in the householder's name or sometimes the spouse's, who
    // stands at index 1 whenever there is one. Renters have a landlord who is not among the
    // residents; the year drawn for him or her only selects the list of given names.
    QString owner = head.surname + head.given;
    if (temporary) {
        const bool male = chance(55);
        owner = surname() + givenName(male, between(1950, 1985));
    } else if (members.size() > 1 && members[1].relation == QStringLiteral("配偶") && chance(12)) {
        owner = members[1].surname + members[1].given;
    }
    const bool lowIncome = !temporary && chance(2);

    QList<DemoCommunity::Resident> rows;
    for (const Member& m : members) {
        DemoCommunity::Resident r;
        const int age = ageOf(m.birth);
        r.building = dwelling.building;
        // Both parts are padded to two digits, so floor 3, room 2 reads "03-02" and the texts sort
        // in the order of the numbers.
        r.room = QStringLiteral("%1-%2")
                     .arg(floor, 2, 10, QLatin1Char('0'))
                     .arg(room, 2, 10, QLatin1Char('0'));
        r.owner = owner;
        r.name = m.surname + m.given;
        r.temporary = temporary ? QStringLiteral("是") : QStringLiteral("否");
        r.sex = m.male ? QStringLiteral("男") : QStringLiteral("女");
        r.relation = m.relation;

        // Renters keep their home registration; some residents were born elsewhere, and a few
        // adults never moved their registration here.
        QString code = pick(kLocalCodes);
        r.registration = localPlace;
        // Children and grandchildren of the householder count as born in the city and keep a local
        // code. The character 孙 occurs in all four words for grandchildren, so one test covers
        // them.
        const bool bornHere = m.relation == QStringLiteral("子") ||
                              m.relation == QStringLiteral("女") || m.relation.contains(u'孙');
        if (temporary) {
            code = QString::fromLatin1(kOrigins[origin].code);
            r.registration = QString::fromUtf8(kOrigins[origin].place);
        } else if (!bornHere && chance(25)) {
            // Drawn for each person, unlike the origin of renters. The code in the identity number
            // records the first registration, so it may point elsewhere while the present
            // registration is local. Of the adults who get here by the 25 per cent chance, 30 per
            // cent are still registered there, or 7.5 per cent in all.
            const int from = between(0, kOriginCount - 1);
            code = QString::fromLatin1(kOrigins[from].code);
            if (chance(30)) {
                r.registration = QString::fromUtf8(kOrigins[from].place);
            }
        }
        r.idNumber = idNumber(code, m.birth, m.male);
        r.ethnicity = m.ethnicity;

        bool student = false;
        r.education = education(age, m.birth.year(), student);
        if (m.marriage.isValid()) {
            r.marital = QStringLiteral("初婚");
            r.marriageDate = text(m.marriage);
        } else {
            r.marital = QStringLiteral("未婚");
        }
        // Filled only for women of 20 to 49 with a wedding date; for everybody else the field
        // stays empty.
        if (!m.male && m.marriage.isValid() && age >= 20 && age <= 49) {
            static const Choices methods{
                {QStringLiteral("上环"), 40},    {QStringLiteral("避孕套"), 28},
                {QStringLiteral("结扎"), 12},    {QStringLiteral("口服避孕药"), 6},
                {QStringLiteral("皮下埋植"), 2}, {QStringLiteral("未避孕"), 12}};
            r.contraception = weighted(methods);
        }
        if (m.childOrder > 0) {
            r.childOrder = QString::number(m.childOrder);
        }
        const auto job = work(age, m.male, r.education, student, temporary);
        r.occupation = job.first;
        r.workplace = job.second;
        // Phones start at 14, and from 80 on about half the people have none. The chance is drawn
        // only for those of 80 or more, since the age is tested first.
        if (age >= 14 && !(age >= 80 && chance(50))) {
            r.phone = phone();
        }
        // Someone born after the household moved in never moved, so the date stays empty.
        if (m.birth <= movedIn) {
            r.moveInDate = text(movedIn);
        }

        r.remarks = m.remark;
        // A person gets one remark at most, and the first that applies wins: the one set with the
        // member, then what holds for the whole household, then the personal ones by chance. A
        // low-income household is marked on the householder's row alone.
        if (r.remarks.isEmpty()) {
            if (shared) {
                r.remarks = QStringLiteral("合租");
            } else if (emptyNest) {
                r.remarks = QStringLiteral("空巢老人");
            } else if (lowIncome && &m == &members[0]) {
                r.remarks = QStringLiteral("低保户");
            } else if (age >= 25 && chance(6)) {
                r.remarks = QStringLiteral("党员");
            } else if (m.male && age >= 30 && chance(2)) {
                r.remarks = QStringLiteral("退役军人");
            } else if (chance(1)) {
                r.remarks = QStringLiteral("残疾人");
            }
        }
        rows << r;
    }
    return rows;
}

// Picks flats at random and fills them until about target people live there, then returns the rows
// in the order of the dwellings, floors and rooms.
QList<DemoCommunity::Resident> ResidentGenerator::populate(const QList<Dwelling>& dwellings,
                                                           int target) {
    struct Slot {
        // building is the index in dwellings, not the number stored in the dwelling, so sorting by
        // it keeps the order of the caller's list.
        int building, floor, room;
    };
    QList<Slot> slots;
    for (int b = 0; b < dwellings.size(); ++b) {
        for (int f = 1; f <= dwellings[b].floors; ++f) {
            for (int r = 1; r <= dwellings[b].roomsPerFloor; ++r) {
                slots << Slot{b, f, r};
            }
        }
    }
    // A Fisher-Yates shuffle: each position from the last down swaps with one at or below it,
    // possibly itself. Taking flats from the front afterwards spreads the empty ones over all the
    // buildings.
    for (qsizetype i = slots.size() - 1; i > 0; --i) {
        slots.swapItemsAt(i, qsizetype(m_rng.bounded(int(i + 1))));
    }
    // At least a sixth of the flats stay empty, even if the target is then missed: of 240 flats at
    // most 200 are used. Multiplying first keeps the whole-number division from losing more than
    // the last fraction.
    const qsizetype maxOccupied = slots.size() * 5 / 6;
    const int wanted = target + between(-100, 100);

    QList<std::pair<Slot, QList<DemoCommunity::Resident>>> households;
    int count = 0;
    // The count is tested between households, so the last one is kept whole and may take the total
    // a few people past wanted.
    for (qsizetype i = 0; i < maxOccupied && count < wanted; ++i) {
        const Slot& s = slots[i];
        households.append({s, household(dwellings[s.building], s.floor, s.room)});
        count += int(households.last().second.size());
    }
    // No two households share a flat, so the keys differ and an unstable sort gives one definite
    // order. Sorting whole households instead of rows keeps the householder ahead of the family.
    std::sort(households.begin(), households.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.building, a.first.floor, a.first.room) <
               std::tie(b.first.building, b.first.floor, b.first.room);
    });
    QList<DemoCommunity::Resident> rows;
    rows.reserve(count);
    for (const auto& h : households) {
        rows += h.second;
    }
    return rows;
}

}  // namespace tessaly
