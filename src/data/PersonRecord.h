#pragma once

#include <QString>

namespace tessaly {

// What a person record of main cannot be stored without: a building and a name, each not
// blank by the program's blank rule (TrimBlanks). The same rule holds for the entry window,
// every post of a dataset on main and the import.
namespace personrecord {

inline constexpr const char* kBuildingMissing = "单位或组楼号不能为空";
inline constexpr const char* kNameMissing = "姓名不能为空";

// Empty after TrimBlanks: an ideographic space is not blank.
bool isBlank(const QString& text);
// The entry window's message for the first required field that is blank, else empty text.
QString missingField(const QString& building, const QString& name);

}  // namespace personrecord

}  // namespace tessaly
