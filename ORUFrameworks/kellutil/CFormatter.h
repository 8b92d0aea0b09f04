#pragma once

#include <unicode/utypes.h>

#include "OruObjectImpl.h"

class COruUString;
U_NAMESPACE_BEGIN
class Locale;
class NumberFormat;
U_NAMESPACE_END

using icu::NumberFormat;

// Locale-aware number reader and writer shared by reference count. Every
// number format it holds writes no grouping separators (and accepts none) and
// at most 15 fraction digits.
class CFormatter : public TOruObject<IOruObject>, public COruAllocated {
  public:
    // The process's default locale.
    CFormatter();
    // A copy of `format` (the caller keeps and owns `format`).
    explicit CFormatter(NumberFormat* format);
    // The ICU locale made of the three texts.
    CFormatter(COruUString& language, COruUString& country, COruUString& variant);
    ~CFormatter() override;
    CFormatter(const CFormatter&) = delete;
    CFormatter& operator=(const CFormatter&) = delete;

    // Re-targets the formatter at another locale; the count is unchanged.
    void init(COruUString& language, COruUString& country, COruUString& variant);

    // Readers: trim `text` in place, read the number at its start (the rest is
    // ignored); 1 on success, 0 with `value` unchanged otherwise. The integer
    // forms truncate toward zero and clamp to the range of the target type.
    int str2double(COruUString& text, double& value);
    int str2int(COruUString& text, int& value);
    int str2long(COruUString& text, long& value);
    int str2longlong(COruUString& text, long long& value);

    // Replaces `out` by `value` in the locale's format.
    void double2str(double value, COruUString& out);

    // The number format in use (null only when ICU could create none; the
    // formatter then reads and writes plain C-locale numbers).
    const NumberFormat* getNumberFormat() const { return m_pFormat; }

  private:
    void setup(NumberFormat* format, UErrorCode status);
    void makeForLocale(COruUString& language, COruUString& country, COruUString& variant);

    icu::Locale* m_pLocale = nullptr;
    NumberFormat* m_pFormat = nullptr;
};
