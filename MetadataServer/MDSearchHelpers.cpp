// Helpers of the search: a table joined to a query description, request
// numbers read in the request's locale, tag paths in the forms the XPath
// constraint takes, and clauses added to a search's XPath constraint.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CFormatter.h"
#include "MetadataServer.h"

namespace {

const size_t kXpathRoom = 2560;
const size_t kPathRoom = 256;

void leadingSlash(char* path) {
    if (path[0] == '/')
        return;
    const size_t n = std::strlen(path);
    if (n + 2 > kPathRoom)
        return;
    std::memmove(path + 1, path, n + 1);
    path[0] = '/';
}

void appendAttribute(char* path, const char* attribute) {
    const size_t n = std::strlen(path);
    std::snprintf(path + n, kPathRoom - n, "[@%s", attribute);
}

} // namespace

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
    if (tables)
        ZE_queryinfo_free_columns(count, tables);
    if (listed)
        return true;
    if (names.size() >= 8)
        return false;
    names.push_back(tableName);
    std::vector<CHAR*> list;
    for (std::string& n : names)
        list.push_back(&n[0]);
    return ZE_queryinfo_set_tables(*qinfo, static_cast<LONG>(list.size()), list.data(), nullptr) ==
           0;
}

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

int S_make_xmlpath_contains(char* path, char* attribute) {
    leadingSlash(path);
    if (!attribute || !*attribute) {
        char* last = std::strrchr(path + 1, '/');
        if (last && std::strlen(path) + 10 < kPathRoom) {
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
        if (!path.empty() && path[0] == '/') {
            clause = path;
        } else {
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
    if (used > 0 && xpath[used - 1] != '(') {
        if (joiner == 1)
            add = " AND ";
        else if (joiner == 2)
            add = " OR ";
    }
    add += clause;
    if (used + add.size() > kXpathRoom - 1)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(xpath + used, add.c_str(), add.size() + 1);
    const int rc =
        ZE_queryinfo_set_xpath_constraint(*qinfo, m_current->table(ORU_MD_SLOT_MAIN), "XML", xpath);
    if (rc != 0) {
        printError(rc, "ZE_queryinfo_set_xpath_constraint", nullptr);
        return rc;
    }
    return 0;
}
