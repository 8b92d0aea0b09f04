#pragma once

// Code pages of dBASE tables and the text functions handed to the xBase
// layer, so that comparisons, LIKE patterns and upper-casing in filter
// expressions work on Unicode text in the table's narrow code page.
//
// The current converter belongs to the calling thread: a table makes its own
// converter current (DbfConverterScope) while it walks and reads, so tables on
// different threads convert at once. Without a table in scope a thread uses a
// converter of its own. The hooks and the collator are installed once, under
// g_DbfMutex, and only read afterwards.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <unicode/unistr.h>

#include "COruUString.h"
#include "OruMutex.h"

class COruNarrowTextConverter;

// The dBASE library's process-wide lock around what tables share: the
// installation of the hooks and the collator, table opens (attribute index
// files are made and replaced there) and closes. Walking and reading an open
// table do not take it.
extern OruMutex g_DbfMutex;

struct DbfConverterState;

// A code page converter of one's own (one per table): ICU converters serve
// one thread at a time. Starts as the default converter.
class DbfConverter {
  public:
    DbfConverter();
    ~DbfConverter();
    DbfConverter(const DbfConverter&) = delete;
    DbfConverter& operator=(const DbfConverter&) = delete;
    // Back to the default converter (opened when first used).
    void clear();

  private:
    friend class DbfConverterScope;
    std::unique_ptr<DbfConverterState> m_state;
};

// Makes a converter the calling thread's current one for the life of the
// scope; the one current before comes back at its end. A converter is in
// scope on one thread at a time.
class DbfConverterScope {
  public:
    explicit DbfConverterScope(DbfConverter& converter);
    ~DbfConverterScope();
    DbfConverterScope(const DbfConverterScope&) = delete;
    DbfConverterScope& operator=(const DbfConverterScope&) = delete;

  private:
    DbfConverterState* m_previous;
};

// One row of the language driver table.
struct LdidCodePage {
    uint8_t id;
    const char* name;
};
// dBASE language driver ids and their code page names, ended by id 0.
extern const LdidCodePage LDID2CODEPAGE[];

// The code page name of a language driver id (compared as a byte), or an
// empty text.
COruUString codePageFromLdid(int id);

// Code page numbers of a Windows language id (LCID: primary language in the
// low 10 bits, sublanguage in the bits above).
int getOemCodePage(uint32_t lcid);
int getAnsiCodePage(uint32_t lcid);
int getIsoCodePage(uint32_t lcid);
// The same for the default locale.
int getOemCodePage();
int getAnsiCodePage();
int getIsoCodePage();

// A loose code page setting ("ANSI 1252", "ISO 8859-1", "OEM") as a code
// page number in text, or an empty text.
COruUString normalizeCodePage(const COruUString& text);

// The calling thread's current converter: null or empty names the default
// converter. A name the converter layer does not know leaves no converter:
// conversions then give nothing.
void setDbfConverter(const char* name);
// The current converter's name; empty for the default.
const std::string& getDbfConverter();
// True when a converter for the current name could be opened.
bool dbfConverterValid();
// Whether the current converter can hold a table's text: single-byte pages
// and multi-byte ones whose bytes below 0x80 are ASCII (UTF-8, the CJK
// pages). UTF-16, UTF-32, BOCU-1, SCSU, UTF-7, the ISO-2022 family and
// EBCDIC pages cannot. Without a converter: false.
bool dbfConverterFitsTables();
// Narrow text of the current code page to UTF-16. False (out empty) without
// a converter.
bool dbfToUnicode(const char* text, size_t length, icu::UnicodeString& out);
// A converter of the current code page for variants holding a table's text in
// its narrow form: it converts as dbfToUnicode does now, but on any thread and
// without the current converter (single-byte pages through a table of their
// 256 bytes). Null without a current converter. The caller holds the one
// reference.
COruNarrowTextConverter* makeDbfTextConverter();
// UTF-16 to the current code page.
bool dbfFromUnicode(const icu::UnicodeString& text, std::string& out);

// The four text hooks of the xBase layer.
int xbaseCompare1(const char* a, const char* b, size_t length);
int xbaseCompare(const char* a, size_t alength, const char* b, size_t blength);
int xbaseLike(const char* text, size_t tlength, const char* pattern, size_t plength);
void xbaseUpper(char* text);
// The sort key of a text under xbaseCompare (the collator's key of the
// trimmed Unicode text in the current code page).
void xbaseSortKey(const char* text, size_t length, std::string& key);
// The name of the order xbaseCompare gives texts now: the ICU and collator
// versions, the collator's locale and the current code page. Indexes keep
// text keys of one such order.
std::string dbfTextOrderName();

// Creates the collator of the default locale and installs the hooks; the
// first call does the work, later ones nothing. Call under g_DbfMutex.
void installDbfTextHooks();
