/*
 * Wraps a VARIANT by inheritance without adding fields, so the object itself can be passed to the
 * Variant functions. Construction runs VariantInit before a value is set, and the destructor's
 * VariantClear frees whatever vt says is held.
 */
#pragma once

#include "wincom.h"

// Holder of one VARIANT, cleared with the holder.
class CComVariant : public VARIANT {
  public:
    CComVariant() { VariantInit(this); }
    CComVariant(int32_t value) {
        VariantInit(this);
        vt = VT_I4;
        lVal = value;
    }
    CComVariant(double value) {
        VariantInit(this);
        vt = VT_R8;
        dblVal = value;
    }
    CComVariant(bool value) {
        VariantInit(this);
        vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    CComVariant(const OLECHAR* text) {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(text);
    }
    CComVariant(const VARIANT& other) {
        VariantInit(this);
        // VariantCopy clears its destination first, so vt must already be valid here.
        VariantCopy(this, &other);
    }
    CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
    CComVariant& operator=(const CComVariant& other) {
        if (this != &other)
            VariantCopy(this, &other);
        return *this;
    }
    ~CComVariant() { VariantClear(this); }
    HRESULT Clear() { return VariantClear(this); }
    HRESULT ChangeType(VARTYPE type) { return VariantChangeType(this, this, 0, type); }
};
