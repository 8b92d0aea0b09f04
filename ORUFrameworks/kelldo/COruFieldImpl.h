#pragma once

#include <cstdint>
#include <type_traits>

#include "COruUString.h"
#include "IOruField.h"
#include "OruObjectImpl.h"

// The description of one attribute column.
class COruFieldImpl : public TOruObject<IOruField, ORU_IID_FIELD>, public COruAllocated {
  public:
    // Alias empty.
    COruFieldImpl(const COruUString& name, unsigned char size, unsigned char precision, Type type);
    // Wide form. The width is kept whole (a width of 70000 stays 70000;
    // a negative one becomes 0); the precision is held to 0 .. 255.
    COruFieldImpl(const COruUString& name, long size, short precision, Type type);
    // Any other pair of integers (plain int literals among them) takes the
    // wide form.
    template <class S, class P,
              std::enable_if_t<std::is_integral<S>::value && std::is_integral<P>::value, int> = 0>
    COruFieldImpl(const COruUString& name, S size, P precision, Type type)
        : COruFieldImpl(name, clampLong(size), clampShort(precision), type) {}
    COruFieldImpl(const COruUString& name, unsigned char size, unsigned char precision, Type type,
                  const COruUString& alias);
    COruFieldImpl(const COruFieldImpl& other);
    // Copies name, size, precision, type and alias; the count stays.
    COruFieldImpl& operator=(const COruFieldImpl& other);

    uint32_t getSize() const override { return m_nSize; }
    const COruUString& getName() const override { return m_name; }
    uint8_t getPrecision() const override { return m_nPrecision; }
    Type getType() const override { return m_nType; }
    const COruUString& getAlias() const override { return m_alias; }
    // A new field with the same values.
    IOruObject* clone() const override;

    void set(const COruUString& name, uint32_t size, uint8_t precision, Type type);
    void set(const COruUString& name, uint32_t size, uint8_t precision, Type type,
             const COruUString& alias);

  private:
    // v held to [lo, hi].
    template <class T> static long long clampTo(T v, long long lo, long long hi) {
        if constexpr (std::is_signed<T>::value) {
            const long long w = static_cast<long long>(v);
            return w < lo ? lo : w > hi ? hi : w;
        } else {
            const unsigned long long w = static_cast<unsigned long long>(v);
            return w > static_cast<unsigned long long>(hi) ? hi : static_cast<long long>(w);
        }
    }
    template <class T> static short clampShort(T v) {
        return static_cast<short>(clampTo(v, -32768, 32767));
    }
    template <class T> static long clampLong(T v) {
        return static_cast<long>(clampTo(v, -1, 0xFFFFFFFFll));
    }

    COruUString m_name;
    uint32_t m_nSize = 0;
    uint8_t m_nPrecision = 0;
    Type m_nType = 0;
    COruUString m_alias;
};
