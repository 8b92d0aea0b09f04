// Storage keyword (DBTUNE) files.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zeldbtune.h"
#include "zelerror.h"
#include "zelwstr.h"

const char* const ZES_DBTUNE_SYSTABLE_NAMES[ZE_DBTUNE_SYSTABLES] = {
    "B_STORAGE",
    "B_INDEX_USER",
    "B_INDEX_ROWID",
    "STATES_TABLE",
    "STATES_INDEX",
    "STATE_LINEAGES_TABLE",
    "STATE_LINEAGES_INDEX",
    "VERSIONS_TABLE",
    "VERSIONS_INDEX",
    "MVTABLES_MODIFIED_TABLE",
    "MVTABLES_MODIFIED_INDEX",
    "XML_INDEX_TAGS_TABLE",
    "XML_INDEX_TAGS_INDEX",
};

namespace {

struct DtParam {
    std::string name;
    std::string value;
};
struct DtKeyword {
    std::string name;
    std::vector<DtParam> params;
};

bool dtBlank(char c) {
    return c == ' ' || c == '\t';
}

bool dtControl(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// One line without its line end, at most ZE_DBTUNE_LINE_MAX characters (the
// rest of a longer line is dropped); false at the end of the file.
bool dtReadLine(FILE* f, std::string* line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (line->size() < ZE_DBTUNE_LINE_MAX)
            line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return any;
}

std::string dtStripComment(const std::string& line) {
    size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

size_t dtSkipBlanks(const std::string& s, size_t at) {
    while (at < s.size() && dtBlank(s[at]))
        ++at;
    return at;
}

bool dtFirstWordIsEnd(const std::string& line) {
    size_t at = dtSkipBlanks(line, 0);
    return line.size() - at >= 3 && strncasecmp(line.c_str() + at, "END", 3) == 0;
}

// "##name" (not "###"): the keyword's name, cut to 31 characters.
bool dtSectionName(const std::string& line, std::string* name) {
    size_t at = dtSkipBlanks(line, 0);
    if (line.compare(at, 2, "##") != 0)
        return false;
    at += 2;
    if (at < line.size() && line[at] == '#')
        return false;
    name->clear();
    if (at >= line.size())
        return true;
    name->push_back(line[at++]);
    while (at < line.size() && !dtBlank(line[at]) && line[at] != '\r')
        name->push_back(line[at++]);
    if (name->size() > ZE_DBTUNE_NAME_LEN - 1)
        name->resize(ZE_DBTUNE_NAME_LEN - 1);
    return true;
}

bool dtEmpty(const std::string& s) {
    for (char c : s)
        if (!dtBlank(c) && !dtControl(c))
            return false;
    return true;
}

int dtTooLong(const std::string& keyword, const std::string& name, const std::string& value) {
    std::fprintf(stderr,
                 "ERROR: Reading dbtune file.\n\tExceeds the max limit supported for parameter "
                 "value( > 8000)\n\tkeyword: %s \n\tParameter_name: %s\n\tParameter "
                 "value:%.100s ...\n\n",
                 keyword.c_str(), name.c_str(), value.c_str());
    return ZE_INVALID_DBTUNE_DATA;
}

// Reads the sections of the file (only those of wanted when it is given).
int dtScan(FILE* f, const std::string& wanted, std::vector<DtKeyword>* out) {
    std::string line;
    DtKeyword* current = nullptr;
    bool more = dtReadLine(f, &line);
    while (more) {
        if (current == nullptr) {
            std::string name;
            if (dtSectionName(line, &name) && !name.empty() &&
                (wanted.empty() || strcasecmp(name.c_str(), wanted.c_str()) == 0)) {
                for (DtKeyword& k : *out)
                    if (strcasecmp(k.name.c_str(), name.c_str()) == 0)
                        current = &k;
                if (current == nullptr) {
                    out->push_back(DtKeyword{name, {}});
                    current = &out->back();
                }
            }
            more = dtReadLine(f, &line);
            continue;
        }
        std::string l = dtStripComment(line);
        if (dtFirstWordIsEnd(l)) {
            current = nullptr;
            more = dtReadLine(f, &line);
            continue;
        }
        if (dtEmpty(l)) {
            more = dtReadLine(f, &line);
            continue;
        }
        DtKeyword* owner = current;
        DtParam p;
        size_t at = dtSkipBlanks(l, 0);
        while (at < l.size() && !dtBlank(l[at]))
            p.name.push_back(l[at++]);
        if (p.name.size() > ZE_DBTUNE_NAME_LEN - 1)
            p.name.resize(ZE_DBTUNE_NAME_LEN - 1);
        while (at < l.size() && (dtBlank(l[at]) || dtControl(l[at])))
            ++at;
        bool closed = true;
        if (at < l.size() && l[at] == '"') {
            ++at;
            while (at < l.size() && l[at] != '"' && l[at] != '\\' && !dtControl(l[at]))
                p.value.push_back(l[at++]);
            closed = at < l.size() && l[at] == '"';
            more = dtReadLine(f, &line);
            // An open quote goes on in the following non-blank lines.
            while (!closed && more) {
                std::string c = dtStripComment(line);
                if (dtEmpty(c)) {
                    more = dtReadLine(f, &line);
                    continue;
                }
                if (dtFirstWordIsEnd(c)) {
                    current = nullptr;
                    more = dtReadLine(f, &line);
                    break;
                }
                p.value.push_back(' ');
                size_t k = dtSkipBlanks(c, 0);
                while (k < c.size() && c[k] != '"' && c[k] != '\\' && !dtControl(c[k]))
                    p.value.push_back(c[k++]);
                p.value.push_back(' ');
                closed = k < c.size() && c[k] == '"';
                if (p.value.size() > ZE_DBTUNE_VALUE_MAX)
                    return dtTooLong(owner->name, p.name, p.value);
                more = dtReadLine(f, &line);
            }
        } else {
            while (at < l.size() && l[at] != '"' && l[at] != '\\' && !dtControl(l[at]))
                p.value.push_back(l[at++]);
            more = dtReadLine(f, &line);
        }
        if (p.value.size() > ZE_DBTUNE_VALUE_MAX)
            return dtTooLong(owner->name, p.name, p.value);
        owner->params.push_back(std::move(p));
    }
    return 0;
}

int dtToWide(const std::string& text, WCHAR* out, int capacity) {
    int n = 0;
    int rc = ZES_toWChars(out, text.c_str(), nullptr, capacity, &n);
    if (rc == ZE_INTERNAL_NOMEM)
        return ZE_OUT_OF_CLMEM;
    return rc;
}

std::string dtToNarrow(const WCHAR* text, int* rc) {
    *rc = 0;
    if (text == nullptr || text[0] == 0)
        return std::string();
    size_t n = ZES_wstrlen(text);
    std::string out(4 * n + 4, '\0');
    int len = 0;
    *rc = ZES_fromWChars(&out[0], text, nullptr, static_cast<int>(out.size()), &len);
    if (*rc != 0)
        return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The list block: count pointers, then the records (an even number).
ZE_DBTUNEKEYWORD** dtAllocateList(size_t count) {
    size_t records = (count + 1) & ~static_cast<size_t>(1);
    if (records == 0)
        records = 2;
    char* block = static_cast<char*>(
        ZES_calloc(1, count * sizeof(ZE_DBTUNEKEYWORD*) + records * sizeof(ZE_DBTUNEKEYWORD)));
    if (block == nullptr)
        return nullptr;
    ZE_DBTUNEKEYWORD** list = reinterpret_cast<ZE_DBTUNEKEYWORD**>(block);
    ZE_DBTUNEKEYWORD* recs =
        reinterpret_cast<ZE_DBTUNEKEYWORD*>(block + count * sizeof(ZE_DBTUNEKEYWORD*));
    for (size_t i = 0; i < count; ++i)
        list[i] = &recs[i];
    return list;
}

} // namespace

void ZES_dbtunekeywordinfo_free_list(ZE_DBTUNEKEYWORD** list, int count) {
    if (list == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        ZE_DBTUNEKEYWORD* k = list[i];
        if (k == nullptr)
            continue;
        for (int j = 0; j < k->num_parameters && k->parameters != nullptr; ++j)
            ZES_free(k->parameters[j].value);
        ZES_free(k->parameters);
    }
    ZES_free(list);
}

void ZES_dbtuneparameterinfo_free_list(ZE_DBTUNEPARAM** list, int count) {
    if (list == nullptr || count <= 0 || list[0] == nullptr)
        return;
    ZE_DBTUNEPARAM* first = list[0];
    for (int i = 0; i < count; ++i) {
        ZES_free(first[i].value);
        first[i].value = nullptr;
    }
    // A list is one block whose records follow its pointer array (of one
    // slot, or of the count rounded up to an even number); a single record
    // made alone comes by the address of the caller's pointer.
    const size_t even = (static_cast<size_t>(count) + 1) & ~static_cast<size_t>(1);
    auto* base = reinterpret_cast<unsigned char*>(list);
    auto* at = reinterpret_cast<unsigned char*>(first);
    const bool block = at == base + sizeof(ZE_DBTUNEPARAM*) * even ||
                       (count == 1 && at == base + sizeof(ZE_DBTUNEPARAM*));
    if (!block) {
        ZES_free(first);
        list[0] = nullptr;
        return;
    }
    ZES_free(list);
}

void ZES_dbtune_free_keyword_list(WCHAR** array, int count) {
    if (array == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        ZES_free(array[i]);
    ZES_free(array);
}

void ZES_dbtune_free_parameter_list(WCHAR** array, int count) {
    ZES_dbtune_free_keyword_list(array, count);
}

int ZES_dbtuneinfo_read_file(ZE_DBTUNEKEYWORD*** list, int* count, const WCHAR* file_name,
                             const WCHAR* keyword) {
    if (list == nullptr || count == nullptr || file_name == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    int rc = 0;
    std::string path = dtToNarrow(file_name, &rc);
    if (rc != 0)
        return rc;
    std::string wanted;
    if (keyword != nullptr && keyword[0] != 0) {
        wanted = dtToNarrow(keyword, &rc);
        if (rc != 0)
            return rc;
    }
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return ZE_DBTUNE_FILE;
    std::vector<DtKeyword> keywords;
    try {
        rc = dtScan(f, wanted, &keywords);
    } catch (const std::bad_alloc&) {
        rc = ZE_OUT_OF_CLMEM;
    }
    std::fclose(f);
    if (rc != 0 || keywords.empty())
        return rc;

    ZE_DBTUNEKEYWORD** out = dtAllocateList(keywords.size());
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    int made = static_cast<int>(keywords.size());
    for (size_t i = 0; i < keywords.size() && rc == 0; ++i) {
        ZE_DBTUNEKEYWORD* k = out[i];
        rc = dtToWide(keywords[i].name, k->name, ZE_DBTUNE_NAME_LEN);
        for (const DtParam& p : keywords[i].params) {
            if (rc != 0)
                break;
            ZE_DBTUNEPARAM* grown = static_cast<ZE_DBTUNEPARAM*>(
                ZES_realloc(k->parameters,
                            sizeof(ZE_DBTUNEPARAM) * static_cast<size_t>(k->num_parameters + 1)));
            if (grown == nullptr) {
                rc = ZE_OUT_OF_CLMEM;
                break;
            }
            k->parameters = grown;
            ZE_DBTUNEPARAM& q = k->parameters[k->num_parameters];
            std::memset(&q, 0, sizeof q);
            ++k->num_parameters;
            rc = dtToWide(p.name, q.name, ZE_DBTUNE_NAME_LEN);
            if (rc != 0)
                break;
            size_t units = p.value.size() + 2;
            q.value = static_cast<WCHAR*>(ZES_calloc(units, sizeof(WCHAR)));
            if (q.value == nullptr) {
                rc = ZE_OUT_OF_CLMEM;
                break;
            }
            rc = dtToWide(p.value, q.value, static_cast<int>(units));
        }
    }
    if (rc != 0) {
        ZES_dbtunekeywordinfo_free_list(out, made);
        return rc;
    }
    *list = out;
    *count = made;
    return 0;
}

int ZES_dbtuneinfo_write_file(ZE_DBTUNEKEYWORD** list, int count, const WCHAR* file_name) {
    if (file_name == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = ZES_wstrlen(file_name);
    std::string path(n + 1, '\0');
    ZES_ACharsFromWChars(&path[0], file_name, -1);
    path.resize(n);
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "ZES_dbtuneinfo_write_file () Error: Opening DBTUNE file.\n");
        return ZE_INVALID_EXPORT_FILE;
    }
    for (int i = 0; list != nullptr && i < count; ++i) {
        const ZE_DBTUNEKEYWORD* k = list[i];
        if (k == nullptr)
            continue;
        int rc = 0;
        std::fprintf(f, "##%s\n", dtToNarrow(k->name, &rc).c_str());
        for (int j = 0; j < k->num_parameters && k->parameters != nullptr; ++j) {
            const ZE_DBTUNEPARAM& p = k->parameters[j];
            std::string name = dtToNarrow(p.name, &rc);
            std::string value = dtToNarrow(p.value, &rc);
            char first = value.empty() ? '\0' : value[0];
            if (value.empty())
                std::fprintf(f, "%-26s \"\"\n", name.c_str());
            else if ((first >= '0' && first <= '9') || first == '-' || first == '.')
                std::fprintf(f, "%-26s %s\n", name.c_str(), value.c_str());
            else
                std::fprintf(f, "%-26s \"%s\"\n", name.c_str(), value.c_str());
        }
        std::fprintf(f, "END\n\n");
    }
    std::fclose(f);
    return 0;
}

int ZES_dbtuneFile_read_sysconfig(const WCHAR* keyword, const WCHAR* file_name,
                                  ZES_DBTUNE_SYSCONFIG* record) {
    if (record == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(record, 0, sizeof *record);
    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    int rc = ZES_dbtuneinfo_read_file(&list, &count, file_name, keyword);
    if (rc != 0) {
        int nrc = 0;
        std::fprintf(stderr,
                     "ERROR: Reading \"%s\" keyword info. ZES_dbtuneFile_read_sysconfig() "
                     "(ret = %d)\n",
                     dtToNarrow(keyword, &nrc).c_str(), rc);
        return rc;
    }
    if (count == 0) {
        rc = ZES_dbtuneinfo_read_file(&list, &count, file_name, u"DEFAULTS");
        if (rc != 0) {
            std::fprintf(stderr,
                         "ERROR: Reading \"DEFAULTS\" keyword info. "
                         "ZES_dbtuneFile_read_sysconfig() (ret = %d)\n",
                         rc);
            return rc;
        }
    }
    if (count > 0 && list[0]->num_parameters > 0) {
        record->marker = 100;
        const ZE_DBTUNEKEYWORD* k = list[0];
        for (int j = 0; j < k->num_parameters; ++j) {
            for (int t = 0; t < ZE_DBTUNE_SYSTABLES; ++t) {
                if (ZES_wa_strcasecmp(k->parameters[j].name, ZES_DBTUNE_SYSTABLE_NAMES[t], nullptr,
                                      1) != 0)
                    continue;
                ZES_wstrncpy(record->values[t], k->parameters[j].value, ZE_DBTUNE_VALUE_MAX);
                record->values[t][ZE_DBTUNE_VALUE_MAX] = 0;
            }
        }
    }
    ZES_dbtunekeywordinfo_free_list(list, count);
    return 0;
}
