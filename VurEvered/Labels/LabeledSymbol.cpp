/*
 * Each constructor takes a counted reference to the symbol and the destructor gives it back, so
 * copies share one symbol instead of duplicating it.
 */
#include "LabeledSymbol.h"

#include "IOruMapperSymbol.h"

LabeledSymbol::LabeledSymbol(IOruMapperSymbol* symbol, const COruUString& label,
                             const COruUString& value)
    : m_symbol(oruWithRef(symbol)), m_label(label), m_value(value) {}

LabeledSymbol::LabeledSymbol(const LabeledSymbol& other)
    : TOruObject(other), m_symbol(oruWithRef(other.m_symbol)), m_label(other.m_label),
      m_value(other.m_value) {}

LabeledSymbol& LabeledSymbol::operator=(const LabeledSymbol& other) {
    if (this != &other) {
        oruReplace(m_symbol, other.m_symbol);
        m_label = other.m_label;
        m_value = other.m_value;
    }
    return *this;
}

LabeledSymbol::~LabeledSymbol() {
    oruRelease(m_symbol);
}

IOruMapperSymbol* LabeledSymbol::getSymbol() {
    // Hands out an added reference, which the caller has to release.
    return oruWithRef(m_symbol);
}
