#include "map/FrontPage.h"

#include "map/TFMain.h"

namespace tessaly {

FrontPage::FrontPage(TFMain& main) : QObject(&main), m_main(main) {}

}  // namespace tessaly
