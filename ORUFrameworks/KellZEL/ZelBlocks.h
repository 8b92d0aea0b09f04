#pragma once

#include <cstddef>

#include "OruAlloc.h"

// `T` made in the utility allocator's kept blocks (oruTakeBlock): the same
// object, for the rows of a search, their values and their features, which
// a map makes by the hundred and lets go together.
template <class T> class TZelBlocks final : public T {
  public:
    using T::T;
    static void* operator new(std::size_t size) noexcept { return oruTakeBlock(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        oruGiveBlock(block, size);
    }
};
