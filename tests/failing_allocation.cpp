// Loaded into the program under test (LD_PRELOAD) to make its memory run out at a chosen moment: with
// TCFREQ_FAIL_ALLOCATION=<bytes>:<n>, the n-th allocation of at least that many bytes and every later one throw
// std::bad_alloc, as they would when the system has no more to give. Smaller allocations go through, so that the
// run reaches the moment and can still say why it stops. The blocks the program maps from the system itself
// (anonymous mmap) count among the allocations and fail as the system fails them, with ENOMEM; the C library's
// own maps (its allocator's, the threads' stacks) do not pass through here. With TCFREQ_REFUSE_MEMORY=<bytes>,
// every malloc and anonymous mmap of at least that many bytes, the libraries' among them, fails with ENOMEM, as
// under an address-space limit.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

std::size_t Refused() {
    const char* text = std::getenv("TCFREQ_REFUSE_MEMORY");
    return text == nullptr ? 0 : static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

bool Fails(std::size_t size) {
    static const Failure failure = Chosen();
    return failure.from > 0 && size >= failure.bytes && large.fetch_add(1) + 1 >= failure.from;
}

void* Allocate(std::size_t size) {
    if (Fails(size)) throw std::bad_alloc();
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

extern "C" void* __libc_malloc(std::size_t size);

bool RefusedOutright(std::size_t size) {
    static const std::size_t refused = Refused();
    return refused > 0 && size >= refused;
}

extern "C" void* malloc(std::size_t size) {
    if (RefusedOutright(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
    if ((flags & MAP_ANONYMOUS) != 0 && (RefusedOutright(length) || Fails(length))) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}
