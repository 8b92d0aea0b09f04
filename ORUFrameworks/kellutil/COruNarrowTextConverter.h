#pragma once

#include <atomic>
#include <cstdint>

#include "OruObjectImpl.h"

class COruUString;

// Turns narrow text of one code page into UTF-16 for the variants that hold
// text in its narrow form until it is first read (COruVariant::setNarrowText).
// The variants that hold a converter share it, possibly across threads: its
// count is atomic and toUnicode may run on several threads at once.
class COruNarrowTextConverter : public COruAllocated {
  public:
    COruNarrowTextConverter() = default;
    COruNarrowTextConverter(const COruNarrowTextConverter&) = delete;
    COruNarrowTextConverter& operator=(const COruNarrowTextConverter&) = delete;

    void addRef() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // `length` bytes of narrow text as UTF-16 in `out` (replacing what it
    // held). False, with `out` empty, when the text cannot be converted.
    virtual bool toUnicode(const char* text, int32_t length, COruUString& out) const = 0;
    // Whether bytes 1 to 0x7F read as the characters of the same numbers
    // (then a text of such bytes alone is its own UTF-8).
    virtual bool readsAsciiAsItself() const { return false; }

  protected:
    virtual ~COruNarrowTextConverter();

  private:
    std::atomic<int32_t> m_nRefCount{1};
};
