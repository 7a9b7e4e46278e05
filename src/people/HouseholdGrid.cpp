#include "people/HouseholdGrid.h"

#include "map/TFMain.h"

namespace tessaly {

HouseholdGrid::HouseholdGrid(TFMain& main) : QObject(&main), m_main(main) {}

}  // namespace tessaly
