#pragma once

#include <stdexcept>
#include <string>

// The one way out of a run that cannot go on: main prints the message to standard error and exits with status 1.
struct RunStopped : std::runtime_error {
    explicit RunStopped(const std::string& why) : std::runtime_error(why) {}
};
