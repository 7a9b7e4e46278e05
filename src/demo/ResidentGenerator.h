#pragma once

#include "demo/DemoCommunity.h"

#include <QDate>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QString>

namespace tessaly {

// Makes the households of the demo register: believable families, renters and elderly people,
// with names of their generation, identity numbers that agree with sex and birth date, and
// schooling, work and dates that fit their age.
class ResidentGenerator {
public:
    struct Dwelling {
        QString building;
        int floors = 0;
        int roomsPerFloor = 0;
        int builtYear = 0;
    };

    ResidentGenerator(quint32 seed, DemoCommunity::Places places, QDate today);

    // Fills randomly chosen rooms until about target people live there, leaving at least a
    // sixth of the rooms empty. Rows come in building and room order, the householder first in
    // each room, so the household grid shows the householder's name.
    QList<DemoCommunity::Resident> populate(const QList<Dwelling>& dwellings, int target);

private:
    struct Member {
        QString surname;
        QString given;
        bool male = false;
        QDate birth;
        QString relation;
        QDate marriage;  // null when unmarried
        int childOrder = 0;
        QString ethnicity;
        QString remark;
    };

    QList<DemoCommunity::Resident> household(const Dwelling& dwelling, int floor, int room);
    QList<Member> permanentFamily(bool& emptyNest);
    QList<Member> renters(bool& shared);
    QList<Member> couple(int husbandAge, bool maleHead);
    QList<Member> children(const Member& mother, const QDate& marriage, const QString& surname,
                           const QString& ethnicity, bool grandchildren, bool viaDaughter,
                           int maxAge);
    Member person(const QString& surname, bool male, const QDate& birth, const QString& relation);
    QDate marriageDate(const Member& husband, const Member& wife);

    QString surname();
    QString givenName(bool male, int birthYear);
    QString ethnicity();
    QString phone();
    QString idNumber(const QString& areaCode, const QDate& birth, bool male);
    QString education(int age, int birthYear, bool& student);
    std::pair<QString, QString> work(int age, bool male, const QString& education, bool student,
                                     bool temporary);
    QString workplace(const QString& occupation);
    int ageOf(const QDate& birth) const;

    int between(int lo, int hi) { return int(m_rng.bounded(lo, hi + 1)); }
    bool chance(int percent) { return int(m_rng.bounded(100)) < percent; }
    template <typename T>
    const T& pick(const QList<T>& list) {
        return list[qsizetype(m_rng.bounded(int(list.size())))];
    }
    QString weighted(const QList<std::pair<QString, int>>& choices);
    QDate dateBetween(const QDate& from, const QDate& to);

    QRandomGenerator m_rng;
    DemoCommunity::Places m_places;
    QDate m_today;
    QSet<QString> m_idNumbers;
    QSet<QString> m_phones;
};

}  // namespace tessaly
