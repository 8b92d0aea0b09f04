#pragma once

// What the label symbols share: label texts read from a feature's
// attributes, print modes, and the transparency rule of their colours.

#include "GColor.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END
class COruUString;
class IOruFeature;

// The label text of a feature from a field list: `fixedText` when it is not
// empty; otherwise the values of the fields named in `fields` (names
// separated by blanks or commas), each formatted in `locale` and trimmed,
// joined by one blank. A name the feature does not have is skipped. 0 when
// the result is empty, else 1 (the text trimmed).
int labelTextFromFields(IOruFeature* feature, const COruUString& fixedText,
                        const COruUString& fields, const icu::Locale& locale, COruUString& out);

// The value of one field of the feature, formatted without a locale; false
// when the feature has no row, no such field or no value. The text is
// trimmed (numbers are formatted to their field width).
bool labelFieldValue(IOruFeature* feature, const COruUString& field, COruUString& out);

// Print modes: 1 upper case, 2 lower case, 3 title caps (a blank, an
// apostrophe or a period starts a word); any other mode leaves the text.
void labelToPrintMode(COruUString& text, int mode);

// The alpha of a transparency t (0 .. 1): trunc(t x 255); -1 when t is out
// of range (the caller then changes nothing).
int labelTransparencyAlpha(double t);

// `color` with the symbol's transparency alpha when one is set (>= 0).
inline GColor labelWithTransparency(GColor color, int transparency) {
    if (transparency >= 0)
        color.alpha = static_cast<uint8_t>(transparency);
    return color;
}
