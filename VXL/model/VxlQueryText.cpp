/*
 * Appends attribute values and numbers to a query text, independent of the process's locale.
 */
#include "VxlQueryText.h"

#include <locale>
#include <sstream>
#include <string>

#include "COruUString.h"
#include "VxlEscape.h"

void vxlAppendAttrValue(COruUString& out, const COruUString& value) {
    // Text without special characters is appended directly; the copy is needed because vxlEscape
    // changes its argument in place.
    if (!vxlNeedsEscape(value)) {
        out.append(value);
        return;
    }
    COruUString escaped(value);
    vxlEscape(escaped);
    out.append(escaped);
}

void vxlAppendInt(COruUString& out, int value) {
    out.append(COruUString(std::to_string(value).c_str()));
}

void vxlAppendDouble(COruUString& out, double value) {
    // As printf's "%g" in the C locale, without a buffer of fixed size.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // The stream's default precision is six digits, so 1234567.0 becomes 1.23457e+06.
    text << value;
    out.append(COruUString(text.str().c_str()));
}
