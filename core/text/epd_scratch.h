// Working memory that grows to the largest need seen and is then reused, so that laying out
// a line no longer than one before it allocates nothing. Failing to grow is reported, never
// thrown: the core's C calls must not let an exception out.
#ifndef EPD_TEXT_SCRATCH_H
#define EPD_TEXT_SCRATCH_H

#include <stdint.h>
#include <stdlib.h>

#include <type_traits>

namespace epd_text {

template <typename T>
class Scratch {
    static_assert(std::is_trivially_copyable<T>::value, "scratch holds plain values");

public:
    Scratch() = default;
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() { free(data_); }

    // Room for at least n values; the values held are kept. False when memory ran out.
    bool reserve(uint32_t n)
    {
        if (n <= capacity_) {
            return true;
        }
        uint64_t grown = capacity_ < 16 ? 16 : (uint64_t)capacity_ * 2;
        while (grown < n) grown *= 2;
        if (grown > UINT32_MAX / sizeof(T)) grown = n;
        void *p = realloc(data_, (size_t)grown * sizeof(T));
        if (p == nullptr) {
            return false;
        }
        data_ = static_cast<T *>(p);
        capacity_ = (uint32_t)grown;
        return true;
    }

    void swap(Scratch &other)
    {
        T *d = data_;
        data_ = other.data_;
        other.data_ = d;
        const uint32_t c = capacity_;
        capacity_ = other.capacity_;
        other.capacity_ = c;
    }

    T *data() { return data_; }
    const T *data() const { return data_; }
    T &operator[](uint32_t i) { return data_[i]; }
    const T &operator[](uint32_t i) const { return data_[i]; }

private:
    T *data_ = nullptr;
    uint32_t capacity_ = 0;
};

}  // namespace epd_text

#endif
