#pragma once

#include <climits>
#include <cstdint>

#include "COruVariant.h"

// The variant that hands a raster source's freshly filled pixel buffer to
// the image service without copying it: a blob over the buffer, freed with
// the deallocator the source names (array delete when it names none) when
// the last reference goes.
class DirectMemoryHolder : public COruVariant {
  public:
    typedef void (*Deallocator)(void*);

    // A blob over `buffer` (not copied) of `size` bytes. A size outside
    // 0 .. INT32_MAX shows no bytes; the buffer is freed all the same.
    DirectMemoryHolder(void* buffer, long size, Deallocator deallocator)
        : m_pDeallocator(deallocator) {
        m_pBuffer = static_cast<unsigned char*>(buffer);
        showBlob(m_pBuffer, size >= 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : 0);
    }
    DirectMemoryHolder() = default;
    explicit DirectMemoryHolder(const COruUString& value) : COruVariant(value) {}
    explicit DirectMemoryHolder(long value) : COruVariant(value) {}
    explicit DirectMemoryHolder(double value) : COruVariant(value) {}
    explicit DirectMemoryHolder(float value) : COruVariant(value) {}
    explicit DirectMemoryHolder(short value) : COruVariant(value) {}
    explicit DirectMemoryHolder(const COruDate& value) : COruVariant(value) {}
    template <class G, std::enable_if_t<std::is_base_of<IOruFeatureGeometry, G>::value, int> = 0>
    explicit DirectMemoryHolder(G* geometry) : COruVariant(geometry) {}
    // A plain copy of the variant's value (a blob's bytes copied).
    explicit DirectMemoryHolder(const COruVariant& value) : COruVariant() { assign(value); }
    // A blob's bytes are copied into a new array that the copy owns (and
    // frees with array delete).
    DirectMemoryHolder(const DirectMemoryHolder& other) : COruVariant() { assign(other); }
    DirectMemoryHolder& operator=(const DirectMemoryHolder&) = delete;

    ~DirectMemoryHolder() override {
        if (type() == ORU_VT_BLOB)
            clear();
    }

    IOruObject* clone() const override { return new DirectMemoryHolder(*this); }

    // Frees the buffer (through the deallocator, whose exceptions are
    // ignored, or with array delete) and leaves an empty variant.
    void clear() {
        long length = 0;
        unsigned char* data = static_cast<unsigned char*>(getBlobValue(length));
        if (!data)
            data = m_pBuffer;
        forgetShownBlob();
        m_pBuffer = nullptr;
        Deallocator deallocator = m_pDeallocator;
        m_pDeallocator = nullptr;
        if (!data)
            return;
        if (deallocator) {
            try {
                deallocator(data);
            } catch (...) {
            }
        } else {
            delete[] data;
        }
    }

  private:
    // The buffer shown (also when the size showed no bytes).
    unsigned char* m_pBuffer = nullptr;
    Deallocator m_pDeallocator = nullptr;
};
