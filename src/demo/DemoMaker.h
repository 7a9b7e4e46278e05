#pragma once

#include <QString>

namespace tessaly {

// Writes a complete demo application folder: the encrypted database with a believable
// community, the map, plan and photo pictures, the marker bitmap and inittree.ini. The same
// seed always gives the same folder.
class DemoMaker {
public:
    explicit DemoMaker(quint32 seed = 20111128) : m_seed(seed) {}

    // Refuses (AppError) a folder that already holds vemra.udl, before anything is written.
    // Needs a QGuiApplication for the fonts. The database password is AppSettings::dbPassword().
    // With the database kind SQL the residents go to the server the folder's dorn.udl names
    // instead, which must hold neither people nor links.
    void make(const QString& folder) const;

private:
    quint32 m_seed;
};

}  // namespace tessaly
