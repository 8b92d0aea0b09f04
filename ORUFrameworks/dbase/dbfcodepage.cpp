/*
 * Converts table text between bytes and Unicode through ICU, and maps language ids and code page
 * labels to code page numbers. Each thread has a current converter, which a DbfConverterScope can
 * replace for a while; if no name was set, it is opened on first use with ICU's default.
 * dbfToUnicode and dbfFromUnicode work through it, and the compare, like, upper and sort key hooks
 * build on them, so their results depend on the calling thread's converter. makeDbfTextConverter
 * copies that converter into an object that no longer depends on it. installDbfTextHooks makes the
 * collator shared by the hooks; without one they order by UTF-16 code units.
 */
#include "dbfcodepage.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/uvernum.h>

#include "COruNarrowTextConverter.h"
#include "OruObjectImpl.h"
#include "XbExpr.h"

OruMutex g_DbfMutex;

// Rows are grouped by code page, not sorted by id, and the row with id 0 ends the search. A new
// row must go before it.
const LdidCodePage LDID2CODEPAGE[] = {
    {1, "cp437"},       {9, "cp437"},    {11, "cp437"},   {13, "cp437"},   {15, "cp437"},
    {17, "cp437"},      {21, "cp437"},   {24, "cp437"},   {25, "cp437"},   {27, "cp437"},
    {2, "cp850"},       {10, "cp850"},   {14, "cp850"},   {16, "cp850"},   {18, "cp850"},
    {20, "cp850"},      {22, "cp850"},   {26, "cp850"},   {29, "cp850"},   {37, "cp850"},
    {55, "cp850"},      {3, "cp1252"},   {88, "cp1252"},  {89, "cp1252"},  {8, "cp865"},
    {23, "cp865"},      {102, "cp865"},  {19, "ms932"},   {28, "cp863"},   {108, "cp863"},
    {31, "cp852"},      {34, "cp852"},   {35, "cp852"},   {64, "cp852"},   {100, "cp852"},
    {135, "cp852"},     {32, "cp867"},   {36, "cp860"},   {38, "cp866"},   {101, "cp866"},
    {77, "cp936"},      {122, "cp936"},  {78, "cp949"},   {121, "cp949"},  {79, "big5hkscs"},
    {120, "big5hkscs"}, {80, "cp874"},   {124, "cp874"},  {103, "cp861"},  {106, "cp737"},
    {134, "cp737"},     {107, "cp857"},  {136, "cp857"},  {123, "cp932"},  {200, "cp1250"},
    {201, "cp1251"},    {202, "cp1254"}, {203, "cp1253"}, {204, "cp1257"}, {0, nullptr},
};

COruUString codePageFromLdid(int id) {
    // Only the low byte counts: 0x103 is looked up as 3 and gives cp1252. An id whose low byte is
    // 0 matches no row and gives an empty name.
    const uint8_t b = static_cast<uint8_t>(id);
    for (const LdidCodePage* row = LDID2CODEPAGE; row->id != 0; ++row)
        if (row->id == b)
            return COruUString(row->name);
    return COruUString();
}

// ---------------------------------------------------------------------------
// Code page numbers of a language

namespace {

// A language id holds the language in its low 10 bits and the regional variant in the 6 bits
// above: 0x0409 splits into language 9 and sublanguage 1.
uint32_t primaryLanguage(uint32_t lcid) {
    return lcid & 0x3FF;
}
uint32_t subLanguage(uint32_t lcid) {
    return (lcid & 0xFFFF) >> 10;
}

uint32_t defaultLcid() {
    return icu::Locale::getDefault().getLCID();
}

} // namespace

// The OEM page is the base of the other two lookups: getAnsiCodePage translates this result and
// getIsoCodePage translates that one, so a change here moves all three. For example, 0x0409 gives
// 437, while 0x0809 has sublanguage 2 and gives 850.
int getOemCodePage(uint32_t lcid) {
    switch (primaryLanguage(lcid)) {
    case 1:
        return 720;
    case 2:
    case 25:
    case 34:
    case 35:
        return 866;
    case 3:
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 15:
    case 16:
    case 19:
    case 20:
    case 22:
    case 29:
    case 45:
    case 54:
    case 56:
        return 850;
    case 4: {
        // Chinese splits by region: sublanguages 2 and 4 use the simplified page, the rest the
        // traditional one. 0x0804 has sublanguage 2 and gives 936.
        const uint32_t sub = subLanguage(lcid);
        return (sub == 2 || sub == 4) ? 936 : 950;
    }
    case 5:
    case 14:
    case 21:
    case 24:
    case 26:
    case 27:
    case 28:
    case 36:
        return 852;
    case 8:
        return 737;
    case 9:
        return subLanguage(lcid) == 1 ? 437 : 850;
    case 13:
        return 862;
    case 17:
        return 932;
    case 18:
        return 949;
    case 30:
        return 874;
    case 31:
        return 857;
    case 37:
    case 38:
    case 39:
        return 775;
    default:
        return 437;
    }
}

int getAnsiCodePage(uint32_t lcid) {
    // Tested before the OEM lookup, where language 42 falls to the default 437 and would come out
    // as 1252.
    if (primaryLanguage(lcid) == 42)
        return 1258;
    const int oem = getOemCodePage(lcid);
    switch (oem) {
    case 437:
    case 850:
        return 1252;
    case 720:
        return 1256;
    case 737:
        return 1253;
    case 775:
        return 1257;
    case 852:
        return 1250;
    case 857:
        return 1254;
    case 862:
        return 1255;
    case 866:
        return 1251;
    // The pages left are 874, 932, 936, 949 and 950, which serve as both OEM and ANSI page.
    default:
        return oem;
    }
}

// ISO pages are numbered as 8859 followed by the part, so 88592 is ISO 8859-2 and 885915 is ISO
// 8859-15. Pages without an entry keep their ANSI number. For 0x0407 the steps are 850, then 1252,
// then 885915.
int getIsoCodePage(uint32_t lcid) {
    const int ansi = getAnsiCodePage(lcid);
    switch (ansi) {
    case 1252:
        // Of the languages on 1252, only English gets part 1; the others get part 15.
        return primaryLanguage(lcid) == 9 ? 88591 : 885915;
    case 1250:
        return 88592;
    case 1251:
        return 88595;
    case 1253:
        return 88597;
    case 1254:
        return 88593;
    case 1255:
        return 88598;
    case 1256:
        return 88596;
    case 1257:
        return 885913;
    case 932:
        return 885932;
    case 950:
        return 885950;
    default:
        return ansi;
    }
}

int getOemCodePage() {
    return getOemCodePage(defaultLcid());
}
int getAnsiCodePage() {
    return getAnsiCodePage(defaultLcid());
}
int getIsoCodePage() {
    return getIsoCodePage(defaultLcid());
}

// Reduces a free-form label to a decimal page number, or to an empty string when nothing fits.
// Digits are gathered across other characters: "cp1252" gives 1252 and "ISO 8859-15" gives 885915.
// "UTF-8" gives 8, which is below the range, and holds none of the words, so the result is empty.
COruUString normalizeCodePage(const COruUString& text) {
    // The digits in order form a number; more than seven of them are out of
    // range whatever they say.
    long number = 0;
    int digits = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        const UChar c = text.charAt(i);
        if (c >= u'0' && c <= u'9') {
            // Leading zeros are not counted, so "00001252" has four digits and passes.
            if (number > 0 || c != u'0')
                ++digits;
            // Stopping at seven digits keeps the number from overflowing on long input.
            if (digits <= 7)
                number = number * 10 + (c - u'0');
        }
    }
    int result = 0;
    if (digits <= 7 && number >= 437 && number <= 885950) {
        result = static_cast<int>(number);
    } else {
        icu::UnicodeString up(text);
        up.toUpper(icu::Locale::getRoot());
        // The words are tried only when the digits gave no usable number, and the first match in
        // this order wins: a label with both OEM and ANSI gets the OEM page.
        if (up.indexOf(u"ALARABI") >= 0)
            result = 448;
        else if (up.indexOf(u"OEM") >= 0)
            result = getOemCodePage();
        else if (up.indexOf(u"ANSI") >= 0)
            result = getAnsiCodePage();
        else if (up.indexOf(u"EUC") >= 0 || up.indexOf(u"ISO") >= 0)
            result = getIsoCodePage();
    }
    if (result == 0)
        return COruUString();
    return COruUString(std::to_string(result).c_str());
}

// ---------------------------------------------------------------------------
// The current converter

namespace {

// ISO 8859-16 (South-Eastern European), which the converter layer has no
// table for: bytes 0xA0 to 0xFF as characters. Below 0xA0 it is Latin-1.
const UChar kIso885916High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// Separators are dropped and ASCII letters raised, so "iso_8859-16" and "ISO 8859-16" both match.
// The standard's number must follow "ISO"; a bare "8859-16" does not match.
bool namesIso885916(const std::string& name) {
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return n == "ISO885916" || n == "LATIN10";
}

} // namespace

// One converter with what was learned about it when it was opened. It owns `conv`, so copying is
// forbidden: two copies would close the same converter twice. An empty name with a null `conv`
// means not opened yet, and the next use opens the default. A name with a null `conv` means that
// opening failed, and the conversion functions then return false without trying again.
struct DbfConverterState {
    std::string name;
    UConverter* conv = nullptr;
    bool valid = false;
    // Bytes 0xA0 to 0xFF remapped after (and before) a Latin-1 converter;
    // null for pages the converter layer knows.
    const UChar* high = nullptr;
    // Bytes below 0x80 read as ASCII (known once per converter).
    bool asciiBytes = false;
    DbfConverterState() = default;
    DbfConverterState(const DbfConverterState&) = delete;
    DbfConverterState& operator=(const DbfConverterState&) = delete;
    ~DbfConverterState() { clear(); }
    void clear() {
        if (conv)
            ucnv_close(conv);
        conv = nullptr;
        name.clear();
        valid = false;
        high = nullptr;
        asciiBytes = false;
    }
};

namespace {

using ConverterState = DbfConverterState;

// The converter a scope made current on this thread; null: the thread's own.
thread_local ConverterState* t_current = nullptr;

// Everything below gets its state here. The thread's own state is made at its first use and closed
// when the thread ends.
ConverterState& converter() {
    if (t_current)
        return *t_current;
    thread_local ConverterState own;
    return own;
}

// Whether every byte from 1 to 0x7F reads as the same code (some pages swap
// control characters: IBM's 437 reads 0x1A as U+001C).
bool lowBytesReadAsAscii(UConverter* conv) {
    // Byte 0 is left out of the test, which is why the fast paths that rely on the answer also
    // stop at a zero byte.
    char low[127];
    for (int i = 0; i < 127; ++i)
        low[i] = static_cast<char>(i + 1);
    UChar out[256];
    UErrorCode st = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv);
    const int32_t n = ucnv_toUChars(conv, out, 256, low, 127, &st);
    ucnv_resetToUnicode(conv);
    if (U_FAILURE(st) || n != 127)
        return false;
    for (int i = 0; i < 127; ++i)
        if (out[i] != UChar(i + 1))
            return false;
    return true;
}

void openConverter(ConverterState& s) {
    if (s.conv)
        ucnv_close(s.conv);
    s.conv = nullptr;
    UErrorCode st = U_ZERO_ERROR;
    s.high = nullptr;
    // A null name asks ICU for its default converter.
    s.conv = ucnv_open(s.name.empty() ? nullptr : s.name.c_str(), &st);
    if (U_FAILURE(st)) {
        if (s.conv)
            ucnv_close(s.conv);
        s.conv = nullptr;
        // Reached only after ICU refused the name, so an ICU that has this page uses its own
        // table. Latin-1 works as the carrier because it maps each byte to the code of the same
        // value, which leaves the byte recoverable for the remapping.
        if (namesIso885916(s.name)) {
            st = U_ZERO_ERROR;
            s.conv = ucnv_open("ISO-8859-1", &st);
            if (U_FAILURE(st) && s.conv) {
                ucnv_close(s.conv);
                s.conv = nullptr;
            }
            if (s.conv)
                s.high = kIso885916High;
        }
    }
    s.valid = s.conv != nullptr;
    // dbfConverterFitsTables looks at the current converter, not at `s`, so `s` must be the state
    // that converter() returns. The order of the tests matters too: with `valid` true that
    // function finds a converter open and does not call back into this one.
    s.asciiBytes = s.valid && dbfConverterFitsTables() && lowBytesReadAsAscii(s.conv);
}

} // namespace

DbfConverter::DbfConverter() : m_state(new DbfConverterState()) {}

DbfConverter::~DbfConverter() = default;

void DbfConverter::clear() {
    if (m_state)
        m_state->clear();
}

// Stores a plain pointer to the converter's state, so the DbfConverter must outlive the scope.
// Scopes nest: each puts back the pointer it found, so they must end in reverse order and on the
// thread that made them.
DbfConverterScope::DbfConverterScope(DbfConverter& converter) : m_previous(t_current) {
    t_current = converter.m_state.get();
}

DbfConverterScope::~DbfConverterScope() {
    t_current = m_previous;
}

void setDbfConverter(const char* name) {
    ConverterState& s = converter();
    const std::string n = name ? name : "";
    // Setting the same name again costs nothing while its converter is open. A name that failed
    // before is tried again on each call.
    if (s.conv && n == s.name)
        return;
    s.name = n;
    openConverter(s);
}

const std::string& getDbfConverter() {
    return converter().name;
}

bool dbfConverterValid() {
    ConverterState& s = converter();
    if (!s.conv && s.name.empty())
        openConverter(s);
    return s.valid;
}

// Whether table text can be handled bytewise as far as ASCII goes: the converter must be of a
// listed type, have characters of a single byte, and read 0x20 to 0x7E as themselves. The type
// list and the minimum size keep out encodings such as UTF-16, where a letter takes two bytes.
bool dbfConverterFitsTables() {
    ConverterState& s = converter();
    if (!s.conv && s.name.empty())
        openConverter(s);
    if (!s.conv)
        return false;
    switch (ucnv_getType(s.conv)) {
    case UCNV_SBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_UTF8:
    case UCNV_US_ASCII:
        break;
    default:
        return false;
    }
    if (ucnv_getMinCharSize(s.conv) != 1)
        return false;
    // Printable ASCII must read as itself.
    char ascii[95];
    for (int i = 0; i < 95; ++i)
        ascii[i] = static_cast<char>(0x20 + i);
    UChar out[128];
    UErrorCode st = U_ZERO_ERROR;
    ucnv_resetToUnicode(s.conv);
    const int32_t n = ucnv_toUChars(s.conv, out, 128, ascii, 95, &st);
    ucnv_resetToUnicode(s.conv);
    if (U_FAILURE(st) || n != 95)
        return false;
    for (int i = 0; i < 95; ++i)
        if (out[i] != UChar(0x20 + i))
            return false;
    return true;
}

// Returns false when no converter is open, the text is too long or ICU reports an error, and `out`
// is then empty. Empty text succeeds, but only with a converter open.
bool dbfToUnicode(const char* text, size_t length, icu::UnicodeString& out) {
    out.remove();
    ConverterState& s = converter();
    if (!s.conv && s.name.empty())
        openConverter(s);
    if (!s.conv)
        return false;
    if (length == 0)
        return true;
    // The bound keeps the length within int32_t and leaves room for the extra units added to the
    // capacity below.
    if (length > static_cast<size_t>(INT32_MAX / 2))
        return false;
    const int32_t n = static_cast<int32_t>(length);
    if (s.asciiBytes) {
        // Most text of most tables is ASCII: widened directly, without the
        // converter.
        const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
        int32_t i = 0;
        // A zero byte ends the fast path, since the converter was tested for bytes 1 to 0x7F only.
        while (i < n && b[i] < 0x80 && b[i] != 0)
            ++i;
        if (i == n) {
            UChar* buf = out.getBuffer(n);
            if (!buf)
                return false;
            for (int32_t k = 0; k < n; ++k)
                buf[k] = b[k];
            out.releaseBuffer(n);
            return true;
        }
    }
    UErrorCode st = U_ZERO_ERROR;
    // A single-byte page never gives more units than bytes; others may give
    // at most as many units as bytes too (a byte is never more than one unit
    // in any ICU table), but take no chances.
    int32_t cap = n + 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        UChar* buf = out.getBuffer(cap);
        if (!buf)
            return false;
        st = U_ZERO_ERROR;
        ucnv_resetToUnicode(s.conv);
        const int32_t got = ucnv_toUChars(s.conv, buf, cap, text, n, &st);
        // On overflow ICU still returns the full length needed, so the second attempt asks for
        // exactly that plus one. A 3-byte text starts with room for 11 units.
        if (st == U_BUFFER_OVERFLOW_ERROR) {
            out.releaseBuffer(0);
            cap = got + 1;
            continue;
        }
        out.releaseBuffer(U_SUCCESS(st) ? (got < cap ? got : cap) : 0);
        // Replaces one unit by one, so the length stays. In ISO 8859-16, byte 0xA4 arrives as
        // U+00A4 and entry 4 of the table turns it into U+20AC.
        if (U_SUCCESS(st) && s.high) {
            for (int32_t i = 0; i < out.length(); ++i) {
                const UChar c = out.charAt(i);
                if (c >= 0xA0 && c <= 0xFF)
                    out.setCharAt(i, s.high[c - 0xA0]);
            }
        }
        return U_SUCCESS(st);
    }
    out.remove();
    return false;
}

namespace {

// The current converter as it stands when made, for the text of one table.
// The byte tables of the single-byte pages met so far, by the converter's
// name and the remapping of its upper half (what a byte's text depends on).
// A few pages at most; any thread may ask.
class DbfByteTables {
  public:
    // The remapping is part of the key because ISO 8859-16 runs on the Latin-1 converter and has
    // the same ICU name; without it the two pages would share a table. The pointer is compared,
    // not the contents. The table is copied out under the lock, as a later keep() may move the
    // entries.
    bool find(const char* name, const UChar* high, UChar* table) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry& e : m_entries)
            if (e.high == high && e.name == name) {
                std::memcpy(table, e.table, sizeof e.table);
                return true;
            }
        return false;
    }
    void keep(const char* name, const UChar* high, const UChar* table) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Once the store is full, further pages still work, but their table is built again for
        // each snapshot.
        if (m_entries.size() >= kKeep)
            return;
        // Two threads can both miss in find() and build the same table; the second one is dropped
        // here.
        for (const Entry& e : m_entries)
            if (e.high == high && e.name == name)
                return;
        m_entries.emplace_back();
        Entry& e = m_entries.back();
        e.name = name;
        e.high = high;
        std::memcpy(e.table, table, sizeof e.table);
    }

  private:
    static constexpr std::size_t kKeep = 32;
    struct Entry {
        std::string name;
        const UChar* high = nullptr;
        UChar table[256];
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

DbfByteTables& sharedByteTables() {
    static DbfByteTables* tables = new DbfByteTables(); // kept to the end
    return *tables;
}

// Holds either a 256-entry table or its own clone of the ICU converter, so later changes to the
// current converter do not reach it. The table is only read after take(), so that path needs no
// lock; the clone carries conversion state and is used under m_lock.
class DbfSnapshotTextConverter : public COruNarrowTextConverter {
  public:
    // Takes the state of `s` (a converter open). False without memory.
    bool take(const ConverterState& s) {
        const bool ok = takeState(s);
        // Must follow takeState, which sets both inputs. A table is checked directly; without one
        // the answer found when the converter was opened is used.
        m_asciiSelf = ok && (m_hasTable ? tableKeepsAscii() : m_asciiBytes);
        return ok;
    }

    bool readsAsciiAsItself() const override { return m_asciiSelf; }

  private:
    bool tableKeepsAscii() const {
        for (int b = 1; b < 0x80; ++b)
            if (m_table[b] != b)
                return false;
        return true;
    }

    // `s` must be the thread's current state, since the table is filled through dbfToUnicode,
    // which converts with the current converter.
    bool takeState(const ConverterState& s) {
        m_asciiBytes = s.asciiBytes;
        m_high = s.high;
        const UConverterType type = ucnv_getType(s.conv);
        if ((type == UCNV_SBCS || type == UCNV_LATIN_1 || type == UCNV_US_ASCII) &&
            ucnv_getMaxCharSize(s.conv) == 1) {
            // A single-byte page converts each byte alone: its table, made
            // once per page for the process (every table opened makes a
            // snapshot).
            UErrorCode nameStatus = U_ZERO_ERROR;
            const char* name = ucnv_getName(s.conv, &nameStatus);
            const bool named = U_SUCCESS(nameStatus) && name;
            if (named && sharedByteTables().find(name, s.high, m_table)) {
                m_hasTable = true;
                return true;
            }
            m_hasTable = true;
            icu::UnicodeString u;
            // A byte that fails or does not give exactly one unit ends the loop and clears
            // m_hasTable, and the page falls through to the clone. The table already holds the
            // remapped upper half, as dbfToUnicode applies it.
            for (int b = 0; b < 256 && m_hasTable; ++b) {
                const char c = static_cast<char>(b);
                m_hasTable = dbfToUnicode(&c, 1, u) && u.length() == 1;
                m_table[b] = m_hasTable ? u.charAt(0) : 0;
            }
            if (m_hasTable) {
                if (named)
                    sharedByteTables().keep(name, s.high, m_table);
                return true;
            }
        }
        // Multi-byte pages such as UTF-8 come here, as do single-byte pages that did not fill a
        // table. The clone has its own conversion state, so using it does not disturb the thread's
        // converter.
        UErrorCode st = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
        m_conv = ucnv_clone(s.conv, &st);
#else
        m_conv = ucnv_safeClone(s.conv, nullptr, nullptr, &st);
#endif
        if (U_FAILURE(st) && m_conv) {
            ucnv_close(m_conv);
            m_conv = nullptr;
        }
        return m_conv != nullptr;
    }

  public:
    // Tries the cheapest way first: the table, then plain widening of ASCII, then the clone. The
    // first two finish without the lock, so threads sharing a snapshot wait for each other only on
    // text that needs ICU.
    bool toUnicode(const char* text, int32_t length, COruUString& out) const override {
        out.remove();
        if (length <= 0)
            return true;
        if (length > INT32_MAX / 2)
            return false;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
        if (m_hasTable) {
            UChar* buf = out.getBuffer(length);
            if (!buf)
                return false;
            for (int32_t k = 0; k < length; ++k)
                buf[k] = m_table[b[k]];
            out.releaseBuffer(length);
            return true;
        }
        if (m_asciiBytes) {
            int32_t i = 0;
            while (i < length && b[i] < 0x80 && b[i] != 0)
                ++i;
            if (i == length) {
                UChar* buf = out.getBuffer(length);
                if (!buf)
                    return false;
                for (int32_t k = 0; k < length; ++k)
                    buf[k] = b[k];
                out.releaseBuffer(length);
                return true;
            }
        }
        // The method is const, but converting changes the state inside m_conv, so one thread at a
        // time may use it.
        std::lock_guard<std::mutex> lock(m_lock);
        int32_t cap = length + 8;
        for (int attempt = 0; attempt < 2; ++attempt) {
            UChar* buf = out.getBuffer(cap);
            if (!buf)
                return false;
            UErrorCode st = U_ZERO_ERROR;
            ucnv_resetToUnicode(m_conv);
            const int32_t got = ucnv_toUChars(m_conv, buf, cap, text, length, &st);
            if (st == U_BUFFER_OVERFLOW_ERROR) {
                out.releaseBuffer(0);
                cap = got + 1;
                continue;
            }
            out.releaseBuffer(U_SUCCESS(st) ? (got < cap ? got : cap) : 0);
            if (U_SUCCESS(st) && m_high) {
                for (int32_t i = 0; i < out.length(); ++i) {
                    const UChar c = out.charAt(i);
                    if (c >= 0xA0 && c <= 0xFF)
                        out.setCharAt(i, m_high[c - 0xA0]);
                }
            }
            return U_SUCCESS(st);
        }
        out.remove();
        return false;
    }

  protected:
    ~DbfSnapshotTextConverter() override {
        if (m_conv)
            ucnv_close(m_conv);
    }

  private:
    UChar m_table[256] = {};
    bool m_hasTable = false;
    bool m_asciiBytes = false;
    bool m_asciiSelf = false; // bytes 1 to 0x7F read as themselves
    const UChar* m_high = nullptr;
    UConverter* m_conv = nullptr; // pages without a table, under m_lock
    mutable std::mutex m_lock;
};

} // namespace

// Returns null when no converter is open or its state cannot be copied. The snapshot takes over
// the page current on this thread now; a later setDbfConverter does not change it.
COruNarrowTextConverter* makeDbfTextConverter() {
    ConverterState& s = converter();
    if (!s.conv && s.name.empty())
        openConverter(s);
    if (!s.conv)
        return nullptr;
    TOruRef<DbfSnapshotTextConverter> c(new DbfSnapshotTextConverter());
    if (!c || !c->take(s))
        return nullptr;
    return c.take();
}

// The reverse of dbfToUnicode, with the same lazy opening. `out` is empty whenever false is
// returned, but also for empty text, so callers must look at the result to tell them apart.
bool dbfFromUnicode(const icu::UnicodeString& text, std::string& out) {
    out.clear();
    ConverterState& s = converter();
    if (!s.conv && s.name.empty())
        openConverter(s);
    if (!s.conv)
        return false;
    if (text.isEmpty())
        return true;
    const icu::UnicodeString* source = &text;
    icu::UnicodeString mapped;
    if (s.high) {
        // Characters of the page's upper half to the Latin-1 code of their
        // byte; Latin-1 characters the page does not have to one the
        // converter substitutes.
        mapped = text;
        for (int32_t i = 0; i < mapped.length(); ++i) {
            const UChar c = mapped.charAt(i);
            UChar to = c;
            if (c >= 0xA0) {
                to = 0xFFFD;
                // For ISO 8859-16, U+20AC is found at k = 4 and becomes U+00A4, which Latin-1
                // writes as byte 0xA4. U+00A4 itself is not in the table and becomes U+FFFD, for
                // which the converter writes its substitute. Without that step it would come out
                // as 0xA4 and read back as the euro sign.
                for (int k = 0; k < 96; ++k)
                    if (s.high[k] == c) {
                        to = static_cast<UChar>(0xA0 + k);
                        break;
                    }
            }
            if (to != c)
                mapped.setCharAt(i, to);
        }
        source = &mapped;
    }
    // The macro gives an upper bound and adds a margin to the length, so one pass is enough; the
    // string is cut to the real size afterwards.
    int32_t cap = UCNV_GET_MAX_BYTES_FOR_STRING(source->length(), ucnv_getMaxCharSize(s.conv));
    out.resize(static_cast<size_t>(cap));
    UErrorCode st = U_ZERO_ERROR;
    ucnv_resetFromUnicode(s.conv);
    const int32_t got =
        ucnv_fromUChars(s.conv, &out[0], cap, source->getBuffer(), source->length(), &st);
    if (U_FAILURE(st) && st != U_STRING_NOT_TERMINATED_WARNING) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(got < cap ? got : cap));
    return true;
}

// ---------------------------------------------------------------------------
// Hooks

namespace {

// Shared by all threads. Null until the hooks are installed, and also when ICU cannot make one;
// each user must handle that case.
icu::Collator* g_DbfCollator = nullptr;

bool isBlank(UChar c) {
    // Zero counts as blank, so fields padded with zero bytes trim like those padded with spaces.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0;
}

void trimBoth(icu::UnicodeString& s) {
    int32_t end = s.length();
    while (end > 0 && isBlank(s.charAt(end - 1)))
        --end;
    int32_t start = 0;
    while (start < end && isBlank(s.charAt(start)))
        ++start;
    s.retainBetween(start, end);
}

int32_t trimmedEnd(const icu::UnicodeString& s) {
    int32_t end = s.length();
    while (end > 0 && isBlank(s.charAt(end - 1)))
        --end;
    return end;
}

} // namespace

// Blanks at both ends do not count: " AB " equals "AB". A text that cannot be converted is left
// empty and compares as an empty one, since the hook has no way to report an error. If the
// collator fails, the code unit order decides.
int xbaseCompare(const char* a, size_t alength, const char* b, size_t blength) {
    icu::UnicodeString ua, ub;
    dbfToUnicode(a, alength, ua);
    dbfToUnicode(b, blength, ub);
    trimBoth(ua);
    trimBoth(ub);
    if (g_DbfCollator) {
        UErrorCode st = U_ZERO_ERROR;
        const UCollationResult r = g_DbfCollator->compare(ua, ub, st);
        if (U_SUCCESS(st))
            return static_cast<int>(r);
    }
    return ua.compare(ub);
}

int xbaseCompare1(const char* a, const char* b, size_t length) {
    return xbaseCompare(a, length, b, length);
}

int xbaseLike(const char* text, size_t tlength, const char* pattern, size_t plength) {
    icu::UnicodeString t, p;
    dbfToUnicode(text, tlength, t);
    dbfToUnicode(pattern, plength, p);
    // Only trailing blanks, the usual field padding, are dropped. Leading ones stay and must be
    // matched by the pattern, unlike in xbaseCompare.
    const int32_t tn = trimmedEnd(t), pn = trimmedEnd(p);
    return xb::xbLikeMatch<UChar>(t.getBuffer(), static_cast<size_t>(tn), p.getBuffer(),
                                  static_cast<size_t>(pn))
               ? 1
               : 0;
}

// Rewrites a zero-terminated text in place: to Unicode, trimmed, upper-cased and back. If either
// conversion gives nothing, the text becomes empty.
void xbaseUpper(char* text) {
    if (!text)
        return;
    const size_t length = std::strlen(text);
    icu::UnicodeString u;
    size_t taken = length;
    // The longest prefix that converts to something.
    while (taken > 0 && (!dbfToUnicode(text, taken, u) || u.isEmpty()))
        --taken;
    if (taken == 0) {
        text[0] = 0;
        return;
    }
    trimBoth(u);
    // Uses ICU's default locale, so the result for some letters follows the user's language.
    u.toUpper();
    std::string back;
    if (!dbfFromUnicode(u, back) || back.empty()) {
        text[0] = 0;
        return;
    }
    // The caller's buffer is known to hold only the original length, so a longer result is cut. In
    // cp1252 "straße" has 6 bytes and upper-cases to the 7 of "STRASSE", of which 6 are kept. The
    // closing zero then fits where the old one was.
    const size_t n = back.size() < taken ? back.size() : taken;
    std::memcpy(text, back.data(), n);
    text[n] = 0;
}

// Comparing two keys byte by byte must give the same order as xbaseCompare on the texts, so a
// change to the trimming or the collator there has to be made here too.
void xbaseSortKey(const char* text, size_t length, std::string& key) {
    // The same steps as xbaseCompare, ending in a key instead of a result.
    icu::UnicodeString u;
    dbfToUnicode(text, length, u);
    trimBoth(u);
    key.clear();
    if (g_DbfCollator) {
        uint8_t buf[256];
        // getSortKey returns the size it needs even when the buffer is too small, so a long key
        // costs a second call with a buffer of exactly that size.
        const int32_t n = g_DbfCollator->getSortKey(u, buf, static_cast<int32_t>(sizeof buf));
        if (n > static_cast<int32_t>(sizeof buf)) {
            std::vector<uint8_t> big(static_cast<size_t>(n));
            g_DbfCollator->getSortKey(u, big.data(), n);
            key.assign(reinterpret_cast<const char*>(big.data()), static_cast<size_t>(n));
        } else if (n > 0) {
            key.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        }
        // The key ends in a zero byte and holds no other: dropping it keeps
        // the order.
        if (!key.empty() && key.back() == '\0')
            key.pop_back();
        return;
    }
    // UTF-16 units high byte first: their byte order is the units' order.
    key.reserve(2 * static_cast<size_t>(u.length()));
    for (int32_t i = 0; i < u.length(); ++i) {
        const UChar c = u.charAt(i);
        // U+00FF becomes 00 FF and U+0100 becomes 01 00, which sort correctly as bytes. Low byte
        // first they would be FF 00 and 00 01, the wrong way round.
        key.push_back(static_cast<char>(c >> 8));
        key.push_back(static_cast<char>(c & 0xFF));
    }
}

// Puts into one text what the sort keys depend on: the ICU version, the collator's locale, version
// and strength, and the code page. Keys made under different names need not be comparable. The
// code page is that of the calling thread's current converter.
std::string dbfTextOrderName() {
    std::string name = "icu " U_ICU_VERSION;
    if (g_DbfCollator) {
        UErrorCode st = U_ZERO_ERROR;
        // The actual locale is the one the rules come from, which can be more general than the
        // locale asked for.
        const icu::Locale locale = g_DbfCollator->getLocale(ULOC_ACTUAL_LOCALE, st);
        UVersionInfo v;
        g_DbfCollator->getVersion(v);
        char buf[64];
        std::snprintf(buf, sizeof buf, " collator %u.%u.%u.%u strength %d", v[0], v[1], v[2], v[3],
                      static_cast<int>(g_DbfCollator->getStrength()));
        name += " ";
        name += U_SUCCESS(st) ? locale.getName() : "?";
        name += buf;
    } else {
        name += " code units";
    }
    const std::string& converter = getDbfConverter();
    name += " code page ";
    // An empty name stands for ICU's default converter, so that converter's own name is added;
    // otherwise a changed default would go unnoticed.
    name += converter.empty() ? std::string("default ") + ucnv_getDefaultName() : converter;
    return name;
}

// The first call fixes the collator for the whole process, so a default locale set later has no
// effect on the order.
void installDbfTextHooks() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    UErrorCode st = U_ZERO_ERROR;
    g_DbfCollator = icu::Collator::createInstance(icu::Locale::getDefault(), st);
    // A failure here is not fatal: with a null collator comparisons and sort keys both use code
    // units, so they still agree with each other.
    if (U_FAILURE(st)) {
        delete g_DbfCollator;
        g_DbfCollator = nullptr;
    }
    // Static because xbSetTextHooks is given its address, which then stays good after this
    // function returns. The hooks are matched by position, so their order must follow the struct.
    static const xb::XbTextHooks hooks = {xbaseCompare1, xbaseCompare, xbaseLike, xbaseUpper,
                                          xbaseSortKey};
    xb::xbSetTextHooks(&hooks);
}
