#include <cstdio>

#include "fuzz_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The dialogue's console is of no interest here and would only slow the search.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
    FuzzOneInput(data, size);
    return 0;
}
