#include "map/MapNavigator.h"

#include "map/TFMain.h"

namespace tessaly {

MapNavigator::MapNavigator(TFMain& main) : QObject(&main), m_main(main) {}

void MapNavigator::ShowCommunityMap() {}

void MapNavigator::ShowAreaPlan() {}

}  // namespace tessaly
