#pragma once

#include <cstddef>

// Doubles that start at zero, for the factor's blocks and its fronts' updates. Large ones are mapped from the
// system and given back to it whole when freed, with huge pages where the system lends them: through the
// allocator, the updates of fronts freed on other threads than the ones that made them would stay in each
// thread's pool, a fifth of the factor more at the peak, and the factor's values would take a page fault each
// 4 kB. Small ones come from the program's allocator. Memory running out throws std::bad_alloc.
class ZeroedDoubles {
public:
    ZeroedDoubles() = default;
    explicit ZeroedDoubles(std::size_t count);
    ~ZeroedDoubles();
    ZeroedDoubles(ZeroedDoubles&& other) noexcept;
    ZeroedDoubles& operator=(ZeroedDoubles&& other) noexcept;
    ZeroedDoubles(const ZeroedDoubles&) = delete;
    ZeroedDoubles& operator=(const ZeroedDoubles&) = delete;

    double* data() { return data_; }
    const double* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void Release();
    double* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};
