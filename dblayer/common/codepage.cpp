// Code pages, character classes, case rules and the client's national
// language text.
#include "codepage.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "cpgcnv.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Turns the client's semicolon-separated language text into a converter name, a language and an
// ICU locale, and gives the server its converter calls, character tests and case mapping.
// ZES_get_client_nls_info splits the text, looks the locale up through ZES_map_lang_to_iculocale,
// and then has ZES_map_dbms_charset_to_zel_charset rewrite the character set. Both lookups walk
// constant tables from the top without regard to case, and the first matching row wins, so the
// order of rows is part of the result. The upper and lower case calls share zesCaseMap, which
// works in place. The functions keep no state between calls; results go to buffers the caller
// supplies.
struct ZesCharsetRow {
    const char* engine_name;
    const char* dbms_name;
    const char* spelling2;
    const char* spelling3;
    const char* spelling4;
    const char* spelling5;
};

// Either column may match a request, but the locale column is what the lookup hands back. Rows
// that repeat a locale, such as GERMAN DIN and GERMAN for de, therefore give the same answer and
// merely add a name.
struct ZesLanguageRow {
    const char* locale;
    const char* language;
};

// clang-format off
// Character-set map: engine converter name, DBMS name, spellings 2 to 5.
const ZesCharsetRow kZesCharsets[] = {
    {"Big5", "zht16big5", "big5", "950", "big5", "BIG5"},
    {"big5-hkscs", "zht16hkscs", "big5", "950", "big5", "BIG5"},
    {"Big5", "zht16mswin950", "big5", "950", "big5", "BIG5"},
    {"euc-hkscs", "zht32euc", "EUCXtwn", "964", "euccns", "zh_tw,EUC"},
    {"GB_2312-80", "ZHS16CGB231280", "gb", "1383", "eucgb", "zh,EUC"},
    {"GB_2312-80", "ZHS16CGB231280", "gb", "1383", "eucgb", "zh"},
    {"GBK", "ZHS16GBK", "gbk", "1386", "gbk", "gbk"},
    {"gb18030", "ZHS32GB18030", "gb18030", "1392", "gb18030", "gb18030"},
    {"Shift_JIS", "ja16sjis", "sjis-s", "932", "sjis", "SJIS"},
    {"EUC-JP", "ja16euc", "ujis", "954", "eucjis", "ja,EUC"},
    {"cp949", "ko16ksc5601", "ksc", "949", "eucksc", "ko,EUC"},
    {"cp949", "ko16ksc5601", "ksc", "949", "eucksc", "ko"},
    {"cp949", "KO16MSWIN949", "ksc", "949", "eucksc", "ko"},
    {"TIS-620", "TH8TISASCII", "tis", "874", "tis620", "tis620"},
    {"8859-1", "we8iso8859p1", "8859-1", "819", "iso_1", "88591"},
    {"8859-2", "ee8iso8859p2", "8859-2", "912", "iso_2", "88592"},
    {"8859-3", "se8iso8859p3", "8859-3", "none", "iso_3", "88593"},
    {"8859-4", "nee8iso8859p4", "8859-4", "none", "iso_4", "88594"},
    {"8859-5", "cl8iso8859p5", "8859-5", "915", "iso_5", "88595"},
    {"8859-6", "ar8iso8859p6", "8859-6", "1089", "iso_6", "88596"},
    {"8859-7", "el8iso8859p7", "8859-7", "813", "iso_7", "88597"},
    {"8859-8", "iw8iso8859p8", "8859-8", "916", "iso_8", "88598"},
    {"8859-9", "we8iso8859p9", "8859-9", "920", "iso_9", "88599"},
    {"8859-13", "ne8iso8859p10", "8859-10", "none", "iso_10", "885910"},
    {"8859-13", "blt8iso8859p13", "8859-13", "none", "iso_13", "885913"},
    {"8859-15", "we8iso8859p15", "8859-15", "none", "iso_15", "885915"},
    {"roman8", "we8roman8", "none", "none", "roman8", "none"},
    {"cp437", "us8pc437", "437", "437", "cp437", "437"},
    {"cp850", "we8pc850", "PC-Latin-1", "850", "cp850", "850"},
    {"cp851", "el8pc851", "851", "851", "cp851", "851"},
    {"cp852", "ee8pc852", "PC-Latin-2", "852", "cp852", "852"},
    {"cp855", "ru8pc855", "855", "855", "cp855", "855"},
    {"cp857", "tr8pc857", "857", "857", "cp857", "857"},
    {"cp858", "we8pc858", "858", "858", "cp858", "858"},
    {"cp860", "we8pc860", "860", "860", "cp860", "860"},
    {"cp861", "is8pc861", "861", "861", "cp861", "861"},
    {"cp862", "iw8pc1507", "862", "862", "cp862", "862"},
    {"cp863", "cdn8pc863", "863", "863", "cp863", "863"},
    {"cp864", "none", "864", "864", "cp864", "864"},
    {"cp865", "n8pc865", "865", "865", "cp865", "865"},
    {"cp866", "ru8pc866", "866", "866", "cp866", "866"},
    {"cp869", "el8pc869", "869", "869", "cp869", "869"},
    {"cp708", "AR8ASMO708PLUS", "708", "708", "cp708", "708"},
    {"oem720", "AR8ADOS720", "720", "720", "cp720", "720"},
    {"oem737", "el8pc737", "737", "737", "cp737", "737"},
    {"oem775", "blt8pc775", "775", "775", "cp775", "775"},
    {"windows-1250", "ee8mswin1250", "CP1250", "1250", "cp1250", "1250"},
    {"windows-1251", "cl8mswin1251", "CP1251", "1251", "cp1251", "1251"},
    {"windows-1252", "we8mswin1252", "CP1252", "1252", "cp1252", "1252"},
    {"windows-1253", "el8mswin1253", "CP1253", "1253", "cp1253", "1253"},
    {"windows-1254", "tr8mswin1254", "CP1254", "1254", "cp1254", "1254"},
    {"windows-1255", "iw8mswin1255", "CP1255", "1255", "cp1255", "1255"},
    {"windows-1256", "ar8mswin1256", "CP1256", "1256", "cp1256", "1256"},
    {"windows-1257", "blt8mswin1257", "CP1257", "1257", "cp1257", "1257"},
    {"windows-1258", "vn8mswin1258", "CP1258", "1258", "cp1258", "1258"},
    {"UTF-16", "AL16UTF16", "UTF16", "UTF16", "UTF16", "UTF16"},
    {"UTF-8", "AL32UTF8", "UTF8", "UTF8", "UTF8", "UTF8"},
    {"UTF-8", "UTF8", "UTF8", "UTF8", "UTF8", "UTF8"},
};
// Language map: ICU locale, DBMS language name.
const ZesLanguageRow kZesLanguages[] = {
    {"zh_CN", "SIMPLIFIED CHINESE"},
    {"zh_TW", "TRADITIONAL CHINESE"},
    {"af", "AFRIKAANS"},
    {"ar", "ARABIC"},
    {"ar_EG", "EGYPTIAN"},
    {"as", "ASSAMESE"},
    {"az", "AZERBAIJANI"},
    {"bn", "BANGLA"},
    {"be", "BYELORUSSIAN"},
    {"bg", "BULGARIAN"},
    {"fr_CA", "CANADIAN FRENCH"},
    {"ca", "CATALAN"},
    {"kk", "CYRILLIC KAZAKH"},
    {"sr", "CYRILLIC SERBIAN"},
    {"uz", "CYRILLIC UZBEK"},
    {"cs", "CZECH"},
    {"da", "DANISH"},
    {"de", "GERMAN DIN"},
    {"de", "GERMAN"},
    {"el", "GREEK"},
    {"en", "AMERICAN"},
    {"en", "ENGLISH"},
    {"eo", "ESPERANTO"},
    {"es", "SPANISH"},
    {"es", "LATIN AMERICAN SPANISH"},
    {"es_MX", "MEXICAN SPANISH"},
    {"et", "ESTONIAN"},
    {"eu", "BASQUE"},
    {"fi", "FINNISH"},
    {"fo", "FAROESE"},
    {"fr", "FRENCH"},
    {"ga", "IRISH"},
    {"gd", "SCOTTISH"},
    {"gu", "GUJARATI"},
    {"he", "HEBREW"},
    {"hi", "HINDI"},
    {"hr", "CROATIAN"},
    {"hu", "HUNGARIAN"},
    {"in", "INDONESIAN"},
    {"is", "ICELANDIC"},
    {"it", "ITALIAN"},
    {"iw", "HEBREW"},
    {"ja", "JAPANESE"},
    {"ji", "YIDDISH"},
    {"kl", "GREENLANDIC"},
    {"ko", "KOREAN"},
    {"lt", "LITHUANIAN"},
    {"lv", "LATVIAN"},
    {"mk", "MACEDONIAN"},
    {"ml", "MALAYALAM"},
    {"mr", "MARATHI"},
    {"ms", "MALAY"},
    {"mt", "MALTESE"},
    {"nb", "NORWEGIAN BOKMAL"},
    {"nl", "DUTCH"},
    {"no", "NORWEGIAN"},
    {"nn", "NORWEGIAN NYNORSK"},
    {"or_IN", "ORIYA"},
    {"pa", "PUNJABI"},
    {"pl", "POLISH"},
    {"pt", "PORTUGUESE"},
    {"pt_BR", "BRAZILIAN PORTUGUESE"},
    {"ro", "ROMANIAN"},
    {"ru", "RUSSIAN"},
    {"sk", "SLOVAK"},
    {"sl", "SLOVENIAN"},
    {"sq", "ALBANIAN"},
    {"sr", "LATIN SERBIAN"},
    {"sv", "SWEDISH"},
    {"sw", "SWAHILI"},
    {"th", "THAI"},
    {"tr", "TURKISH"},
    {"uk", "UKRAINIAN"},
    {"vi", "VIETNAMESE"},
    {"kn", "KANNADA"},
    {"mn", "MONGOLIAN"},
    {"sa", "SANSKRIT"},
    {"sd", "SINDHI"},
    {"ta", "TAMIL"},
    {"te", "TELUGU"},
    {"tt", "TATAR"},
    {"ur", "URDU"},
    {"uz", "LATIN UZBEK"},
};
// clang-format on

// Copies src into dst of `room` bytes, cut to fit, terminated.
void zesCopyCut(char* dst, const char* src, size_t room) {
    // A null destination or a room of 0 makes the copy do nothing, which lets callers pass on
    // optional outputs unchecked. The source must not be null. With a room of 4, "UTF-8" becomes
    // "UTF" and its terminator; the cut counts bytes, not characters.
    if (dst == nullptr || room == 0)
        return;
    const size_t n = std::min(std::strlen(src), room - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

// Both ends of the range are included. ICU classes these code points as neither letters nor
// digits, so the letter tests below have to add them themselves.
bool zesIsPrivateUse(WCHAR c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// Maps a zero-terminated text in place and returns 0 or an error code. The capacity is in 16-bit
// units and includes the terminator; it does not limit the search for the end of the text, so the
// terminator must be there. A text that is refused is left unchanged.
int zesCaseMap(WCHAR* text, int capacity, const char* locale, int* length_out, bool upper) {
    if (length_out != nullptr)
        *length_out = 0;
    if (text == nullptr || capacity <= 0)
        return ZE_INVALID_POINTER;
    // A text of ASCII letters (names of tables and columns mostly) maps
    // letter by letter in every locale but those whose dotted and dotless
    // i differ.
    const char* rules = locale != nullptr && *locale != 0 ? locale : uloc_getDefault();
    // The prefix test also takes in regional forms such as tr_TR. Another language code that
    // happens to begin the same way just loses the shortcut and still gets its mapping from ICU.
    const bool dotless = rules != nullptr &&
                         (std::strncmp(rules, "tr", 2) == 0 || std::strncmp(rules, "az", 2) == 0);
    int32_t ascii = 0;
    // The scan ends at the terminator or at the first unit outside ASCII. One such unit sends the
    // whole text to ICU, because nothing has been changed up to this point.
    while (!dotless && text[ascii] != 0 && text[ascii] < 0x80)
        ++ascii;
    if (!dotless && text[ascii] == 0) {
        if (length_out != nullptr)
            *length_out = ascii;
        // The length is reported before this test, so a caller refused here knows what it needs:
        // five letters in a capacity of 5 fail, and a capacity of 6 is enough.
        if (ascii >= capacity)
            return ZE_STRING_TOO_SMALL;
        for (int32_t i = 0; i < ascii; ++i) {
            const WCHAR c = text[i];
            if (upper && c >= u'a' && c <= u'z')
                text[i] = WCHAR(c - u'a' + u'A');
            else if (!upper && c >= u'A' && c <= u'Z')
                text[i] = WCHAR(c - u'A' + u'a');
        }
        return 0;
    }
    // ICU calls return at once when the code they are given already holds a failure, so it must
    // start out as U_ZERO_ERROR.
    UErrorCode err = U_ZERO_ERROR;
    // ICU maps into a separate buffer; the result goes over the source.
    const int32_t room = capacity;
    UChar* mapped = new (std::nothrow) UChar[static_cast<size_t>(room)];
    if (mapped == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The result can be longer than the source: in German, "straße" with 6 units becomes "STRASSE"
    // with 7. When the buffer is too small, ICU still returns the full length needed, and that is
    // what length_out receives.
    const int32_t n = upper ? u_strToUpper(mapped, room, text, -1, locale, &err)
                            : u_strToLower(mapped, room, text, -1, locale, &err);
    if (length_out != nullptr)
        *length_out = n;
    int rc = 0;
    // The length test is needed beside the overflow code: a result that exactly fills the buffer
    // gives just a warning that it is not terminated. "STRASSE" in a capacity of 7 is such a case,
    // with n equal to 7, and is refused here.
    if (err == U_BUFFER_OVERFLOW_ERROR || n >= capacity) {
        // No room for the result and its terminator: the text stays as it was.
        rc = ZE_STRING_TOO_SMALL;
    } else if (U_FAILURE(err)) {
        std::fprintf(stderr,
                     upper ? "ZES_wtoupper conversion error %s\n"
                           : "ZES_wtolower conversion error %s\n",
                     u_errorName(err));
        rc = ZE_CODEPAGE_CONVERSION;
    } else {
        // Here n is below the capacity, so the copy leaves a unit for the terminator written next.
        std::memcpy(text, mapped, sizeof(UChar) * static_cast<size_t>(n));
        if (n < capacity)
            text[n] = 0;
    }
    delete[] mapped;
    return rc;
}

} // namespace

UConverter* ZES_svr_ucnvOpen(const char* code_page_name, int* status_out) {
    // A null name is answered here with a null converter and status -1, and does not reach
    // ZES_ucnv_open. The status pointer may itself be null in this case.
    if (code_page_name == nullptr) {
        if (status_out != nullptr)
            *status_out = -1;
        return nullptr;
    }
    return ZES_ucnv_open(code_page_name, status_out);
}

void ZES_svr_ucnvClose(UConverter* converter) {
    ZES_ucnv_close(converter);
}

int ZES_svr_ucnvFromWChars(UConverter* converter, char* dst, int dst_capacity, const WCHAR* src,
                           int src_length, int* length_out) {
    return ZES_ucnv_fromWChars(converter, dst, dst_capacity, src, src_length, length_out);
}

int ZES_svr_ucnvToWChars(UConverter* converter, WCHAR* dst, int dst_capacity, const char* src,
                         int src_length, int* length_out) {
    return ZES_ucnv_toWChars(converter, dst, dst_capacity, src, src_length, length_out);
}

// Tests one 16-bit unit. Half of a surrogate pair counts as no letter, so letters outside the
// basic plane are not recognised unit by unit.
int ZES_wisalpha(WCHAR c) {
    return zesIsPrivateUse(c) || u_isalpha(c) ? 1 : 0;
}

int ZES_wisalnum(WCHAR c) {
    return zesIsPrivateUse(c) || u_isalnum(c) ? 1 : 0;
}

// Accepts decimal digits of every script, for example U+0660, the Arabic-Indic zero. A result of 1
// therefore does not mean that subtracting '0' yields the digit's value.
int ZES_wisdigit(WCHAR c) {
    return u_isdigit(c) ? 1 : 0;
}

// A null or empty locale means ICU's default when the shortcut is chosen. The length_out pointer
// may be null; otherwise it is set to 0 first and then to the mapped length without the
// terminator.
int ZES_wstrToUpper(WCHAR* text, int capacity, const char* locale, int* length_out) {
    return zesCaseMap(text, capacity, locale, length_out, true);
}

int ZES_wstrToLower(WCHAR* text, int capacity, const char* locale, int* length_out) {
    return zesCaseMap(text, capacity, locale, length_out, false);
}

// Returns 1 when a row matched and 0 otherwise, leaving locale_out untouched on 0 so that the
// caller can try another key. The comparison covers the whole name: "american" gives "en", while
// "AMERICAN_AMERICA" matches nothing. The output needs room for ZES_LOCALE_LEN bytes.
int ZES_map_lang_to_iculocale(const char* language, char* locale_out) {
    if (language == nullptr || locale_out == nullptr)
        return 0;
    for (const ZesLanguageRow& row : kZesLanguages) {
        if (strcasecmp(row.locale, language) == 0 || strcasecmp(row.language, language) == 0) {
            zesCopyCut(locale_out, row.locale, ZES_LOCALE_LEN);
            return 1;
        }
    }
    return 0;
}

// Rewrites the name in place, so the buffer must hold ZES_NLS_FIELD_LEN bytes even for a short
// name: "932" grows to "Shift_JIS". Apply it once per name. The engine names are not compared, so
// "windows-1252", already a result, would become "none" on a second pass.
void ZES_map_dbms_charset_to_zel_charset(char* charset) {
    if (charset == nullptr)
        return;
    // Only the part after the last dot is replaced: "AMERICAN_AMERICA.AL32UTF8" becomes
    // "AMERICAN_AMERICA.UTF-8". Without a dot the whole text is taken as the character set.
    char* dot = std::strrchr(charset, '.');
    char* part = dot != nullptr ? dot + 1 : charset;
    const size_t room = ZES_NLS_FIELD_LEN - static_cast<size_t>(part - charset);
    const char* name = "none";
    for (const ZesCharsetRow& row : kZesCharsets) {
        // All spellings of a row are tried before the next row. "big5" and "950" therefore end at
        // the first row as "Big5", and the Hong Kong variant is reached through its DBMS name
        // "zht16hkscs".
        if (strcasecmp(part, row.dbms_name) == 0 || strcasecmp(part, row.spelling4) == 0 ||
            strcasecmp(part, row.spelling3) == 0 || strcasecmp(part, row.spelling2) == 0 ||
            strcasecmp(part, row.spelling5) == 0) {
            name = row.engine_name;
            break;
        }
    }
    // The room is an unsigned difference and would wrap to a huge value if the dot lay beyond the
    // field, so the offset is checked before the copy uses it.
    if (static_cast<size_t>(part - charset) < ZES_NLS_FIELD_LEN)
        zesCopyCut(part, name, room);
}

// Changes nls_text by writing terminators over its semicolons. An empty or missing field leaves
// its output as it was, and the later steps read those outputs, so charset_out and language_out
// must hold terminated text on entry. The locale buffer must be large enough for both
// ZES_NLS_FIELD_LEN and ZES_LOCALE_LEN bytes.
void ZES_get_client_nls_info(char* nls_text, char* charset_out, char* language_out,
                             char* locale_out, int* has_locale_out) {
    if (has_locale_out != nullptr)
        *has_locale_out = 0;
    if (nls_text == nullptr)
        return;
    // Fields two to four, cut in place; the first is skipped.
    char* fields[3] = {nullptr, nullptr, nullptr};
    char* at = std::strchr(nls_text, ';');
    // Each pass ends the previous field and starts the next one. For "x;cs;lang;loc;more" the
    // fields are "cs", "lang" and "loc"; a shorter text leaves the remaining pointers null.
    for (int i = 0; i < 3 && at != nullptr; ++i) {
        *at = '\0';
        fields[i] = at + 1;
        at = std::strchr(fields[i], ';');
    }
    // A fourth semicolon ends the locale field, so anything after it is ignored.
    if (at != nullptr)
        *at = '\0';
    if (fields[0] != nullptr && fields[0][0] != '\0')
        zesCopyCut(charset_out, fields[0], ZES_NLS_FIELD_LEN);
    if (fields[1] != nullptr && fields[1][0] != '\0')
        zesCopyCut(language_out, fields[1], ZES_NLS_FIELD_LEN);
    const bool has_locale = fields[2] != nullptr && fields[2][0] != '\0';
    // The flag reports a locale named by the client. One derived in the branch below leaves it at
    // 0, even though locale_out is filled.
    if (has_locale) {
        zesCopyCut(locale_out, fields[2], ZES_NLS_FIELD_LEN);
        if (has_locale_out != nullptr)
            *has_locale_out = 1;
    } else if (locale_out != nullptr) {
        bool found = false;
        char key[ZES_NLS_FIELD_LEN];
        if (charset_out != nullptr) {
            // The part before the underscore is tried as a language: "AMERICAN_AMERICA.AL32UTF8"
            // gives the key "AMERICAN" and the locale "en". A name such as "iso_1" gives "iso",
            // which matches no row, and the search moves on to the language field.
            const char* underscore = std::strchr(charset_out, '_');
            if (underscore != nullptr) {
                zesCopyCut(key, charset_out, sizeof key);
                // The underscore is located in the full text, while the key may have been cut
                // shorter, so its position is limited to the key's last byte.
                key[std::min<size_t>(static_cast<size_t>(underscore - charset_out),
                                     sizeof key - 1)] = '\0';
                found = ZES_map_lang_to_iculocale(key, locale_out) != 0;
            }
        }
        // The second choice is the language field up to its first dot, and ICU's default locale is
        // the last resort.
        if (!found && language_out != nullptr && language_out[0] != '\0') {
            zesCopyCut(key, language_out, sizeof key);
            if (char* dot = std::strchr(key, '.'))
                *dot = '\0';
            found = ZES_map_lang_to_iculocale(key, locale_out) != 0;
        }
        if (!found)
            zesCopyCut(locale_out, ZES_icu_getDefaultLocaleID(), ZES_NLS_FIELD_LEN);
    }
    // This has to come after the locale search. A text without a dot, such as "AMERICAN_AMERICA",
    // is replaced as a whole by "none", and the language in front of the underscore would be lost.
    if (charset_out != nullptr && charset_out[0] != '\0')
        ZES_map_dbms_charset_to_zel_charset(charset_out);
}
