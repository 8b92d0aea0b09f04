#pragma once

#include <cstdint>

#include "COruUString.h"
#include "CVxlAttr.h"

class COruString;

// An attribute's text exactly as it is written back, the value parsed from
// it by a declared type, and the number formatter used for numbers. Held by
// value in the element classes (not reference counted).
class CVxlAttrImpl : public CVxlAttr {
  public:
    CVxlAttrImpl();
    explicit CVxlAttrImpl(CFormatter* formatter);
    CVxlAttrImpl(const CVxlAttrImpl&) = delete;
    ~CVxlAttrImpl();

    void setFormatter(CFormatter* formatter);

    // Stores and parses an attribute text (an absent attribute is the empty
    // text). With `escape` the stored text is XML-escaped first. Nothing
    // changes for a null text or without a formatter.
    void set(const UChar* text, AttrType type, bool escape);
    void set(COruUString& s);
    void set(COruString& s);
    void set(UChar& c);
    void set(int i);
    void set(double d) override;
    void set(bool b);

    AttrType getType() override { return m_type; }
    int isSet() override { return m_type != NONE ? 1 : 0; }
    COruUString& getString() override { return m_text; }
    int getInt() override;
    UChar getUChar() override;
    int getBool() override { return m_value.i; }
    double getDouble() override;
    void getColor(unsigned char& r, unsigned char& g, unsigned char& b) override;
    void getXY(double& x, double& y) override;
    COruUString& toString(CFormatter* formatter) override;

    // Field-name prefixes of text values.
    void addPrefix(COruUString& prefix);
    void removePrefix();

    CVxlAttrImpl& operator=(const CVxlAttr* other);
    int isEqualTo(CVxlAttrImpl* other);

  private:
    union Value {
        int32_t i;
        UChar c;
        unsigned char rgb[4];
        double d; // also x of a pair
    };
    bool readNumber(COruUString& text, double& value);
    bool parsePieces(int need, double* out);

    Value m_value;
    double m_y = 0.0;
    AttrType m_type = NONE;
    COruUString m_text;
    CFormatter* m_pFormatter = nullptr;
};
