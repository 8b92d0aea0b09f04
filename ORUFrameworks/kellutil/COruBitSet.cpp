/*
 * Holds bits 0 to m_nSize - 1 in 32-bit words together with a running count of the set ones. A set
 * that is all clear or all set may have no words at all: size and count describe it, and those two
 * cases are settled before m_pWords is read. Changes that can leave mixed bits call EnsureBits
 * before they touch a word. Between calls the count matches the bits and the unused high bits of
 * the last word are 0, which lets counting and comparing work on whole words.
 */
#include "COruBitSet.h"

#include <cstring>
#include <utility>

#include "kellutil.h"

namespace {

inline int popCount(uint32_t w) {
    return __builtin_popcount(w);
}

// Bits from `bit` (0 to 31) upward.
inline uint32_t maskFrom(int bit) {
    return ~0u << bit;
}
// Bits 0 to `bit` (0 to 31).
inline uint32_t maskTo(int bit) {
    // For bit 4 this gives 0x1F. Shifting right by 31 - bit stays within 0 to 31, while (1u <<
    // (bit + 1)) - 1 would shift by 32 for bit 31, which is undefined.
    return ~0u >> (31 - bit);
}

// Clamps from..to to the bits of a set of `size`; false when nothing is left.
bool clampRange(int& from, int& to, int size) {
    if (from < 0)
        from = 0;
    if (to >= size)
        to = size - 1;
    // In a set of 40 bits, -5..100 becomes 0..39, while 50..60 becomes 50..39 and is reported as
    // empty.
    return size != 0 && from <= to;
}

// Calls apply(k, mask) for each word k holding bits of from..to, the mask
// selecting those bits.
template <class Apply> void forRangeWords(int from, int to, Apply apply) {
    // Expects a clamped range, from >= 0 and from <= to. For 30..65 the words are 0, 1 and 2 with
    // the masks 0xC0000000, all ones and 0x3.
    const int first = from >> 5, last = to >> 5;
    if (first == last) {
        // Both ends lie in one word, so the masks are combined: 3..5 gives 0x38.
        apply(first, maskFrom(from & 31) & maskTo(to & 31));
        return;
    }
    apply(first, maskFrom(from & 31));
    for (int k = first + 1; k < last; ++k)
        apply(k, ~0u);
    apply(last, maskTo(to & 31));
}

} // namespace

COruBitSet::COruBitSet() {}

COruBitSet::COruBitSet(int size) {
    SetSize(size);
}

COruBitSet::COruBitSet(const COruBitSet& other) {
    // AllocBits works from m_nSize, so the size has to be in place before the call.
    m_nSize = other.m_nSize;
    if (other.m_pWords) {
        m_nSetCount = 0; // AllocBits then makes zero words, overwritten below
        if (!AllocBits()) {
            Reset(); // the allocator has reported it
            return;
        }
        std::memcpy(m_pWords, other.m_pWords, sizeof(uint32_t) * m_nWordsInUse);
        m_nSetCount = other.m_nSetCount;
    } else {
        m_nAllocated = other.m_nAllocated;
        m_nSetCount = other.m_nSetCount;
        m_nWordsInUse = other.m_nWordsInUse;
    }
}

COruBitSet::COruBitSet(const uint32_t* words, int allocated, int size, int setCount,
                       int wordsInUse) {
    Import(words, allocated, size, setCount, wordsInUse);
}

COruBitSet::~COruBitSet() {
    oruDelete(m_pWords);
}

COruBitSet& COruBitSet::operator=(const COruBitSet& other) {
    if (this != &other) {
        // The copy is complete before anything here changes, and the old words are released with
        // the temporary. If its allocation fails the copy is empty, and so is this set afterwards.
        COruBitSet copy(other);
        Swap(copy);
    }
    return *this;
}

void COruBitSet::Swap(COruBitSet& other) {
    std::swap(m_pWords, other.m_pWords);
    std::swap(m_nAllocated, other.m_nAllocated);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nSetCount, other.m_nSetCount);
    std::swap(m_nWordsInUse, other.m_nWordsInUse);
}

void COruBitSet::Reset() {
    oruDelete(m_pWords);
    m_pWords = nullptr;
    m_nAllocated = m_nSize = m_nSetCount = m_nWordsInUse = 0;
}

// Gives the set zeroed words, or filled ones when the count says all bits are set. It can rebuild
// only these two states, so a caller with mixed bits must write them itself. The old words are
// released only after the new ones have been obtained, so a failure changes nothing.
bool COruBitSet::AllocBits() {
    const int inUse = NumLongsUsed();
    const int desired = DesiredSize(inUse);
    uint32_t* words = static_cast<uint32_t*>(oruCalloc(desired, sizeof(uint32_t)));
    if (!words)
        return false;
    oruDelete(m_pWords);
    m_pWords = words;
    m_nAllocated = desired;
    m_nWordsInUse = inUse;
    if (m_nSize > 0 && m_nSetCount == m_nSize) {
        std::memset(m_pWords, 0xff, sizeof(uint32_t) * inUse);
        MaskLastWord();
    }
    return true;
}

void COruBitSet::MaskLastWord() {
    if (m_nWordsInUse <= 0)
        return;
    // With 70 bits in three words, 70 - 64 leaves 6 bits and the mask 0x3F. A full last word is
    // skipped, since shifting by 32 is undefined.
    const int bits = m_nSize - 32 * (m_nWordsInUse - 1);
    if (bits < 32)
        m_pWords[m_nWordsInUse - 1] &= (1u << bits) - 1u;
}

// Counts whole words, so stray bits beyond the size must be masked off first.
void COruBitSet::CalcNumSet() {
    if (!m_pWords)
        return;
    int n = 0;
    for (int i = 0; i < m_nWordsInUse; ++i)
        n += popCount(m_pWords[i]);
    m_nSetCount = n;
}

// ------------------------------------------------------------------ queries

int COruBitSet::IsSet(int index) const {
    if (m_nSetCount <= 0 || index < 0 || index >= m_nSize)
        return 0;
    // Has to come before the word access, because an all-set set may have no words.
    if (m_nSetCount == m_nSize)
        return 1;
    return (m_pWords[index >> 5] >> (index & 31)) & 1u;
}

int COruBitSet::Count(int index) const {
    if (index < 0 || m_nSize <= 0 || m_nSetCount <= 0)
        return 0;
    if (index >= m_nSize)
        index = m_nSize - 1;
    if (m_nSetCount == m_nSize)
        return index + 1;
    // Counts the ones from 0 to index inclusive: for index 37, all of word 0 and bits 0 to 5 of
    // word 1.
    const int last = index >> 5;
    int n = 0;
    for (int i = 0; i < last; ++i)
        n += popCount(m_pWords[i]);
    return n + popCount(m_pWords[last] & maskTo(index & 31));
}

int COruBitSet::GetNextSet(int index) const {
    // The search starts strictly after index, so -1 finds the first set bit and passing each
    // result back in walks through them all. The 64-bit sum keeps the largest int from
    // overflowing.
    int64_t j = static_cast<int64_t>(index) + 1;
    if (j < 0)
        j = 0;
    if (j >= m_nSize || m_nSetCount <= 0)
        return -1;
    if (m_nSetCount == m_nSize)
        return static_cast<int>(j);
    int k = static_cast<int>(j >> 5);
    // Bits below j are masked off in the first word only; later words are searched whole.
    uint32_t word = m_pWords[k] & maskFrom(static_cast<int>(j & 31));
    for (;;) {
        if (word) {
            int pos = k * 32 + __builtin_ctz(word);
            return pos < m_nSize ? pos : -1;
        }
        if (++k >= m_nWordsInUse)
            return -1;
        word = m_pWords[k];
    }
}

int COruBitSet::GetPrevSet(int index) const {
    if (m_nSetCount <= 0)
        return -1;
    // The search ends strictly before index, so passing the size finds the last set bit; 64 bits
    // keep the smallest int from overflowing.
    int64_t j = static_cast<int64_t>(index) - 1;
    if (j >= m_nSize)
        j = m_nSize - 1;
    if (j < 0)
        return -1;
    if (m_nSetCount == m_nSize)
        return static_cast<int>(j);
    int k = static_cast<int>(j >> 5);
    uint32_t word = m_pWords[k] & maskTo(static_cast<int>(j & 31));
    for (;;) {
        // The leading-zero count is undefined for 0, hence the test. 31 minus that count is the
        // highest set bit: 0x14 has 27 leading zeros and gives bit 4.
        if (word)
            return k * 32 + 31 - __builtin_clz(word);
        if (k == 0)
            return -1;
        word = m_pWords[--k];
    }
}

int COruBitSet::Equals(const COruBitSet& other) const {
    if (this == &other)
        return 1;
    if (m_nSize != other.m_nSize || m_nSetCount != other.m_nSetCount)
        return 0;
    // Of two equal sets one may hold words and the other none, so the uniform cases are decided
    // without looking at storage.
    if (m_nSize == 0 || m_nSetCount == 0 || m_nSetCount == m_nSize)
        return 1;
    // Neither set is all clear or all set: both have storage.
    return std::memcmp(m_pWords, other.m_pWords, sizeof(uint32_t) * m_nWordsInUse) == 0 ? 1 : 0;
}

void COruBitSet::Export(uint32_t*& words, int& allocated, int& size, int& setCount,
                        int& wordsInUse) {
    // Hands out the set's own words, not a copy: the set still owns them, and a later resize,
    // assignment or Reset can make the pointer stale. It is null for a set without words.
    words = m_pWords;
    allocated = m_nAllocated;
    size = m_nSize;
    setCount = m_nSetCount;
    wordsInUse = m_nWordsInUse;
}

int COruBitSet::Import(const uint32_t* words, int allocated, int size, int setCount,
                       int wordsInUse) {
    // A refused import leaves the set empty; the previous content is not kept.
    if (size < 0 || size > kMaxSize || setCount < 0 || setCount > size) {
        Reset();
        return 0;
    }
    if (!words) {
        // Without words only all clear or all set can be expressed, so a count in between is
        // refused.
        if (setCount != 0 && setCount != size) {
            Reset();
            return 0;
        }
        Reset();
        m_nSize = size;
        m_nSetCount = setCount;
        return 1;
    }
    // Building in a separate object copies the words before this set's own are released, so a
    // pointer obtained from Export on this same set still works.
    COruBitSet rebuilt;
    rebuilt.m_nSize = size;
    if (wordsInUse != rebuilt.NumLongsUsed() || allocated < wordsInUse || !rebuilt.AllocBits()) {
        Reset();
        return 0;
    }
    std::memcpy(rebuilt.m_pWords, words, sizeof(uint32_t) * wordsInUse);
    const uint32_t last = wordsInUse > 0 ? rebuilt.m_pWords[wordsInUse - 1] : 0;
    rebuilt.MaskLastWord();
    rebuilt.CalcNumSet();
    // Input with ones beyond the size is refused, not trimmed: for size 4 the word 0x1F masks to
    // 0x0F and differs. The stated count must match the bits as well.
    if ((wordsInUse > 0 && rebuilt.m_pWords[wordsInUse - 1] != last) ||
        rebuilt.m_nSetCount != setCount) {
        Reset();
        return 0;
    }
    Swap(rebuilt);
    return 1;
}

// ------------------------------------------------------------------ changes

int COruBitSet::SetSize(int size) {
    if (size < 0 || size > kMaxSize)
        return 0;
    if (!m_pWords) {
        if (m_nSize > 0 && m_nSetCount == m_nSize && size > m_nSize) {
            // Growing an all-set set: the new bits are clear, so words are needed.
            if (!AllocBits())
                return 0;
        } else {
            // Without words the count is either 0 or the full size, so capping it is enough: an
            // all-set set cut from 100 to 40 has count 40 and is still all set.
            if (m_nSetCount > size)
                m_nSetCount = size;
            m_nSize = size;
            m_nWordsInUse = 0;
            return 1;
        }
    }
    if (size == m_nSize)
        return 1;
    // Rounds up, so 33 bits take two words; the 64-bit sum cannot overflow near the int limit.
    const int inUse = static_cast<int>((static_cast<int64_t>(size) + 31) / 32);
    if (inUse > m_nAllocated) {
        const int desired = DesiredSize(inUse);
        // On failure realloc leaves the old block valid, and since no member has changed yet the
        // set keeps its size and bits.
        uint32_t* words = static_cast<uint32_t*>(oruRealloc(m_pWords, sizeof(uint32_t) * desired));
        if (!words)
            return 0;
        // realloc does not initialise the added part, and bits gained by growing must read as
        // clear.
        std::memset(words + m_nAllocated, 0, sizeof(uint32_t) * (desired - m_nAllocated));
        m_pWords = words;
        m_nAllocated = desired;
    }
    // Must run while m_nSize is still the old size, because ClearRange clamps to it. It takes the
    // cut bits out of the count and zeroes them, so growing again later finds them clear.
    if (size < m_nSize)
        ClearRange(size, m_nSize - 1);
    m_nSize = size;
    m_nWordsInUse = inUse;
    return 1;
}

int COruBitSet::Extend(int count, int set) {
    if (count == 0)
        return 1;
    if (count < 0 || static_cast<int64_t>(m_nSize) + count > kMaxSize)
        return 0;
    // An all-set or empty set without words stays wordless when set bits are added; size and count
    // just grow together.
    if (!m_pWords && m_nSetCount == m_nSize && set) {
        m_nSize += count;
        m_nSetCount += count;
        return 1;
    }
    const int oldSize = m_nSize;
    if (!SetSize(oldSize + count))
        return 0;
    return set ? SetRange(oldSize, oldSize + count - 1) : 1;
}

int COruBitSet::Set(int index) {
    if (index < 0 || index >= m_nSize)
        return 0;
    // Returning here spares an all-set set without words a needless allocation.
    if (m_nSetCount == m_nSize)
        return 1;
    if (!EnsureBits())
        return 0;
    uint32_t& word = m_pWords[index >> 5];
    const uint32_t bit = 1u << (index & 31);
    // The count moves only when the bit changes, so setting the same bit twice counts it once.
    if (!(word & bit)) {
        word |= bit;
        ++m_nSetCount;
    }
    return 1;
}

int COruBitSet::Clear(int index) {
    if (index < 0 || index >= m_nSize)
        return 0;
    if (m_nSetCount == 0)
        return 1;
    if (!EnsureBits())
        return 0;
    uint32_t& word = m_pWords[index >> 5];
    const uint32_t bit = 1u << (index & 31);
    if (word & bit) {
        word &= ~bit;
        --m_nSetCount;
    }
    return 1;
}

void COruBitSet::SetAll() {
    if (m_pWords && m_nWordsInUse > 0) {
        std::memset(m_pWords, 0xff, sizeof(uint32_t) * m_nWordsInUse);
        // The fill also sets the unused high bits of the last word, which would spoil later counts
        // and comparisons.
        MaskLastWord();
    }
    m_nSetCount = m_nSize;
}

void COruBitSet::ClearAll() {
    if (m_pWords && m_nWordsInUse > 0)
        std::memset(m_pWords, 0, sizeof(uint32_t) * m_nWordsInUse);
    m_nSetCount = 0;
}

int COruBitSet::SetRange(int from, int to) {
    if (!clampRange(from, to, m_nSize))
        return 1;
    // The full range needs no words, so it is handled before EnsureBits could allocate any.
    if (from == 0 && to == m_nSize - 1) {
        SetAll();
        return 1;
    }
    if (m_nSetCount == m_nSize)
        return 1;
    if (!EnsureBits())
        return 0;
    int added = 0;
    forRangeWords(from, to, [&](int k, uint32_t mask) {
        // Only bits not yet set are counted, so this must precede the OR: word 0110 with mask 0011
        // adds 1 and becomes 0111.
        added += popCount(mask & ~m_pWords[k]);
        m_pWords[k] |= mask;
    });
    m_nSetCount += added;
    return 1;
}

int COruBitSet::ClearRange(int from, int to) {
    if (!clampRange(from, to, m_nSize))
        return 1;
    if (from == 0 && to == m_nSize - 1) {
        ClearAll();
        return 1;
    }
    if (m_nSetCount == 0)
        return 1;
    if (!EnsureBits())
        return 0;
    int removed = 0;
    forRangeWords(from, to, [&](int k, uint32_t mask) {
        // Counted before the bits are cleared; afterwards the same expression would give 0.
        removed += popCount(mask & m_pWords[k]);
        m_pWords[k] &= ~mask;
    });
    m_nSetCount -= removed;
    return 1;
}

int COruBitSet::And(const COruBitSet& other) {
    if (other.m_nSize != m_nSize)
        return 0;
    // Once the uniform cases of the other set are dealt with here and below, it holds mixed bits
    // and therefore has words to read in the loop.
    if (m_nSize == 0 || m_nSetCount == 0 || other.m_nSetCount == other.m_nSize)
        return 1;
    if (other.m_nSetCount == 0) {
        ClearAll();
        return 1;
    }
    if (!EnsureBits())
        return 0;
    for (int k = 0; k < m_nWordsInUse; ++k)
        m_pWords[k] &= other.m_pWords[k];
    MaskLastWord();
    CalcNumSet();
    return 1;
}

int COruBitSet::Or(const COruBitSet& other) {
    if (other.m_nSize != m_nSize)
        return 0;
    if (m_nSize == 0 || m_nSetCount == m_nSize || other.m_nSetCount == 0)
        return 1;
    if (other.m_nSetCount == other.m_nSize) {
        SetAll();
        return 1;
    }
    if (!EnsureBits())
        return 0;
    for (int k = 0; k < m_nWordsInUse; ++k)
        m_pWords[k] |= other.m_pWords[k];
    MaskLastWord();
    CalcNumSet();
    return 1;
}

int COruBitSet::XOr(const COruBitSet& other) {
    if (other.m_nSize != m_nSize)
        return 0;
    if (m_nSize == 0 || other.m_nSetCount == 0)
        return 1;
    if (other.m_nSetCount == other.m_nSize)
        return Not();
    // This set may still be all clear or all set without words, and the loop needs real ones to
    // combine with.
    if (!EnsureBits())
        return 0;
    for (int k = 0; k < m_nWordsInUse; ++k)
        m_pWords[k] ^= other.m_pWords[k];
    MaskLastWord();
    CalcNumSet();
    return 1;
}

int COruBitSet::Not() {
    if (m_nSize == 0)
        return 1;
    if (m_nSetCount == 0) {
        SetAll();
        return 1;
    }
    if (m_nSetCount == m_nSize) {
        ClearAll();
        return 1;
    }
    // Mixed bits are all that remains here, so the words exist without a call to EnsureBits.
    for (int k = 0; k < m_nWordsInUse; ++k)
        m_pWords[k] = ~m_pWords[k];
    // Flipping turned the unused high bits to 1, so they are cleared again. The count needs no
    // recount: 3 of 10 set becomes 7 of 10.
    MaskLastWord();
    m_nSetCount = m_nSize - m_nSetCount;
    return 1;
}
