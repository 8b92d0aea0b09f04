#pragma once

#include <cstdint>

// A growable set of bits addressed from 0. A set in which no bit or every
// bit is set holds no storage; words are made only when a single bit must
// differ. Bit i is bit i % 32 (least significant first) of word i / 32.
//
// Index arguments outside 0 to size - 1 are ignored (queries answer false or
// -1), and the binary operations refuse a set of another size. Operations
// that may have to allocate answer 1, or 0 when storage could not be made
// (the set is then unchanged).
class COruBitSet {
  public:
    // The largest size a set can have.
    static const int kMaxSize = 0x7fffffff - 31;

    COruBitSet();
    explicit COruBitSet(int size);
    COruBitSet(const COruBitSet& other);
    // Rebuilds a set from the five values of Export (the words are copied).
    // Values that do not describe a valid set give the empty set; use Import
    // to learn about it.
    COruBitSet(const uint32_t* words, int allocated, int size, int setCount, int wordsInUse);
    ~COruBitSet();
    COruBitSet& operator=(const COruBitSet& other);

    int GetSize() const { return m_nSize; }
    int IsSet(int index) const;
    int Count() const { return m_nSetCount; }
    // The number of set bits at positions 0 to `index`.
    int Count(int index) const;
    // The lowest set position above `index`, or -1.
    int GetNextSet(int index) const;
    // The highest set position below `index`, or -1.
    int GetPrevSet(int index) const;
    int Equals(const COruBitSet& other) const;
    // Hands out the five fields; the words stay owned by the set (null
    // while it holds no storage).
    void Export(uint32_t*& words, int& allocated, int& size, int& setCount, int& wordsInUse);
    // Replaces the set by one rebuilt from exported values. Answers 1, or 0
    // (the set is then empty, size 0) when the values are inconsistent: a
    // negative or too large size, words in use other than (size + 31) / 32,
    // fewer words allocated than in use, a set count that is not the number of
    // ones, bits set past the size, or, without words, a count other than 0
    // or the size.
    int Import(const uint32_t* words, int allocated, int size, int setCount, int wordsInUse);

    int SetSize(int size);
    // Grows the set by `count` bits, all set when `set` is non-zero.
    int Extend(int count, int set);

    int Set(int index);
    int Clear(int index);
    void SetAll();
    void ClearAll();
    // Both ends included; `to` past the end stops at the last bit.
    int SetRange(int from, int to);
    int ClearRange(int from, int to);

    int And(const COruBitSet& other);
    int Or(const COruBitSet& other);
    int XOr(const COruBitSet& other);
    int Not();

    // Words allocated for a given number of words in use: blocks of 32, and
    // always at least one word beyond those in use.
    static int DesiredSize(int wordsInUse) { return (wordsInUse / 32) * 32 + 32; }

  private:
    int NumLongsUsed() const { return static_cast<int>((static_cast<int64_t>(m_nSize) + 31) / 32); }
    bool AllocBits();
    bool EnsureBits() { return m_pWords || AllocBits(); }
    void CalcNumSet();
    void MaskLastWord();
    bool IsAllSet() const { return m_nSetCount == m_nSize; }
    void Reset();
    void Swap(COruBitSet& other);

    uint32_t* m_pWords = nullptr;
    int32_t m_nAllocated = 0;
    int32_t m_nSize = 0;
    int32_t m_nSetCount = 0;
    int32_t m_nWordsInUse = 0;
};
