#include "solver/zeroed_doubles.h"

#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// From this size on (8 MB) a block is mapped: the factor's values and the largest fronts' updates, a few dozen
// in the largest factors. Mapping smaller ones too keeps less memory but takes longer: every new page is a fault.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

}  // namespace

ZeroedDoubles::ZeroedDoubles(std::size_t count) : size_(count) {
    if (count == 0) return;
#ifdef __linux__
    if (count >= kMappedFrom) {
        if (count > static_cast<std::size_t>(-1) / sizeof(double)) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(double);
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        (void)madvise(memory, bytes, MADV_HUGEPAGE);  // a help where granted, nothing lost where not
        data_ = static_cast<double*>(memory);
        mapped_ = true;
        return;
    }
#endif
    data_ = new double[count]();
}

ZeroedDoubles::~ZeroedDoubles() { Release(); }

ZeroedDoubles::ZeroedDoubles(ZeroedDoubles&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ZeroedDoubles& ZeroedDoubles::operator=(ZeroedDoubles&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void ZeroedDoubles::Release() {
    if (data_ == nullptr) return;
#ifdef __linux__
    if (mapped_) {
        munmap(data_, size_ * sizeof(double));
        data_ = nullptr;
        return;
    }
#endif
    delete[] data_;
    data_ = nullptr;
}
