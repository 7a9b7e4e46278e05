#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

class ConfigIni;
class Connection;

// The names a link cannot take, checked before anything is written. People are tied to their
// building by its name, so a building name is unique across all areas. A link's pictures are
// named after it, so no link may take a name whose picture is one of the front page's files.
class LinkNameRules {
public:
    LinkNameRules(Connection& cn, const ConfigIni& ini) : m_cn(cn), m_ini(ini) {}

    // Why an area may not be called name, or "" when it may.
    QString areaRefusal(const QString& name) const;
    // Why a building may not be called name, or "" when it may. id: the building being
    // renamed (0 for a new one); area: the area it lies in, used in the suggestion.
    QString buildingRefusal(const QString& name, int id, const QString& area) const;
    // The front page's files in image/: the community map and the files inittree.ini names.
    QStringList frontPageFiles() const;

private:
    QString reservedRefusal(const QString& name, const QStringList& suffixes) const;

    Connection& m_cn;
    const ConfigIni& m_ini;
};

}  // namespace tessaly
