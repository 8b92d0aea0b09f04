/*
 * Turns feature attributes into label text and holds the case and transparency rules that label
 * symbols share. Both text functions fetch the feature's row and read values through
 * labelReadValue, which differs between them only in the formatter passed in. Field lists are
 * split by labelFieldNames, which remembers the last list for each thread. The functions clear
 * their output before reading, so it must not be the same object as an input string.
 */
#include "LabelSymbolText.h"

#include <unicode/locid.h>
#include <vector>

#include "COruUString.h"
#include "COruVariant.h"
#include "IOruFeature.h"
#include "IOruRow.h"
#include "OruDataIds.h"

namespace {

// The feature's value of `name` formatted by `format`; false when absent.
template <class Format>
bool labelReadValue(IOruRow* row, const COruUString& name, Format format, COruUString& out) {
    const int index = row->find(name);
    if (index < 0)
        return false;
    TOruRef<COruVariant> value(row->getValue(index));
    if (!value)
        return false;
    out = format(*value.get());
    return true;
}

// The trimmed, non-empty names between spaces and commas of a field list;
// the last list's names are kept on the thread, as a label asks with the
// same list feature after feature.
const std::vector<COruUString>& labelFieldNames(const COruUString& fields) {
    thread_local COruUString lastList;
    thread_local std::vector<COruUString> names;
    thread_local bool parsed = false;
    if (parsed && lastList == fields)
        return names;
    // Cleared while the names are rebuilt, so an exception halfway cannot leave a partial list
    // that passes for a parsed one. The returned reference holds its contents only until this
    // thread asks with a different list.
    parsed = false;
    names.clear();
    const UChar* list = fields.icu::UnicodeString::getBuffer();
    const int32_t length = list ? fields.length() : 0;
    // Codes 32 and 44 are the blank and the comma. Runs of them count as one break, so "NAME,
    // ,POP" gives two names.
    auto separator = [list](int32_t i) { return list[i] == 32 || list[i] == 44; };
    COruUString name;
    for (int32_t i = 0; i < length;) {
        if (separator(i)) {
            ++i;
            continue;
        }
        const int32_t start = i;
        while (i < length && !separator(i))
            ++i;
        name.setTo(list + start, i - start);
        name.trim();
        if (name.length() > 0)
            names.push_back(name);
    }
    lastList = fields;
    parsed = true;
    return names;
}

} // namespace

int labelTextFromFields(IOruFeature* feature, const COruUString& fixedText,
                        const COruUString& fields, const icu::Locale& locale, COruUString& out) {
    out.remove();
    if (fixedText.length() > 0) {
        out = fixedText;
        return 1;
    }
    TOruRef<IOruRow> row = oruQuery<IOruRow>(feature, ORU_IID_ROW);
    if (!row)
        return 0;
    // The names between spaces and commas, each trimmed, one value each.
    const std::vector<COruUString>& names = labelFieldNames(fields);
    const auto format = [&](const COruVariant& v) { return v.toString(locale); };
    if (names.size() == 1) {
        // One name: its value trimmed, as the joined list would give it.
        if (!labelReadValue(row.get(), names[0], format, out))
            return 0;
        out.trim();
        return 1;
    }
    COruUString value;
    for (const COruUString& name : names) {
        if (labelReadValue(row.get(), name, format, value)) {
            value.trim();
            out.append(value);
            out.append(UChar(' '));
        }
    }
    // Every value found added at least its blank, so an empty string here means that no name gave
    // a value. For values "Rome" and "5" the text is "Rome 5 " until the trim drops the last
    // blank.
    if (out.length() == 0)
        return 0;
    out.trim();
    return 1;
}

bool labelFieldValue(IOruFeature* feature, const COruUString& field, COruUString& out) {
    out.remove();
    TOruRef<IOruRow> row = oruQuery<IOruRow>(feature, ORU_IID_ROW);
    if (!row || field.length() == 0)
        return false;
    if (!labelReadValue(
            row.get(), field, [](const COruVariant& v) { return v.toString(); }, out))
        return false;
    out.trim(); // numbers come padded to their field width
    return true;
}

void labelToPrintMode(COruUString& text, int mode) {
    if (mode == 1) {
        text.toUpper();
    } else if (mode == 2) {
        text.toLower();
    } else if (mode == 3) {
        // Any character other than the three separators ends the word start, digits and hyphens
        // included: "o'neil new-york" becomes "O'Neil New-york".
        bool wordStart = true;
        COruUString result;
        for (int32_t i = 0; i < text.length(); ++i) {
            const UChar c = text.charAt(i);
            if (c == ' ' || c == '\'' || c == '.') {
                wordStart = true;
                result.append(c);
                continue;
            }
            COruUString one(c);
            if (wordStart)
                one.toUpper();
            else
                one.toLower();
            result.append(one);
            wordStart = false;
        }
        text = result;
    }
}

int labelTransparencyAlpha(double t) {
    // The negated range test also turns away NaN. Within the range the product is truncated, so
    // 0.5 gives 127 and only 1.0 reaches 255.
    if (!(t >= 0.0 && t <= 1.0))
        return -1;
    return static_cast<int>(t * 255.0);
}
