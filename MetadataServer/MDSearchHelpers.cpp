// Helpers of the search: a table joined to a query description, request
// numbers read in the request's locale, tag paths in the forms the XPath
// constraint takes, and clauses added to a search's XPath constraint.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CFormatter.h"
#include "MDSearchKit.h"
#include "MetadataServer.h"

namespace {

// Supports the search with text building and small engine lookups. ConstructXpath turns one word
// and an optional tag path into a clause, using the S_make_xmlpath functions to open a predicate
// that it closes itself, and appends the clause to the caller's growing constraint. AddWord does
// similar work in SQL for words that must stand next to each other. The path functions edit the
// caller's buffer in place, so buffer sizes are part of their contract.
const size_t kXpathRoom = 2560;
// Every path buffer given to the S_make_xmlpath functions must have at least this many bytes, as
// they receive no size.
const size_t kPathRoom = 256;
// The slot of the word table in the catalogue record.
const int kWordSlot = 1;

void leadingSlash(char* path) {
    if (path[0] == '/')
        return;
    const size_t n = std::strlen(path);
    // The two extra bytes are the slash and the terminator. A path of 254 characters still fits; a
    // longer one is left unchanged.
    if (n + 2 > kPathRoom)
        return;
    // Source and target overlap, which memmove allows and memcpy does not; n + 1 carries the
    // terminator along.
    std::memmove(path + 1, path, n + 1);
    path[0] = '/';
}

// The predicate is left open for the caller to finish: "/a/b" with "id" becomes "/a/b[@id".
void appendAttribute(char* path, const char* attribute) {
    const size_t n = std::strlen(path);
    std::snprintf(path + n, kPathRoom - n, "[@%s", attribute);
}

} // namespace

// Setting tables replaces the whole list, so the present names are read, copied and set again with
// the new one at the end. A table already listed counts as success and changes nothing.
bool S_update_table_list(char* tableName, ZE_QUERYINFO* qinfo) {
    LONG count = 0;
    CHAR** tables = nullptr;
    if (ZE_queryinfo_get_tables(*qinfo, &count, &tables) != 0)
        return false;
    std::vector<std::string> names;
    bool listed = false;
    for (LONG i = 0; i < count; ++i) {
        listed = listed || std::strcmp(tables[i], tableName) == 0;
        names.push_back(tables[i]);
    }
    // The engine's array can go here because the names were copied into strings above.
    if (tables)
        ZE_queryinfo_free_columns(count, tables);
    if (listed)
        return true;
    // At most eight tables are kept in a query; a ninth is refused.
    if (names.size() >= 8)
        return false;
    names.push_back(tableName);
    // The pointers are taken only after the last push_back, since growth of names could move the
    // strings they point into.
    std::vector<CHAR*> list;
    for (std::string& n : names)
        list.push_back(&n[0]);
    return ZE_queryinfo_set_tables(*qinfo, static_cast<LONG>(list.size()), list.data(), nullptr) ==
           0;
}

// Reads the number with the request's own formatter and writes it in the form of outFormatter. On
// failure result is not touched.
bool MetadataServer::validateDouble(COruUString& value, CFormatter* outFormatter,
                                    COruUString& result) {
    double number = 0;
    COruUString text(value);
    if (!m_formatter || !m_formatter->str2double(text, number))
        return false;
    outFormatter->double2str(number, result);
    return true;
}

int S_make_xmlpath(char* path) {
    return S_make_xmlpath_attribute(path, nullptr);
}

// Without an attribute the last step becomes an open predicate: "a/b/c" turns into "/a/b[c". The
// search starts after the leading slash, so a single step such as "/a" stays as it is.
int S_make_xmlpath_attribute(char* path, char* attribute) {
    leadingSlash(path);
    if (!attribute || !*attribute) {
        char* last = std::strrchr(path + 1, '/');
        if (last)
            *last = '[';
    } else {
        appendAttribute(path, attribute);
    }
    return 0;
}

// Without an attribute, "/a/b" becomes "/a[contains(b", and the caller supplies the comma, the
// word and the closing brackets.
int S_make_xmlpath_contains(char* path, char* attribute) {
    leadingSlash(path);
    if (!attribute || !*attribute) {
        char* last = std::strrchr(path + 1, '/');
        if (last && std::strlen(path) + 10 < kPathRoom) {
            // The step is copied first, because the print below writes over the place where it
            // stands.
            const std::string step(last + 1);
            *last = '\0';
            const size_t n = std::strlen(path);
            std::snprintf(path + n, kPathRoom - n, "[contains(%s", step.c_str());
        }
    } else {
        appendAttribute(path, attribute);
    }
    return 0;
}

// Tag "meta/title" and word "river" give /meta[contains(title, "river")], and with attribute
// "lang" /meta/title[@lang = "river"]. Without a tag, any element may hold the word. Returns 0 or
// an engine code.
int MetadataServer::ConstructXpath(ZE_QUERYINFO* qinfo, bool useNarrowTag, COruUString& word,
                                   COruUString& tag, char* narrowTag, char* attribute, long,
                                   char* xpath, long joiner, long) {
    const char* cp = m_current->codePage;
    const std::string narrowWord = mdNarrow(word, cp);
    std::string clause;
    if (tag.isEmpty() && !(useNarrowTag && narrowTag && *narrowTag)) {
        clause = "//*[Contains (. , \"" + narrowWord + "\")]";
    } else {
        std::string path = useNarrowTag && narrowTag ? std::string(narrowTag) : mdNarrow(tag, cp);
        // A path with a leading "/" and a predicate is an expression of its
        // own; without a predicate it names the tag whose text holds the
        // word, as a path without the "/" does.
        const bool expression = !path.empty() && path[0] == '/' &&
                                (narrowWord.empty() || path.find('[') != std::string::npos);
        if (expression) {
            clause = path;
        } else {
            // Limits the path to 254 characters, which leaves room for the slash that leadingSlash
            // may add and for the terminator.
            if (path.size() + 1 >= kPathRoom)
                return ZE_OUT_OF_CLMEM;
            char buffer[kPathRoom] = {0};
            std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
            S_make_xmlpath_contains(buffer, attribute);
            if (!attribute || !*attribute)
                clause = std::string(buffer) + ", \"" + narrowWord + "\")]";
            else
                clause = std::string(buffer) + " = \"" + narrowWord + "\"]";
        }
    }
    const size_t used = std::strlen(xpath);
    std::string add;
    // No joiner is written at the start of the constraint or right after an opening parenthesis,
    // where an operator would have no left side.
    if (used > 0 && xpath[used - 1] != '(') {
        if (joiner == 1)
            add = " AND ";
        else if (joiner == 2)
            add = " OR ";
    }
    add += clause;
    // Checked before copying, so a clause that does not fit leaves xpath as it was. At most 2559
    // characters and the terminator are used.
    if (used + add.size() > kXpathRoom - 1)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(xpath + used, add.c_str(), add.size() + 1);
    // The full text gathered so far is set on each call, not just the new clause.
    const int rc =
        ZE_queryinfo_set_xpath_constraint(*qinfo, m_current->table(ORU_MD_SLOT_MAIN), "XML", xpath);
    if (rc != 0) {
        printError(rc, "ZE_queryinfo_set_xpath_constraint", nullptr);
        return rc;
    }
    return 0;
}

// Call this with index 0, 1, 2 and so on, one word each, because each table is joined to the one
// numbered just below it. The prefix must leave one parenthesis open, which is closed after the
// word's condition.
void MetadataServer::AddWord(COruUString& fromList, COruUString& whereClause, int index,
                             unsigned short* word, COruUString& prefix) {
    _InstanceData* s = m_current;
    const COruUString text(word ? reinterpret_cast<const UChar*>(word) : u"");
    const std::string quoted = mdNarrow(mdQuoted(text), s->codePage);
    const std::string head = mdNarrow(prefix, s->codePage);
    const char* table = s->table(kWordSlot);
    if (index > 0)
        fromList.append(u", ");
    const std::string derived =
        s->dbmsId == 2
            ? "table(multiset" + head + " " + table + ".Word = '" + quoted + "')) table" +
                  std::to_string(index)
            : head + " " + table + ".Word = '" + quoted + "') table" + std::to_string(index);
    fromList.append(COruUString(derived.c_str(), s->codePage));
    // The first word has nothing to join to. For index 1 the text demands the same DocID and TagID
    // as table0 and table1.WordIndex - table0.WordIndex = 1, so the words must follow each other
    // directly.
    if (index > 0) {
        if (index > 1)
            whereClause.append(u" AND ");
        const std::string n = std::to_string(index), m = std::to_string(index - 1);
        const std::string join = "table" + n + ".DocID = table" + m + ".DocID AND table" + n +
                                 ".TagID = table" + m + ".TagID AND table" + n +
                                 ".WordIndex - table" + m + ".WordIndex = 1";
        whereClause.append(COruUString(join.c_str(), nullptr));
    }
}

// Finds the tag whose alias equals zcode. If none matches, the result is still true and both texts
// keep their old values, so a caller must set them beforehand to notice it.
bool MetadataServer::ZESelectMetadataTagsZCode(long zcode, COruUString& name, COruUString& second) {
    _InstanceData* s = m_current;
    ZE_XMLCOLUMNINFO column = nullptr;
    ZE_XMLINDEXINFO index = nullptr;
    ZE_XMLTAGINFO* tags = nullptr;
    LONG count = 0;
    // Captures by reference, so it sees the handles and count as they are when called and skips
    // those still null. Every exit below has to call it.
    auto release = [&]() {
        if (tags)
            ZE_xmltaginfo_free_array(count, tags);
        if (index)
            ZE_xmlindexinfo_free(index);
        if (column)
            ZE_xmlcolumninfo_free(column);
    };
    int rc = ZE_xmlcolumninfo_create(&column);
    if (rc == 0)
        rc = ZE_xmlindexinfo_create(&index);
    if (rc == 0) {
        const COruUString table(s->table(ORU_MD_SLOT_MAIN), nullptr);
        rc = ZE_xmlcolumn_get_infoW(
            s->connection, reinterpret_cast<const WCHAR*>(table.getBuffer()), u"XML", column);
    }
    if (rc == 0)
        rc = ZE_xmlcolumninfo_get_index(column, index);
    if (rc == 0)
        rc = ZE_xmlindexinfo_get_tags(index, &count, &tags);
    if (rc != 0) {
        release();
        return printError(rc, "ZE_xmlcolumninfo_create", nullptr);
    }
    for (LONG i = 0; i < count; ++i) {
        LONG alias = 0;
        if ((rc = ZE_xmltaginfo_get_alias(tags[i], &alias)) != 0) {
            release();
            return printError(rc, "ZE_xmltaginfo_get_alias", nullptr);
        }
        if (alias != zcode)
            continue;
        // The tag's name, and its description as the second text.
        char text[1024] = {0};
        if ((rc = ZE_xmltaginfo_get_name(tags[i], text)) != 0) {
            release();
            return printError(rc, "ZE_xmltaginfo_get_name", nullptr);
        }
        name = COruUString(text, s->codePage);
        mdsearch::trim(name);
        char description[1024] = {0};
        // A description that cannot be read is no failure; second just stays unchanged.
        if (ZE_xmltaginfo_get_description(tags[i], description) == 0) {
            second = COruUString(description, s->codePage);
            mdsearch::trim(second);
        }
        break;
    }
    release();
    return true;
}
