/*
 * Describes one attribute column and brings wider integers into the ranges that are stored. The
 * byte-sized constructors store their arguments directly, the long form goes through widthOf and
 * precisionOf, and assignment goes through set. The copy constructor lists the members by hand, so
 * a new member has to be added there and in set.
 */
#include "COruFieldImpl.h"

#include <limits>

namespace {

uint32_t widthOf(long size) {
    if (size < 0)
        return 0;
    // Can hold only where long is wider than 32 bits; there 5000000000 is stored as 4294967295.
    if (static_cast<unsigned long>(size) > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(size);
}

uint8_t precisionOf(short precision) {
    if (precision < 0)
        return 0;
    // 300 is stored as 255, where a bare cast would wrap it to 44.
    return precision > 255 ? 255 : static_cast<uint8_t>(precision);
}

} // namespace

COruFieldImpl::COruFieldImpl(const COruUString& name, unsigned char size, unsigned char precision,
                             Type type)
    : m_name(name), m_nSize(size), m_nPrecision(precision), m_nType(type) {}

// An int width of -5 reaches this constructor as -1 from clampLong, and widthOf turns it into 0.
COruFieldImpl::COruFieldImpl(const COruUString& name, long size, short precision, Type type)
    : m_name(name), m_nSize(widthOf(size)), m_nPrecision(precisionOf(precision)), m_nType(type) {}

COruFieldImpl::COruFieldImpl(const COruUString& name, unsigned char size, unsigned char precision,
                             Type type, const COruUString& alias)
    : m_name(name), m_nSize(size), m_nPrecision(precision), m_nType(type), m_alias(alias) {}

COruFieldImpl::COruFieldImpl(const COruFieldImpl& other)
    : TOruObject(other), COruAllocated(), m_name(other.m_name), m_nSize(other.m_nSize),
      m_nPrecision(other.m_nPrecision), m_nType(other.m_nType), m_alias(other.m_alias) {}

COruFieldImpl& COruFieldImpl::operator=(const COruFieldImpl& other) {
    if (this != &other)
        set(other.m_name, other.m_nSize, other.m_nPrecision, other.m_nType, other.m_alias);
    return *this;
}

IOruObject* COruFieldImpl::clone() const {
    return new COruFieldImpl(*this);
}

// Leaves the alias as it was; the overload with an alias calls this one and then replaces it.
void COruFieldImpl::set(const COruUString& name, uint32_t size, uint8_t precision, Type type) {
    m_name = name;
    m_nSize = size;
    m_nPrecision = precision;
    m_nType = type;
}

void COruFieldImpl::set(const COruUString& name, uint32_t size, uint8_t precision, Type type,
                        const COruUString& alias) {
    set(name, size, precision, type);
    m_alias = alias;
}
