#pragma once

#include <cstdint>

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
    // Plain int arguments take the wide form.
    COruFieldImpl(const COruUString& name, int size, int precision, Type type)
        : COruFieldImpl(name, static_cast<long>(size), clampShort(precision), type) {}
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
    static short clampShort(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<short>(v); }

    COruUString m_name;
    uint32_t m_nSize = 0;
    uint8_t m_nPrecision = 0;
    Type m_nType = 0;
    COruUString m_alias;
};
