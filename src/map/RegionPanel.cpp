#include "map/RegionPanel.h"

#include "map/TFMain.h"

namespace tessaly {

RegionPanel::RegionPanel(TFMain& main) : QObject(&main), m_main(main) {}

void RegionPanel::BuildRegionTree() {}

}  // namespace tessaly
