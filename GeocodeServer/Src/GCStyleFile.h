#pragma once

// What the readers of the geocoding and intersection style files share: the
// input tag record, the lenient reading of numbers and flags, the file paths
// of the matching engine, the weight of the match rules, the fixed-width
// candidate record and the reading of one data field of a row.

#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "COruString.h"
#include "COruStringArray.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class COruUString;
class GCXmlDocument;
class IOruRow;

// One input tag of a style: its id and the tag's other attributes (name
// and value pairwise).
struct InputInfo_tag {
    COruString id;
    COruStringArray attrNames;
    COruStringArray attrValues;
};

// The values one request gives a style's input tags: one per input tag of
// the geocoding style, in the style's order, and the two streets and the
// zone of an intersection. Kept by the request; a style holds none.
struct GCAddressValues {
    std::vector<COruString> inputs;
    COruString street1;
    COruString street2;
    COruString zone;
};

// One field of a candidate record: where it stands (1-based start, width).
struct GCRecordSpan {
    int start;
    int width;
};

// Factor that turns ln(mprob / uprob) into the weight of one match rule
// (about 100 / ln 2).
constexpr double SCORE_FACTOR = 144.2695040888954;

// The longest candidate record a style may lay out: the matcher takes the
// record length (with the 150 bytes of an intersection's point) as a 16-bit
// value.
enum { GC_MAX_CANDIDATE_LENGTH = 32000 };

// UTF-8 text of the XML file as narrow text in the default code page.
COruString gcStyleNarrow(const std::string& utf8);
// Decimal integer with an optional sign: leading white space skipped,
// reading stops at the first non-digit; 0 without digits (and at overflow
// the nearest int).
int gcStyleInt(const std::string& text);
// Floating-point number, read as leniently; 0 without a number. `ok` tells
// whether a number was there.
double gcStyleDouble(const std::string& text, bool* ok = nullptr);
// Required unless empty or "false" in any case.
bool gcStyleRequired(const std::string& text);
// `directory` joined with the "file" attribute of `element`.
COruString gcStyleFilePath(const COruString& directory,
                           const XERCES_CPP_NAMESPACE::DOMElement* element);

// Reads the style file at `path` into `doc` and checks its root: false after
// logging "msgSPRSERR" (path, parser's message), "msgROOTNTFND" (path) or
// "msgNOTSTYLE" (path, `rootName`).
bool gcStyleOpen(GCXmlDocument& doc, const COruString& path, const char* rootName);

// The maximum score of the MATCH elements anywhere inside `rules`: the sum
// of ln(mprob / uprob) x SCORE_FACTOR. False when a MATCH has a
// probability that is missing, not a number, not above 0 or that gives no
// finite weight, or when the sum is not above 0 (such rules cannot score).
bool gcStyleMaxScore(const XERCES_CPP_NAMESPACE::DOMElement* rules, double& maxScore);
// A weight as a percentage of the maximum score, rounded half up, 0 to 100.
void gcStyleNormalizeWeight(int& weight, double maxScore);

// The positions of a FIELD: its first POSITION anywhere inside, "start" and
// "width". False without POSITION.
bool gcStyleSpan(const XERCES_CPP_NAMESPACE::DOMElement* field, GCRecordSpan& span);
// Checks that the spans lie inside the record that their widths make
// (every start at least 1, start + width - 1 at most the sum of the widths)
// and that the record is not longer than GC_MAX_CANDIDATE_LENGTH; `length`
// is that sum.
bool gcStyleSpansFit(const std::vector<GCRecordSpan>& spans, int& length);

// The value of `fieldName` in `row` as upper-case text, without leading
// and trailing blanks; false (out empty) when the row has no value there.
bool gcStyleFieldValue(IOruRow* row, const COruString& fieldName, COruString& out);
// Copies `value` left-aligned into the record at `span`, cut at its width.
void gcStylePut(char* record, const GCRecordSpan& span, const COruString& value);

// Unicode upper case in the default locale.
COruString gcStyleUpper(const COruString& text);
// The text without leading and trailing blanks.
COruString gcStyleTrimBlanks(const COruString& text);
// Appends the GCINPUT line of an input tag to the service information:
// its id and its other attributes, every value escaped.
void gcStyleInputLine(COruUString& out, const InputInfo_tag& tag);
