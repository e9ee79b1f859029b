// Loaded into the program under test (LD_PRELOAD) to make its memory run out at a chosen moment: with
// TCFREQ_FAIL_ALLOCATION=<bytes>:<n>, the n-th allocation of at least that many bytes and every later one throw
// std::bad_alloc, as they would when the system has no more to give. Smaller allocations go through, so that the
// run reaches the moment and can still say why it stops.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

struct Failure {
    std::size_t bytes = 0;
    long from = 0;  // 0: never
};

Failure Chosen() {
    Failure failure;
    if (const char* text = std::getenv("TCFREQ_FAIL_ALLOCATION")) {
        unsigned long long bytes = 0;
        long from = 0;
        if (std::sscanf(text, "%llu:%ld", &bytes, &from) == 2) failure = {static_cast<std::size_t>(bytes), from};
    }
    return failure;
}

std::atomic<long> large{0};

void* Allocate(std::size_t size) {
    static const Failure failure = Chosen();
    if (failure.from > 0 && size >= failure.bytes && large.fetch_add(1) + 1 >= failure.from) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
