// The process code page, chosen from LANG.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "cpgcnv.h"

namespace {

bool zesStartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool zesStartsWithNoCase(const std::string& s, const char* prefix) {
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool zesContains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

bool zesStartsWithAny(const std::string& s, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (zesStartsWith(s, p))
            return true;
    return false;
}

// "iso8859-1" or "iso88591" with no further digit after it.
bool zesHasLatin1Suffix(const std::string& l) {
    for (const char* tag : {"iso8859-1", "iso88591"}) {
        size_t at = 0;
        while ((at = l.find(tag, at)) != std::string::npos) {
            size_t after = at + std::strlen(tag);
            if (after >= l.size() || !std::isdigit(static_cast<unsigned char>(l[after])))
                return true;
            at = after;
        }
    }
    return false;
}

std::once_flag g_zesCodepageOnce;
const char* g_zesCodepage = "ISO8859-1";

} // namespace

const char* ZES_codepage_for_lang(const char* lang) {
    if (lang == nullptr || lang[0] == '\0')
        return "ISO8859-1";
    const std::string v(lang);
    std::string l(v);
    for (char& c : l)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    if (l == "c")
        return "ISO8859-1";
    // A locale that names UTF-8 is UTF-8 whatever its language: the language
    // rules below would otherwise hand it a single-byte code page.
    if (zesContains(l, "utf-8") || zesContains(l, "utf8"))
        return "UTF-8";
    if (zesStartsWithAny(l, {"en", "american"}))
        return "ISO8859-1";
    if (zesStartsWithNoCase(v, "zh_CN") || strcasecmp(lang, "zh_HK_dechanzi") == 0 ||
        strcasecmp(lang, "zh.GBK") == 0 || strcasecmp(lang, "zh") == 0)
        return "EUCCN";
    if (zesStartsWithNoCase(v, "zh_TW") || zesStartsWithNoCase(v, "zh_HK")) {
        if (zesContains(v, "BIG5") || zesContains(v, "Big5") || zesContains(v, "big5") ||
            v == "Zh_TW")
            return "BIG5HKSCS";
        if (zesStartsWithNoCase(v, "zh_TW.dechanyu") || zesStartsWithNoCase(v, "zh_HK.dechanyu"))
            return "";
        return "EUCTW";
    }
    if (v == "chinese-t.big5")
        return "BIG5HKSCS";
    if (zesStartsWith(v, "ja")) {
        if (v == "japanese" || strcasecmp(lang, "ja_JP.SJIS") == 0)
            return "SJIS";
        return "EUCJP";
    }
    if (zesStartsWith(v, "ko"))
        return "EUCKR";
    if (zesStartsWith(v, "th"))
        return "TIS620";
    if (zesContains(l, "iso8859-15") || zesContains(l, "iso885915"))
        return "ISO8859-15";
    if (zesStartsWithAny(l, {"de", "german", "es", "spanish", "fi", "fr", "c-french", "it", "nl",
                             "dutch", "no", "pt", "portuguese", "sv", "swedish", "da", "danish",
                             "is", "iceland"}))
        return "ISO8859-1";
    if (zesHasLatin1Suffix(l))
        return "ISO8859-1";
    if (zesStartsWithAny(l, {"cs", "czech", "sk", "slovak", "hu", "pl", "polish", "sn", "slovenian",
                             "ro", "sh", "serbocroatian"}))
        return "ISO8859-2";
    if (zesContains(l, "iso8859-2") || zesContains(l, "iso88592"))
        return "ISO8859-2";
    if (zesContains(l, "iso8859-3") || zesContains(l, "iso88593"))
        return "ISO8859-3";
    if (zesStartsWith(l, "ru") || zesContains(l, "iso8859-5") || zesContains(l, "iso88595"))
        return "ISO8859-5";
    if (zesStartsWithAny(l, {"ar", "arabic"}) || zesContains(l, "iso8859-6"))
        return "ISO8859-6";
    if (zesStartsWithAny(l, {"el", "greek"}) || zesContains(l, "iso8859-7") ||
        zesContains(l, "iso88597"))
        return "ISO8859-7";
    if (zesStartsWithAny(l, {"tr", "turkish"}))
        return "ISO8859-3";
    if (zesContains(l, "iso8859-9") || zesContains(l, "iso88599"))
        return "ISO8859-9";
    if (zesStartsWithAny(l, {"iw", "he", "hebrew"}) || zesContains(l, "iso8859-8") ||
        zesContains(l, "iso88598"))
        return "ISO8859-8";
    if (zesStartsWithAny(l, {"lt", "lithuanian"}))
        return "ISO8859-13";
    if (zesContains(l, "iso8859-4") || zesContains(l, "iso88594"))
        return "ISO8859-4";
    if (zesContains(l, "iso8859-13") || zesContains(l, "iso885913"))
        return "ISO8859-13";
    if (zesContains(l, "iso8859-10") || zesContains(l, "iso885910"))
        return "ISO8859-10";
    return "ISO8859-1";
}

const char* ZES_process_codepage() {
    std::call_once(g_zesCodepageOnce,
                   [] { g_zesCodepage = ZES_codepage_for_lang(std::getenv("LANG")); });
    return g_zesCodepage;
}
