/*
 * Decides whether a value belongs to one class of a value map, and carries the symbol and label
 * that go with that class. The three kinds of entry share one interface, so a caller can walk a
 * mixed list and put the same question to each through isInValue. An exact entry keeps an array of
 * values and a range entry keeps two bounds as strings. The catch-all entry claims no value
 * itself, so a caller has to hold it apart and fall back on it.
 */
#pragma once

// Classification entries of the value-map renderers: a list of exact
// values, a range, or everything else; and the tolerant comparisons of
// floating-point values they use.

#include "COruUString.h"
#include "COruUStringArray.h"
#include "IOruSymbolRenderer.h"
#include "OruObjectImpl.h"

class COruVariant;
class IOruMapperSymbol;

// T = (1 + (|a| + |b|) / 2) * 1e-12; every function gives 0 for NaN.
int eq(double a, double b);
// Not the same as !eq(a, b): by the rule above both give 0 when an operand is NaN. Near 1000 the
// tolerance is about 1.001e-9.
int ne(double a, double b);
int lt(double a, double b);
int le(double a, double b);
int gt(double a, double b);
int ge(double a, double b);

class IOruValueMapObject : public IOruObject {
  public:
    virtual int isInValue(COruVariant& value) = 0;
    // With a reference added, or null.
    virtual IOruMapperSymbol* getSymbol() = 0;
    virtual void getLabel(COruUString& out) = 0;
    virtual void getValueAsString(COruUString& out) = 0;
};

class ExactValueMapObject
    : public TOruObject<IOruValueMapObject, ORU_IID_VALUEMAPOBJECT, ORU_IID_EXACTVALUEMAPOBJECT>,
      public COruAllocated {
  public:
    ExactValueMapObject(const COruUString& value, UChar separator, IOruMapperSymbol* symbol,
                        int method);
    ExactValueMapObject(const COruUString& value, UChar separator, const COruUString& label,
                        IOruMapperSymbol* symbol, int method);
    ~ExactValueMapObject() override;
    IOruObject* clone() const override;
    int isInValue(COruVariant& value) override;
    IOruMapperSymbol* getSymbol() override { return oruWithRef(m_symbol); }
    void getLabel(COruUString& out) override { out = m_label; }
    void getValueAsString(COruUString& out) override;
    const COruUStringArray& getValues() const { return m_values; }

  private:
    // Private, so copies are made through clone(). m_symbol is a raw counted pointer: a memberwise
    // copy would duplicate it without taking a reference.
    ExactValueMapObject(const ExactValueMapObject& other);
    int isInThisValue(COruVariant& value, const COruUString& piece);
    COruUStringArray m_values;
    IOruMapperSymbol* m_symbol = nullptr;
    COruUString m_label;
    int m_method = 0;
    UChar m_separator = 0;
};

class RangeValueMapObject
    : public TOruObject<IOruValueMapObject, ORU_IID_VALUEMAPOBJECT, ORU_IID_RANGEVALUEMAPOBJECT>,
      public COruAllocated {
  public:
    RangeValueMapObject(const COruUString& lower, const COruUString& upper,
                        const COruUString& label, IOruMapperSymbol* symbol, int equality);
    ~RangeValueMapObject() override;
    IOruObject* clone() const override;
    int isInValue(COruVariant& value) override;
    IOruMapperSymbol* getSymbol() override { return oruWithRef(m_symbol); }
    void getLabel(COruUString& out) override { out = m_label; }
    void getValueAsString(COruUString& out) override;

  private:
    RangeValueMapObject(const RangeValueMapObject& other);
    COruUString m_upper, m_lower, m_label;
    int m_equality = 2;
    IOruMapperSymbol* m_symbol = nullptr;
};

class OtherValueMapObject
    : public TOruObject<IOruValueMapObject, ORU_IID_VALUEMAPOBJECT, ORU_IID_OTHERVALUEMAPOBJECT>,
      public COruAllocated {
  public:
    OtherValueMapObject(const COruUString& label, IOruMapperSymbol* symbol);
    ~OtherValueMapObject() override;
    IOruObject* clone() const override;
    // Answers no to every value, so this entry is never found by asking. Put among the ordinary
    // entries it would match nothing.
    int isInValue(COruVariant&) override { return 0; }
    IOruMapperSymbol* getSymbol() override { return oruWithRef(m_symbol); }
    void getLabel(COruUString& out) override { out = m_label; }
    void getValueAsString(COruUString& out) override { out = m_label; }

  private:
    IOruMapperSymbol* m_symbol = nullptr;
    COruUString m_label;
};
