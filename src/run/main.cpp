#include <cstdio>
#include <exception>

#include "run/driver.h"
#include "run/run_stop.h"

int main(int, char**) {
    try {
        return RunCalculator();
    } catch (const RunStopped& stop) {
        std::fflush(stdout);
        std::fprintf(stderr, "tcfreq: %s\n", stop.what());
        return 1;
    } catch (const std::exception& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "tcfreq: %s\n", failure.what());
        return 1;
    }
}
