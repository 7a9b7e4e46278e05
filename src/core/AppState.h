#pragma once

#include <QString>

// Process-wide state, set up before any window or database object exists.
namespace tessaly {

// The application folder, with its final separator; every file of the system lives below it.
extern QString AppPath;
extern bool DbConnected;
extern QString DbKind;
// Scratch text in which a handler assembles a statement just before running it.
extern QString SqlText;

inline constexpr const char* kAppTitle = "OrveloTessaly";
// The name of the desktop entry, the icon and the AppStream metainfo of the installed program.
inline constexpr const char* kDesktopId = "com.example.orvelo.tessaly";

// Sets AppPath (a trailing separator is added) and makes the working folders back, temp, report.
void setupAppPath(const QString& folder);

}  // namespace tessaly
