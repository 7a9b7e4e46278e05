#pragma once

#include <QIcon>

namespace tessaly {

// The program's own pictures, drawn as SVG so they stay sharp at any screen scale.
class Icons {
public:
    // The program's icon: the window icon and the desktop entry's.
    static QIcon program();
    // A tool picture by its file name in the icon set (":/icons/<name>.svg").
    static QIcon tool(const char* name);
};

}  // namespace tessaly
