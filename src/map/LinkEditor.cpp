#include "map/LinkEditor.h"

#include "map/TFMain.h"

namespace tessaly {

LinkEditor::LinkEditor(TFMain& main) : QObject(&main), m_main(main) {}

}  // namespace tessaly
