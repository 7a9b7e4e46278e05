#pragma once

#include "io/DelimitedTextWriter.h"

namespace tessaly {

// Tab-separated text, UTF-8 with BOM; a value holding a tab, a quote or a line break is quoted
// the way Excel's own tab-separated text is.
class TabTextWriter : public DelimitedTextWriter {
public:
    TabTextWriter() : DelimitedTextWriter('\t') {}
};

}  // namespace tessaly
