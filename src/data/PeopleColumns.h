#pragma once

#include "core/Masking.h"

#include <QString>
#include <array>

namespace tessaly {

// The twenty text columns of the register table main, in their fixed order.
struct PeopleColumn {
    const char* field;      // column of main
    const char* caption;    // caption of the entry window and the import
    const char* gridTitle;  // title of the register grid and the query window
    int width;              // column width in characters (the entry window limits input to it)
};

inline constexpr std::array<PeopleColumn, 20> kPeopleColumns{{
    {"dwhzlh1", "单位或组楼号", "单位或组楼号", 50},
    {"fh1", "房号", "房号", 20},
    {"fz1", "房主", "房主", 30},
    {"xm1", "姓名", "姓名", 30},
    {"sfzz1", "是否暂住", "是 否暂住", 10},
    {"xb1", "性别", "性别", 10},
    {"yhzgx1", "与户主关系", "与户主关系", 20},
    {"sfzh1", "身份证号", "身份证号", 20},
    {"hkszd1", "户口所在地", "户口所在地", 100},
    {"mz1", "民族", "民族", 20},
    {"whcd1", "文化程度", "文化程度", 20},
    {"hyzk1", "婚姻状况", "婚姻状况", 10},
    {"jhsj1", "结婚时间", "结婚时间", 20},
    {"bycs1", "避孕措施", "避孕措施", 20},
    {"hc1", "孩次", "孩次", 10},
    {"zy1", "职业", "职业", 50},
    {"fwcs1", "服务处所", "服务处所", 100},
    {"lxdh1", "联系电话", "联系电话", 30},
    {"lrsj1", "流入时间", "流入 时间", 20},
    {"bzb1", "备注", "备 注", 200},
}};

// Beside the twenty: a person's status (empty while living here, else 迁出 or 死亡) and the day
// it changed. Neither is one of the register's columns.
inline constexpr const char* kStatusField = "zt1";
inline constexpr const char* kStatusDateField = "ztrq1";

// The import's description of main, as handed to inport_from_xls.
inline constexpr const char* kImportFields =
    "dwhzlh1,fh1,fz1,xm1,sfzz1,xb1,yhzgx1,sfzh1,hkszd1,mz1,whcd1,hyzk1,jhsj1,bycs1,hc1,zy1,fwcs1,"
    "lxdh1,lrsj1,bzb1";
inline constexpr const char* kImportCaptions =
    "单位或组楼号,房号,房主,姓名,是否暂住,性别,与户主关系,身份证号,户口所在地,民族,文化程度,"
    "婚姻状况,结婚时间,避孕措施,孩次,职业,服务处所,联系电话,流入时间,备 注";

// What exports and printouts hide of a column of main when the clerk asks for it.
inline Masking::Kind peopleFieldMask(const QString& field) {
    if (field.compare(QLatin1String("sfzh1"), Qt::CaseInsensitive) == 0) {
        return Masking::Kind::IdentityNumber;
    }
    if (field.compare(QLatin1String("lxdh1"), Qt::CaseInsensitive) == 0) {
        return Masking::Kind::Phone;
    }
    return Masking::Kind::None;
}

inline QString peopleField(int i) {
    return QString::fromLatin1(kPeopleColumns[i].field);
}

}  // namespace tessaly
