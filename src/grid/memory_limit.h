#pragma once

#include <filesystem>
#include <string>

// The memory this process can have: the least of the machine's physical memory, the memory limit of the container
// (control group) it runs in and its own address-space limit (ulimit -v), with the name of the one that binds.
struct MemoryLimit {
    double bytes = 0;  // 0: none could be told, no limit
    std::string what;  // for the message, e.g. "this machine's memory"
};
MemoryLimit ProcessMemoryLimit();

// The container's limit as control groups give it: the /proc/self/cgroup text names the group, whose limits (and
// those of the groups above it) lie under cgroupRoot (/sys/fs/cgroup): .../memory.max for version 2 (or
// unified/.../memory.max beside version 1), memory/.../memory.limit_in_bytes for version 1. 0 when no group sets one.
double ControlGroupMemoryLimit(const std::string& procSelfCgroup, const std::filesystem::path& cgroupRoot);
