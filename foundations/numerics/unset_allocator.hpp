// The allocator of work arrays whose new elements are left unset.
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace foundations {

/// An allocator whose vectors leave new elements unset (default-initialised): for work arrays
/// every element of which is written before it is read, whose fresh pages are then first touched
/// where, and on the thread, the work writes them.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace foundations
