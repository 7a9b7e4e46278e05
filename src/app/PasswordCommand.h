#pragma once

namespace tessaly {

// tessaly --home DIR --change-password, for scripts: reads the old password and the new one
// twice from standard input, one a line (unechoed when typed on a terminal, never from the
// command line), changes the password of the database of AppPath and reports on the standard
// streams. Returns the exit code: 0 when the password was changed.
int changePasswordFromConsole();

}  // namespace tessaly
