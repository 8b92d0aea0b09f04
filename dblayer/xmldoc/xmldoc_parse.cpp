// The XML document parser of the database layers (xmldoc_parse.h): a SAX
// handler builds the path of every element and attribute, classifies its
// character data as a number, one word or free text, and checks it against
// the tags of the column's index.

#include "xmldoc_parse.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

XERCES_CPP_NAMESPACE_USE

enum {
    // The first three values serve both as the kind of a value and as the data type of an index
    // tag, so takeText can assign one to the other. The negative ones are return codes.
    kTagString = 1,
    kTagDouble = 2,
    kTagVarchar = 3,
    kNoMemory = -12,
    kInvalidPointer = -65,
    kTagConflict = -332,
    kParseError = -340
};

// Widens byte by byte, which is right for ASCII only; fail uses it for decimal numbers.
std::u16string ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// The size counts the terminator, so longer text is cut: with 4 units, "hello" becomes "hel" and a
// zero. A null or empty buffer is left alone.
void copyText(WCHAR* out, size_t units, const std::u16string& s) {
    if (out == nullptr || units == 0)
        return;
    const size_t n = s.size() < units - 1 ? s.size() : units - 1;
    std::memcpy(out, s.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

// Xerces is set up once per process and stays so.
bool initializeXerces() {
    // The lambda catches everything, so call_once counts a failed set-up as done too. It is not
    // tried again, and each later parse in the process returns -340.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        try {
            XMLPlatformUtils::Initialize();
            ok = true;
        } catch (...) {
            ok = false;
        }
    });
    return ok;
}

// The error of the parse: a code and its text.
struct ZelXMLError {
    int code = 0;
    std::u16string text;
};

std::u16string fromXml(const XMLCh* s) {
    return s != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}

// The copy belongs to the list value it is stored in and is freed with ZES_free. A failed
// allocation gives null, not an exception, so add has to test for it.
WCHAR* duplicate(const std::u16string& s) {
    auto* out = static_cast<WCHAR*>(ZES_malloc((s.size() + 1) * sizeof(WCHAR)));
    if (out != nullptr) {
        std::memcpy(out, s.data(), s.size() * sizeof(WCHAR));
        out[s.size()] = 0;
    }
    return out;
}

// 1 free text, 2 a number, 3 one word, 4 nothing to index.
int classify(const std::u16string& text, double* number) {
    std::string narrow;
    narrow.reserve(text.size());
    // One byte per unit keeps the text's length, and the '?' put in for a non-ASCII unit makes
    // strtod stop there, so such text never counts as a number.
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    const char* begin = narrow.c_str();
    char* end = nullptr;
    errno = 0;
    *number = std::strtod(begin, &end);
    if (end != nullptr && *end != 0) {
        // A number with something after it, such as "12 Main" or "12abc", is free text at once. A
        // zero result needs the scan below, as "abc" and "0abc" both give 0.
        if (*number != 0)
            return kTagString;
        bool blank = true, space = false;
        for (char16_t c : text) {
            if (c == u' ')
                space = true;
            if (!(c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'))
                blank = false;
        }
        if (blank)
            return 4;
        // Only a space makes free text here; words parted by a tab or line break alone count as
        // one word.
        return space ? kTagString : kTagVarchar;
    }
    // Empty text also ends up here, since strtod then stops at the terminator straight away.
    return narrow.empty() ? 4 : kTagDouble;
}

bool namesEqual(const std::u16string& a, const WCHAR* b, bool caseSensitive) {
    return caseSensitive ? ZES_wstrcmp(a.c_str(), b) == 0 : ZES_wstrcasecmp(a.c_str(), b) == 0;
}

// Holds the state of one parse. The SAX callbacks maintain path_ and gather text in pending_;
// flush and the attribute loop pass complete values to takeText, which classifies them and adds
// them to the caller's lists. The lists, buffer and index stay the caller's and must outlive the
// parse.
class ZELParseHandlers : public HandlerBase {
  public:
    ZELParseHandlers(ZE_ERRLOG* log, const _ZE_XmlIndexInfo* index, bool caseSensitive,
                     DB_XmlTagValues* values, DB_XmlTagValues* conflicts, WCHAR** text,
                     int32_t* textBytes)
        : log_(log), index_(index), caseSensitive_(caseSensitive), values_(values),
          conflicts_(conflicts), text_(text), textBytes_(textBytes) {}

    void startElement(const XMLCh* const name, AttributeList& attributes) override {
        // Text standing before a child element is a value of the parent, so it must be taken while
        // path_ still names the parent. In <a>x<b>y</b>z</a>, x is stored under /a here and y
        // under /a/b at the end of b; z is dropped, because endElement stops collecting.
        flush();
        const std::u16string n = fromXml(name);
        // The limit is 256 bytes, or 128 units, not counting the new slash. An element beyond it
        // stays out of the path and its attributes are not taken. The false entry tells endElement
        // not to cut the path for it.
        if ((path_.size() + n.size()) * 2 > 256) {
            added_.push_back(false);
            return;
        }
        added_.push_back(true);
        path_ += u"/" + n;
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
            // Set anew for each attribute, because takeText resets isAttribute_ and attribute_
            // through restorePath and may clear collect_.
            attribute_ = fromXml(attributes.getName(i));
            collect_ = true;
            isAttribute_ = true;
            takeText(fromXml(attributes.getValue(i)));
        }
        // The attributes are done; what follows is the element's own character data.
        collect_ = true;
        isAttribute_ = false;
    }

    void endElement(const XMLCh* const) override {
        // Must come before the path is cut, or the text would be stored under the parent.
        flush();
        if (!added_.empty()) {
            const bool added = added_.back();
            added_.pop_back();
            if (added) {
                // Element names hold no slash, so the last one begins this element's part: "/a/b"
                // becomes "/a".
                const size_t slash = path_.rfind(u'/');
                path_.resize(slash == std::u16string::npos ? 0 : slash);
            }
        }
        collect_ = false;
    }

    // The parser hands over the text of an element in pieces of its own
    // buffer's size: the pieces are one value.
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (collect_)
            pending_.append(reinterpret_cast<const char16_t*>(chars), length);
    }

    void endDocument() override {
        flush();
        // The text of numbers is kept until now because a later value of the same path can turn an
        // earlier number into free text, which needs its text. Once the document has ended, the
        // number alone is enough.
        for (XMLTAG_VALUE* v = values_->first; v != nullptr; v = v->next)
            if (v->kind == kTagDouble) {
                ZES_free(v->text);
                v->text = nullptr;
            }
    }

    void error(const SAXParseException& e) override { fail(e); }
    void fatalError(const SAXParseException& e) override { fail(e); }
    void warning(const SAXParseException&) override {}

  private:
    void flush() {
        if (pending_.empty())
            return;
        std::u16string text;
        // Empties pending_ before the value is handled, so the next value starts from nothing.
        text.swap(pending_);
        // The text up to its first zero character.
        const size_t zero = text.find(u'\0');
        if (zero != std::u16string::npos)
            text.resize(zero);
        takeText(text);
    }

    // Serves errors and fatal errors alike, so a validation error also ends the parse. Values
    // already added stay in the caller's lists.
    void fail(const SAXParseException& e) {
        ZelXMLError err;
        err.code = kParseError;
        err.text = u"XML parse error at line " + ascii(std::to_string(e.getLineNumber())) +
                   u", column " + ascii(std::to_string(e.getColumnNumber())) + u": " +
                   fromXml(e.getMessage());
        throw err;
    }

    void restorePath() {
        if (!isAttribute_)
            return;
        // XML names cannot contain '@', so the first one is the mark takeText added. For
        // "/a/b/@id" it is at 5, and cutting to 4 units also removes the slash, leaving "/a/b".
        const size_t at = path_.find(u'@');
        if (at != std::u16string::npos)
            path_.resize(at > 0 ? at - 1 : 0);
        attribute_.clear();
        isAttribute_ = false;
    }

    void takeText(const std::u16string& text) {
        if (!collect_)
            return;
        // A value that is just "<" is not stored and stops collecting until the next attribute or
        // element start. The path has not been extended yet, so there is nothing to restore.
        if (text == u"<") {
            collect_ = false;
            return;
        }
        // From here on, each return must go through restorePath, or the attribute's name would
        // stay in the path of the values that follow.
        if (isAttribute_)
            path_ += u"/@" + attribute_;
        double number = 0;
        int kind = classify(text, &number);
        if (kind == 4) {
            restorePath();
            return;
        }
        // Done before the tags are looked at, so the collected text also holds values that are
        // excluded, untagged or in conflict.
        appendText(text);
        if (index_ != nullptr) {
            bool take = false;
            // The first tag with this path normally decides. Only numeric tags under index type 4
            // are passed over, and the search goes on behind them. Without a deciding tag the
            // value is not stored.
            for (LONG i = 0; i < index_->num_tags; ++i) {
                const XMLTAG_INFO& t = index_->tags[i];
                if (!namesEqual(path_, t.name, caseSensitive_))
                    continue;
                if (t.excluded)
                    break;
                if (t.data_type == kTagString || t.data_type == kTagVarchar) {
                    // The tag's type overrides the classification: "42" under a one-word tag is
                    // stored as a word, and add then sets its number to 0.
                    kind = t.data_type;
                    take = true;
                    break;
                }
                if (index_->index_type == 4)
                    continue;
                if (kind == kTagDouble) {
                    take = true;
                    break;
                }
                // Not a number under a numeric tag.
                if (conflicts_ != nullptr) {
                    // With a conflict list, the value goes there with its own kind and the parse
                    // continues. Without one, the first conflict ends the parse with -332.
                    if (add(conflicts_, &conflictLast_, text, number, kind) != 0)
                        noMemory();
                    ZES_print_zelerr(log_, 1, "Tag Conflict Warning: %U.\n\n", t.name);
                    restorePath();
                    return;
                }
                ZES_print_zelerr(log_, 1, "Tag Conflict Error: %U.\n\n", t.name);
                ZelXMLError err;
                err.code = kTagConflict;
                err.text = u"Tag Conflict Error: " + std::u16string(t.name) + u".";
                throw err;
            }
            if (!take) {
                restorePath();
                return;
            }
        } else {
            // A path whose values are of mixed kinds is free text throughout.
            for (XMLTAG_VALUE* v = values_->first; v != nullptr; v = v->next)
                if (v->kind != kind && ZES_wstrcmp(v->path, path_.c_str()) == 0) {
                    // Both sides change: if /a first held 12 and now gets "abc", the stored value
                    // and the new one both become free text. As kind changes too, the rest of the
                    // loop compares with free text.
                    v->kind = kTagString;
                    kind = kTagString;
                }
        }
        if (add(values_, &last_, text, number, kind) != 0)
            noMemory();
        restorePath();
    }

    [[noreturn]] void noMemory() {
        collect_ = false;
        isAttribute_ = false;
        ZelXMLError err;
        err.code = kNoMemory;
        throw err;
    }

    // Puts " ; " before each value, the first included. Collecting is optional: when the buffer
    // cannot grow, the value is left out of the text without an error and is still considered for
    // the index.
    void appendText(const std::u16string& value) {
        if (text_ == nullptr || textBytes_ == nullptr)
            return;
        const size_t used = *text_ != nullptr ? ZES_wstrlen(*text_) : 0;
        // In bytes, as *textBytes_ is: old text, separator, value and terminator. A first value of
        // 5 units needs (0 + 3 + 5 + 1) * 2 = 18 bytes, and 40018 are allocated, so that not every
        // value causes a reallocation.
        const size_t needed = (used + 3 + value.size() + 1) * sizeof(WCHAR);
        if (*text_ == nullptr || needed > static_cast<size_t>(*textBytes_)) {
            // Keeps the new size within the int32_t that reports it.
            if (needed + 40000 > 0x7fffffff)
                return;
            void* grown = ZES_realloc(*text_, needed + 40000);
            if (grown == nullptr)
                return;
            // A new buffer has no terminator yet, and the next call measures the text with
            // ZES_wstrlen.
            if (*text_ == nullptr)
                static_cast<WCHAR*>(grown)[0] = 0;
            *text_ = static_cast<WCHAR*>(grown);
            *textBytes_ = static_cast<int32_t>(needed + 40000);
        }
        WCHAR* at = *text_ + used;
        std::memcpy(at, u" ; ", 3 * sizeof(WCHAR));
        std::memcpy(at + 3, value.data(), value.size() * sizeof(WCHAR));
        at[3 + value.size()] = 0;
    }

    int add(DB_XmlTagValues* list, XMLTAG_VALUE** last, const std::u16string& text, double number,
            int kind) {
        // A value whose path is over 128 units is dropped and still reported as success, so the
        // parse goes on without it.
        if (path_.size() > 128)
            return 0;
        auto* v = static_cast<XMLTAG_VALUE*>(ZES_calloc(1, sizeof(XMLTAG_VALUE)));
        if (v == nullptr)
            return kNoMemory;
        v->path = duplicate(path_);
        v->text = duplicate(text);
        if (v->path == nullptr || v->text == nullptr) {
            ZES_free(v->path);
            ZES_free(v->text);
            ZES_free(v);
            return kNoMemory;
        }
        v->kind = kind;
        v->number = kind == kTagDouble ? number : 0;
        // The tail is searched for only on the first addition; after that *last makes appending
        // constant in time. The two lists need separate tails, hence the parameter.
        if (*last == nullptr) {
            // The list may hold values of an earlier walk.
            XMLTAG_VALUE* tail = list->first;
            while (tail != nullptr && tail->next != nullptr)
                tail = tail->next;
            *last = tail;
        }
        v->previous = *last;
        if (*last != nullptr)
            (*last)->next = v;
        else
            list->first = v;
        *last = v;
        ++list->count;
        return 0;
    }

    ZE_ERRLOG* log_;
    const _ZE_XmlIndexInfo* index_;
    bool caseSensitive_;
    DB_XmlTagValues* values_;
    DB_XmlTagValues* conflicts_;
    WCHAR** text_;
    int32_t* textBytes_;
    // Path of the open element, such as "/a/b", with "/@name" added while an attribute's value is
    // handled.
    std::u16string path_;
    std::u16string attribute_;
    std::u16string pending_;  // character data of the open element
    std::vector<bool> added_; // per open element: whether it is in the path
    // True from an element's start until the next element end or a lone "<"; text arriving while
    // it is false is ignored.
    bool collect_ = false;
    bool isAttribute_ = false;
    XMLTAG_VALUE* last_ = nullptr;
    XMLTAG_VALUE* conflictLast_ = nullptr;
};

class ZELSAXParser : public SAXParser {
  public:
    void Initialize() { encoding_.clear(); }
    const std::u16string& encoding() const { return encoding_; }

    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr,
                 const XMLCh* const standaloneStr, const XMLCh* const actualEncStr) override {
        SAXParser::XMLDecl(versionStr, encodingStr, standaloneStr, actualEncStr);
        // Xerces may describe the encoding with a part in parentheses, which is joined to the
        // name: for "UTF-16 (LE)", the head is cut at the blank to "UTF-16" and "LE" is appended,
        // giving "UTF-16LE".
        std::u16string name = fromXml(actualEncStr);
        const size_t open = name.find(u'(');
        if (open != std::u16string::npos && open > 0) {
            std::u16string head = name.substr(0, open);
            const size_t blank = head.find(u' ');
            if (blank != std::u16string::npos)
                head.resize(blank);
            const size_t close = name.find(u')', open);
            name = head + name.substr(open + 1, close == std::u16string::npos ? std::u16string::npos
                                                                              : close - open - 1);
        }
        // With its terminator, the name fits the 100 units that zel_xml_parse_document copies out.
        encoding_ = name.substr(0, 99);
    }

  private:
    std::u16string encoding_;
};

} // namespace

// Stops at the count or at the list's end, whichever comes first. The caller's list header is not
// reset, so its first pointer is stale afterwards.
void DB_xml_free_tag_values(XMLTAG_VALUE* first, int32_t count) {
    for (int32_t i = 0; i < count && first != nullptr; ++i) {
        XMLTAG_VALUE* next = first->next;
        ZES_free(first->path);
        ZES_free(first->text);
        ZES_free(first);
        first = next;
    }
}

// Merges the paths of parsed values into the index's tags, one tag per distinct path. The list
// must not hold more values than its count says, since that count sizes the array.
int zel_xml_index_add_value_tags(_ZE_XmlIndexInfo* index, int case_sensitive,
                                 const DB_XmlTagValues* values) {
    // The tag data types: free text, a number, one word.
    enum { kText = 1, kNumber = 2, kWord = 3 };
    if (index == nullptr || values == nullptr)
        return kInvalidPointer;
    if (values->count <= 0)
        return 0;
    const LONG have = index->tags != nullptr ? index->num_tags : 0;
    // Makes room for the worst case, a new tag per value; num_tags then counts only those used. If
    // this fails, the index is unchanged.
    void* grown = ZES_realloc(index->tags, size_t(have + values->count) * sizeof(XMLTAG_INFO));
    if (grown == nullptr)
        return kNoMemory;
    index->tags = static_cast<XMLTAG_INFO*>(grown);
    index->num_tags = have;
    for (const XMLTAG_VALUE* v = values->first; v != nullptr; v = v->next) {
        if (v->path == nullptr)
            continue;
        bool found = false;
        // The bound grows with each tag added below, so a path repeated in the list finds the tag
        // made for its first value.
        for (LONG i = 0; i < index->num_tags && !found; ++i) {
            XMLTAG_INFO& t = index->tags[i];
            found = case_sensitive != 0 ? ZES_wstrcmp(v->path, t.name) == 0
                                        : ZES_wstrcasecmp(v->path, t.name) == 0;
            // Free text cannot be held by a numeric tag, so the tag is widened. A free-text tag is
            // never narrowed back by a number.
            if (found && t.data_type == kNumber && v->kind == kText)
                t.data_type = kText;
        }
        if (found)
            continue;
        XMLTAG_INFO* t = &index->tags[index->num_tags++];
        ZES_initialize_xmltag(t);
        ZES_wstrncpy(t->name, v->path, ZE_XMLTAG_NAME_UNITS - 1);
        t->name[ZE_XMLTAG_NAME_UNITS - 1] = 0;
        t->data_type = v->kind == kText || v->kind == kWord ? v->kind : kNumber;
    }
    return 0;
}

int zel_xml_parse_document(ZE_ERRLOG* log, const unsigned char* document, LONG length,
                           const _ZE_XmlIndexInfo* index, int case_sensitive,
                           DB_XmlTagValues* values, DB_XmlTagValues* conflicts, WCHAR** text,
                           int32_t* text_bytes, WCHAR* encoding, WCHAR* error_text,
                           size_t error_units) {
    if (error_text != nullptr && error_units > 0)
        error_text[0] = 0;
    if (values == nullptr || (document == nullptr && length > 0) || length < 0)
        return kInvalidPointer;
    if (!initializeXerces())
        return kParseError;
    // Empties a buffer kept from an earlier call, so that it can be reused; appendText would
    // otherwise continue behind the old text.
    if (text != nullptr && *text != nullptr && text_bytes != nullptr && *text_bytes >= 2)
        (*text)[0] = 0;
    int rc = 0;
    try {
        ZELSAXParser parser;
        parser.Initialize();
        parser.setValidationScheme(SAXParser::Val_Auto);
        // Names are taken as written, prefix included, so tag paths have to contain the prefixes
        // too.
        parser.setDoNamespaces(false);
        // Together with the next setting, this keeps the parser from fetching external DTDs and
        // entities a document refers to.
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        static const unsigned char kEmpty[1] = {0};
        // The last argument leaves the bytes with the caller: the source neither copies nor frees
        // them.
        MemBufInputSource source(document != nullptr ? document : kEmpty,
                                 static_cast<XMLSize_t>(length), "DB_xml_parse_doc", false);
        ZELParseHandlers handlers(log, index, case_sensitive != 0, values, conflicts, text,
                                  text_bytes);
        parser.setDocumentHandler(&handlers);
        parser.setErrorHandler(&handlers);
        parser.parse(source);
        // Set only after a successful parse, and the buffer must hold 100 units. It is empty when
        // XMLDecl was not called, which S_convert_xml_to_UTF16 takes as UTF-8.
        if (encoding != nullptr)
            copyText(encoding, 100, parser.encoding());
    } catch (const ZelXMLError& e) {
        rc = e.code != 0 ? e.code : kNoMemory;
        copyText(error_text, error_units, e.text);
    } catch (const XMLException& e) {
        rc = kParseError;
        copyText(error_text, error_units, u"XML error: " + fromXml(e.getMessage()));
    } catch (const std::bad_alloc&) {
        rc = kNoMemory;
    } catch (...) {
        rc = kParseError;
        copyText(error_text, error_units, u"XML parse error");
    }
    // Only parse errors are logged here; takeText has already logged a tag conflict.
    if (rc == kParseError && error_text != nullptr)
        ZES_print_zelerr(log, 1, "%U\n", error_text);
    return rc;
}
