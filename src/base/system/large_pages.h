#pragma once

// Buffers of many megabytes that are filled once: a package text, the candidates of a listing.
// Fresh memory costs a page fault for every 4 KiB page it touches, which on some machines, virtual
// ones above all, costs more than the work done in the page; large pages of 2 MiB take hundreds
// of times fewer. Only advice: where the system gives none, the memory works the same. How to ask
// differs between systems and lives in the file of each system.

#include <cstddef>
#include <memory>
#include <new>
#include <string>

namespace picmove::base {

inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Asks for large pages for the whole large pages inside [data, data + size).
void advise_large_pages(void* data, std::size_t size);

// An empty text with room for capacity bytes, its whole large pages advised.
std::string large_page_text(std::size_t capacity);

// Hands the free memory of the heap back to the system, as far as it can: freed small blocks
// otherwise stay counted against the program until it reuses them.
void return_free_memory();

// Gives a container's buffers of a large page or more on large-page boundaries, advised.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    explicit LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLargePage) {
            return std::allocator<T>{}.allocate(count);
        }
        void* buffer = ::operator new (bytes, std::align_val_t{kLargePage});
        advise_large_pages(buffer, bytes);
        return static_cast<T*>(buffer);
    }

    void deallocate(T* buffer, std::size_t count) noexcept {
        if (count * sizeof(T) < kLargePage) {
            std::allocator<T>{}.deallocate(buffer, count);
        } else {
            ::operator delete (buffer, std::align_val_t{kLargePage});
        }
    }

    bool operator==(const LargePageAllocator&) const = default;
};

}  // namespace picmove::base
