#pragma once

#include "io/DelimitedTextWriter.h"

namespace tessaly {

// Comma-separated values (RFC 4180), UTF-8 with BOM.
class CsvWriter : public DelimitedTextWriter {
public:
    CsvWriter() : DelimitedTextWriter(',') {}
};

}  // namespace tessaly
