// An array of trivially copyable values that grows with realloc. A large
// block then keeps its pages when it grows (glibc moves them with mremap)
// instead of copying them into fresh ones, so a sheet of a million cells
// touches its memory once. clear() keeps the block for the next sheet.
#ifndef WBR_CONVERSION_GROWING_ARRAY_H
#define WBR_CONVERSION_GROWING_ARRAY_H

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace wbrconv {

template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>, "moved by realloc");

public:
    GrowingArray() = default;
    ~GrowingArray() { std::free(data_); }
    GrowingArray(const GrowingArray &) = delete;
    GrowingArray &operator=(const GrowingArray &) = delete;
    GrowingArray(GrowingArray &&other) noexcept { swap(other); }
    GrowingArray &operator=(GrowingArray &&other) noexcept {
        swap(other);
        return *this;
    }
    void swap(GrowingArray &other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }
    T &operator[](std::size_t i) {
        assert(i < size_);
        return data_[i];
    }
    const T &operator[](std::size_t i) const {
        assert(i < size_);
        return data_[i];
    }
    T &back() { return (*this)[size_ - 1]; }

    void push_back(const T &value) {
        if (size_ == capacity_) grow(size_ + 1);
        data_[size_++] = value;
    }
    // Room for count more values, uninitialised; the size grows by count.
    T *extend(std::size_t count) {
        if (capacity_ - size_ < count) grow(size_ + count);
        T *at = data_ + size_;
        size_ += count;
        return at;
    }
    // Drops the values from size on (size no more than the present one).
    void cut(std::size_t size) {
        assert(size <= size_);
        size_ = size;
    }
    void clear() { size_ = 0; }

private:
    // Throws std::bad_alloc, as a standard container would.
    void grow(std::size_t least) {
        constexpr std::size_t kMost = SIZE_MAX / sizeof(T);
        if (least > kMost) throw std::bad_alloc();
        std::size_t capacity = capacity_ > kMost / 2 ? kMost : capacity_ * 2;
        if (capacity < least) capacity = least;
        if (capacity < 64) capacity = 64;
        void *grown = std::realloc(data_, capacity * sizeof(T));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T *>(grown);
        capacity_ = capacity;
    }

    T *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace wbrconv

#endif
