#pragma once

namespace tessaly {

// The program: parses the command line, sets up the application folder, connects, and runs
// the main window. Returns the process exit code.
int runTessaly(int argc, char** argv);

}  // namespace tessaly
