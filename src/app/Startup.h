#pragma once

namespace tessaly {

class TFdm;

// The program: parses the command line, sets up the application folder, connects, and runs
// the main window. Returns the process exit code.
int runTessaly(int argc, char** argv);

// Creates and shows the main window on a connected data module and runs the message loop
// until the window closes. A window that asked to end while it was made ends at once.
int runMainWindow(TFdm& dm);

enum class OfficeStart { Open, WelcomeClosed, ConnectionFailed };

// Brings the application folder AppPath to an open database in Fdm: a folder without an
// office's data first gets the welcome window. A failed connection has shown its message and
// left Fdm empty.
OfficeStart openOffice();

}  // namespace tessaly
