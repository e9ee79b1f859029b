#include "grid/memory_limit.h"

#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Version 1 writes its "no limit" as the largest page-aligned 64-bit count; anything near it means none.
constexpr double kNoLimitAbove = 1e18;

double PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<double>(pages) * static_cast<double>(pageSize);
}

// A limit file's number; 0 for "max", a missing file or anything else that is not a limit.
double LimitIn(const fs::path& file) {
    std::ifstream in(file);
    double value = 0;
    if (!(in >> value) || value <= 0 || value >= kNoLimitAbove) return 0;
    return value;
}

double Least(double a, double b) {
    if (a <= 0) return b;
    if (b <= 0) return a;
    return a < b ? a : b;
}

// The least limit of the group at `group` (a path below root) and of every group above it, root's own included.
double LeastLimitUp(const fs::path& root, const std::string& group, const char* file) {
    std::vector<fs::path> dirs{root};
    for (const fs::path& part : fs::path(group).relative_path())
        if (!part.empty() && part != "." && part != "..") dirs.push_back(dirs.back() / part);
    double least = 0;
    for (const fs::path& dir : dirs) least = Least(least, LimitIn(dir / file));
    return least;
}

bool NamesMemory(const std::string& controllers) {
    std::istringstream list(controllers);
    std::string controller;
    while (std::getline(list, controller, ','))
        if (controller == "memory") return true;
    return false;
}

// What this process has already mapped counts against its address-space limit.
double MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    if (!(statm >> pages)) return 0;
    return pages * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double AddressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    const double left = static_cast<double>(limit.rlim_cur) - MappedBytes();
    return left > 1 ? left : 1;  // a limit already reached still refuses every run
}

}  // namespace

double ControlGroupMemoryLimit(const std::string& procSelfCgroup, const fs::path& cgroupRoot) {
    double least = 0;
    std::istringstream lines(procSelfCgroup);
    std::string line;
    // Each line is "hierarchy:controllers:path"; version 2's single hierarchy is "0::path".
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            // Mounted at the root alone, or beside version 1's hierarchies as "unified".
            least = Least(least, LeastLimitUp(cgroupRoot, group, "memory.max"));
            least = Least(least, LeastLimitUp(cgroupRoot / "unified", group, "memory.max"));
        } else if (NamesMemory(controllers)) {
            least = Least(least, LeastLimitUp(cgroupRoot / "memory", group, "memory.limit_in_bytes"));
        }
    }
    return least;
}

MemoryLimit ProcessMemoryLimit() {
    MemoryLimit limit{PhysicalMemoryBytes(), "this machine's memory"};
    std::ifstream cgroup("/proc/self/cgroup");
    std::stringstream text;
    text << cgroup.rdbuf();
    const double container = ControlGroupMemoryLimit(text.str(), "/sys/fs/cgroup");
    if (container > 0 && (limit.bytes <= 0 || container < limit.bytes))
        limit = {container, "this container's memory limit"};
    const double addressSpace = AddressSpaceLeft();
    if (addressSpace > 0 && (limit.bytes <= 0 || addressSpace < limit.bytes))
        limit = {addressSpace, "the address space this process's limit leaves it (ulimit -v)"};
    return limit;
}
