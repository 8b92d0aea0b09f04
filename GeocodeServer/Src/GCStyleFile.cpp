/*
 * Converts the text of style files into numbers, flags and paths, and places row values in
 * fixed-width candidate records. A reader starts with gcStyleOpen and passes elements of the
 * parsed document to the other functions. Spans from gcStyleSpan are unchecked until
 * gcStyleSpansFit accepts the whole set, and gcStylePut depends on that check because it tests no
 * bounds. gcStyleMaxScore supplies the divisor that gcStyleNormalizeWeight needs. Nothing is kept
 * between calls.
 */
#include "GCStyleFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <xercesc/dom/DOM.hpp>

#include "COruUString.h"
#include "COruVariant.h"
#include "IOruRow.h"
#include "OruObjectImpl.h"
#include "gcxml.h"
#include "kellutil.h"

COruString gcStyleNarrow(const std::string& utf8) {
    if (utf8.empty())
        return COruString();
    COruUString u;
    u.setUTF8String(utf8.c_str(), static_cast<int>(utf8.size()));
    return COruString(u);
}

int gcStyleInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                               text[i] == '\n' || text[i] == '\f' || text[i] == '\v'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The value is held at INT_MAX + 1, not INT_MAX, so that "-2147483648" still comes out
    // exactly. Holding it there also keeps the next step, at most 2147483648 * 10 + 9, well inside
    // long long however many digits follow.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double gcStyleDouble(const std::string& text, bool* ok) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(begin, &end);
    // Only the plain decimal forms count: no hexadecimal, infinity or NaN.
    bool read = end != begin;
    if (read) {
        // Only the characters strtod consumed are checked: "0x10" is refused, while "0.5in" still
        // reads as 0.5 because the "in" was never part of the number.
        for (const char* p = begin; p < end; ++p)
            if (*p == 'x' || *p == 'X' || *p == 'n' || *p == 'N' || *p == 'i' || *p == 'I') {
                read = false;
                break;
            }
    }
    // An overflowing number such as 1e999 comes back infinite and counts as unread.
    if (!read || !std::isfinite(value))
        value = 0.0, read = false;
    if (ok)
        *ok = read;
    return value;
}

// Any other text means required, including "no" and "0".
bool gcStyleRequired(const std::string& text) {
    if (text.empty())
        return false;
    return strcasecmp(text.c_str(), "false") != 0;
}

COruString gcStyleFilePath(const COruString& directory,
                           const XERCES_CPP_NAMESPACE::DOMElement* element) {
    COruString path(directory);
    path.addFile(gcStyleNarrow(gcXmlAttr(element, "file")));
    return path;
}

namespace {

// `first` is code-page text while `second` is UTF-8, so they are converted differently. Without
// `second`, printMsg gets a null argument in its place.
void gcStyleLog(const char* key, const COruString& first, const std::string* second = nullptr) {
    COruUString a(first), b;
    if (second)
        b.setUTF8String(second->c_str());
    Formattable fa(a), fb(b);
    printMsg(ORU_LEVEL_ERROR, "kellgc", key, &fa, second ? &fb : nullptr);
}

} // namespace

bool gcStyleOpen(GCXmlDocument& doc, const COruString& path, const char* rootName) {
    COruUString upath(path);
    if (!doc.parseFile(upath.toUTF8())) {
        std::string why = doc.getError();
        gcStyleLog("msgSPRSERR", path, &why);
        return false;
    }
    XERCES_CPP_NAMESPACE::DOMElement* root = doc.getRoot();
    if (!root) {
        gcStyleLog("msgROOTNTFND", path);
        return false;
    }
    if (!gcXmlIsNamed(root, rootName, true)) {
        std::string name(rootName);
        gcStyleLog("msgNOTSTYLE", path, &name);
        return false;
    }
    return true;
}

// With mprob 0.9 and uprob 0.1 a rule adds ln 9 * 144.27, about 317. A rule whose mprob is below
// its uprob lowers the sum. After a false return maxScore may hold a partial sum and must not be
// used.
bool gcStyleMaxScore(const XERCES_CPP_NAMESPACE::DOMElement* rules, double& maxScore) {
    maxScore = 0.0;
    for (XERCES_CPP_NAMESPACE::DOMElement* match : gcXmlDescendants(rules, "MATCH")) {
        bool mok = false, uok = false;
        double m = gcStyleDouble(gcXmlAttr(match, "mprob"), &mok);
        double u = gcStyleDouble(gcXmlAttr(match, "uprob"), &uok);
        if (!mok || !uok || !(m > 0.0) || !(u > 0.0))
            return false;
        double weight = std::log(m / u) * SCORE_FACTOR;
        // Two valid probabilities can still divide to infinity or to 0, whose logarithm is not
        // finite.
        if (!std::isfinite(weight))
            return false;
        maxScore += weight;
    }
    return std::isfinite(maxScore) && maxScore > 0.0;
}

void gcStyleNormalizeWeight(int& weight, double maxScore) {
    if (weight <= 0 || !(maxScore > 0.0)) {
        weight = 0;
        return;
    }
    // Adding 0.005 before scaling is half a percent, so the cast rounds: 202 of 317 is 63.7
    // percent, becomes 64.2 and gives 64.
    double percent = (static_cast<double>(weight) / maxScore + 0.005) * 100.0;
    // The limit is tested before the cast, so a huge ratio never reaches the conversion to int.
    weight = percent >= 100.0 ? 100 : static_cast<int>(percent);
}

bool gcStyleSpan(const XERCES_CPP_NAMESPACE::DOMElement* field, GCRecordSpan& span) {
    XERCES_CPP_NAMESPACE::DOMElement* position = gcXmlFirst(field, "POSITION");
    if (!position)
        return false;
    // A number that cannot be read becomes 0; gcStyleSpansFit later refuses a start of 0 but
    // accepts a width of 0.
    span.start = gcStyleInt(gcXmlAttr(position, "start"));
    span.width = gcStyleInt(gcXmlAttr(position, "width"));
    return true;
}

bool gcStyleSpansFit(const std::vector<GCRecordSpan>& spans, int& length) {
    long long total = 0;
    for (const GCRecordSpan& s : spans) {
        if (s.width < 0)
            return false;
        total += s.width;
        if (total > GC_MAX_CANDIDATE_LENGTH)
            return false;
    }
    // This needs a second pass because the bound is the sum of all widths. Spans (1, 10) and (11,
    // 5) make 15, and the second ends at 11 + 5 - 1 = 15; starting it at 12 would fail. An empty
    // list passes with length 0.
    for (const GCRecordSpan& s : spans)
        if (s.start < 1 || static_cast<long long>(s.start) + s.width - 1 > total)
            return false;
    length = static_cast<int>(total);
    return true;
}

COruString gcStyleUpper(const COruString& text) {
    if (text.length() == 0)
        return text;
    COruUString u(text);
    // Case mapping runs on Unicode text and may change the length, as when a sharp s becomes SS.
    u.toUpper(icu::Locale::getDefault());
    return COruString(u);
}

COruString gcStyleTrimBlanks(const COruString& text) {
    const char* s = text;
    int n = text.length();
    int a = 0, b = n;
    while (a < b && s[a] == ' ')
        ++a;
    // Stopping at `a` makes text of blanks alone come out empty. Tabs and other white space are
    // kept.
    while (b > a && s[b - 1] == ' ')
        --b;
    if (a == 0 && b == n)
        return text;
    return COruString(s + a, b - a);
}

bool gcStyleFieldValue(IOruRow* row, const COruString& fieldName, COruString& out) {
    out = "";
    if (!row)
        return false;
    int index = row->find(COruUString(fieldName));
    if (index < 0)
        return false;
    TOruRef<COruVariant> value(row->getValue(index));
    if (!value)
        return false;
    COruUString text = value->toString();
    text.toUpper(icu::Locale::getDefault());
    // A value that is blank still returns true, with `out` empty; false means that no value was
    // found.
    out = gcStyleTrimBlanks(COruString(text));
    return true;
}

// The record must already be filled with blanks, since a short value leaves the rest of its span
// untouched. The 1-based start becomes an offset: "MAIN" at start 11 fills offsets 10 to 13.
void gcStylePut(char* record, const GCRecordSpan& span, const COruString& value) {
    int n = value.length();
    if (n > span.width)
        n = span.width;
    if (n > 0)
        std::memcpy(record + span.start - 1, static_cast<const char*>(value),
                    static_cast<size_t>(n));
}

void gcStyleInputLine(COruUString& out, const InputInfo_tag& tag) {
    COruUString text("<GCINPUT id=\"");
    COruUString id(tag.id);
    // Escaping comes before joining, so that the quotes added around each value stay markup.
    id.Escape();
    text += id;
    text += "\" ";
    for (int i = 0; i < tag.attrNames.getCount(); ++i) {
        COruUString name(tag.attrNames.get(i)), value(tag.attrValues.get(i));
        name.Escape();
        value.Escape();
        text += name;
        text += "=\"";
        text += value;
        text += "\" ";
    }
    text += "/>\r\n";
    out += text;
}
