#include "people/RegisterPage.h"

#include "map/TFMain.h"

namespace tessaly {

RegisterPage::RegisterPage(TFMain& main) : QObject(&main), m_main(main) {}

void RegisterPage::FillSearchColumns() {}

}  // namespace tessaly
