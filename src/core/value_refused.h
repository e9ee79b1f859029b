#pragma once

#include <stdexcept>
#include <string>

// A value given to the program (an option's, or one that only the answers show out of range) that it refuses:
// main prints the message, one line naming the value and what is accepted, and exits with status 2.
struct ValueRefused : std::runtime_error {
    explicit ValueRefused(const std::string& why) : std::runtime_error(why) {}
};
