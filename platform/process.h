// Starting another program hidden and without waiting for it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] with the arguments as given (no shell sees them), standard
// input, output and error on /dev/null, in `workingFolder`, in a session of
// its own and detached, so that no zombie is left behind; returns once the
// program has been executed, without waiting for it to end. argv[0] without
// "/" is looked up in PATH; a relative path is taken from the current folder.
// Raises 53 when the program is missing or cannot be executed, 76 when the
// working folder is missing, 5 for an empty argv. Safe in a threaded process.
void StartHidden(const std::vector<std::string>& argv, const std::string& workingFolder);

// The same, handing the program the open descriptors `inherit` under their
// own numbers (every other descriptor is closed on exec as before) and adding
// `environment` ("NAME=value" entries) to the caller's environment.
void StartHidden(const std::vector<std::string>& argv, const std::string& workingFolder,
                 const std::vector<int>& inherit, const std::vector<std::string>& environment);

}  // namespace platform
