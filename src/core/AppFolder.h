#pragma once

#include <QString>

namespace tessaly {

// Which folder the program works in when it starts. Everything an office keeps lives there.
class AppFolder {
public:
    // What start-up knows when it picks the folder; empty texts are absent.
    struct Candidates {
        QString home;              // --home DIR
        QString environment;       // TESSALY_HOME
        QString executableFolder;  // the folder of the running program
        bool executableHoldsData = false;
        bool executableWritable = false;
        QString remembered;  // the folder the clerk chose on an earlier start
        bool rememberedHoldsData = false;
        QString dataLocation;  // the user's own data folder
    };

    // --home, then TESSALY_HOME, as given. Otherwise the executable's folder when it holds an
    // office's data and may be written (a copied office folder, the build tree), then the
    // remembered folder while it still holds data, else the user's data folder.
    static QString choose(const Candidates& candidates);
    // The candidates of this process: its command line value, environment, user settings and
    // what the folders hold.
    static Candidates current(const QString& homeOption);

    // True when the folder holds vemra.udl or inittree.ini: an office's data, never overwritten.
    static bool holdsData(const QString& folder);

    // The folder chosen in the welcome window, kept in the user's settings for the next start.
    static QString remembered();
    static void remember(const QString& folder);
};

}  // namespace tessaly
