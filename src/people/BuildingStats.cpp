#include "people/BuildingStats.h"

#include "map/TFMain.h"

namespace tessaly {

BuildingStats::BuildingStats(TFMain& main) : QObject(&main), m_main(main) {}

void BuildingStats::ShowBuildingStats() {}

}  // namespace tessaly
