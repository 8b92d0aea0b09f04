// Geocoding rule files: rows of the administrator's table "GCDRULES" in the
// administrative database, one per rule (its style, its type and its bytes),
// exported into files, imported from them and deleted, through the public
// stream, query and table calls alone.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpgcnv.h"
#include "zel.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum : int {
    kGrPathUnits = 512,  // a path, a name or a directory
    kGrTableUnits = 226, // the rule table's qualified name
    kGrFileIo = -79,     // "Low-level file I/O error"
    kGrNoRowsDeleted = -1002,
};

using WString = std::u16string;

WString grText(const WCHAR* s) {
    return s != nullptr ? WString(s) : WString();
}

WString grLower(WString s) {
    std::vector<WCHAR> b(s.begin(), s.end());
    b.push_back(0);
    int n = 0;
    ZES_wtolower(b.data(), static_cast<int>(b.size()), &n);
    return WString(b.data());
}

// The rule's key from a path: the type after the last full stop of the
// whole path (none: empty), the style after the last slash of what is left
// before it; both in lower case.
void grKey(const WString& path, WString* style, WString* type) {
    WString rest = path;
    const size_t dot = rest.rfind(u'.');
    type->clear();
    if (dot != WString::npos) {
        *type = rest.substr(dot + 1);
        rest.resize(dot);
    }
    const size_t slash = rest.rfind(u'/');
    *style = slash != WString::npos ? rest.substr(slash + 1) : rest;
    *style = grLower(*style);
    *type = grLower(*type);
}

// A quoted SQL text with every single quote doubled.
WString grQuoted(const WString& s) {
    WString q = u"'";
    for (char16_t c : s) {
        q += c;
        if (c == u'\'')
            q += u'\'';
    }
    return q + u"'";
}

// The rows of the rule: STYLE and TYPE equal to the key's.
WString grWhere(const WString& path) {
    WString style, type;
    grKey(path, &style, &type);
    return u"STYLE = " + grQuoted(style) + u" AND TYPE = " + grQuoted(type);
}

// A path in the connection's code page (at most 512 bytes).
int grNarrowPath(ZE_CONNECTION c, const WString& path, std::string* out) {
    std::vector<char> b(kGrPathUnits + 1, 0);
    int rc = ZES_fromWChars(b.data(), path.c_str(), &c->converter, kGrPathUnits, nullptr);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    *out = b.data();
    return 0;
}

// A narrow text of a narrow entry widened through the connection's code
// page (null: empty).
int grWiden(ZE_CONNECTION c, const CHAR* text, std::vector<WCHAR>* out) {
    out->assign(kGrPathUnits + 1, 0);
    if (text == nullptr)
        return 0;
    int rc = ZES_toWChars(out->data(), text, &c->converter, kGrPathUnits, nullptr);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

size_t grToFile(const void* data, size_t one, size_t size, void* context) {
    return std::fwrite(data, one, size, static_cast<FILE*>(context));
}

size_t grNowhere(const void*, size_t, size_t size, void*) {
    return size;
}

} // namespace

int ZES_connection_get_gcdrule_table_name(ZE_CONNECTION c, WCHAR* table) {
    WCHAR database[ZE_NAME_LEN + 1] = {0}, owner[ZE_NAME_LEN + 1] = {0};
    int rc = ZE_connection_get_admin_databaseW(c, database);
    if (rc == 0)
        rc = ZE_connection_get_zeldba_nameW(c, owner);
    if (rc == 0)
        rc = ZE_table_make_qualified_nameW(c, database, owner, u"GCDRULES", nullptr, table);
    return rc;
}

int ZES_connection_export_gcdrule_file_proc(ZE_CONNECTION c, const WCHAR* rule_path,
                                            ZES_GCDRULE_WRITER writer, void* context) {
    if (rule_path == nullptr || writer == nullptr)
        return ZE_INVALID_POINTER;
    ZE_STREAM s = nullptr;
    ZE_QUERYINFO q = nullptr;
    WCHAR table[kGrTableUnits] = {0};
    ZE_BLOB_INFO blob{0, nullptr};
    int rc = ZE_stream_create(c, &s);
    if (rc == 0)
        rc = ZE_queryinfo_create(&q);
    if (rc == 0)
        rc = ZES_connection_get_gcdrule_table_name(c, table);
    WCHAR data_column[] = u"DATA";
    WCHAR* tables[] = {table};
    WCHAR* columns[] = {data_column};
    const WString where = grWhere(rule_path);
    if (rc == 0)
        rc = ZE_queryinfo_set_tablesW(q, 1, tables, nullptr);
    if (rc == 0)
        rc = ZE_queryinfo_set_columnsW(q, 1, columns);
    if (rc == 0)
        rc = ZE_queryinfo_set_where_clauseW(q, where.c_str());
    if (rc == 0)
        rc = ZE_stream_query_with_info(s, q);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    if (rc == 0) {
        rc = ZE_stream_fetch(s);
        if (rc == ZE_FINISHED)
            rc = ZE_GCDRULE_NOT_FOUND;
    }
    if (rc == 0)
        rc = ZE_stream_get_blob(s, 1, &blob);
    if (rc == 0) {
        // One row: the rule. Any other answer is returned as it is.
        rc = ZE_stream_fetch(s);
        if (rc == ZE_FINISHED) {
            const size_t size = static_cast<size_t>(blob.blob_length > 0 ? blob.blob_length : 0);
            rc = writer(blob.blob_buffer, 1, size, context) == size ? 0 : kGrFileIo;
        }
    }
    if (blob.blob_buffer != nullptr)
        ZE_blob_free(&blob);
    if (s != nullptr)
        ZE_stream_free(s);
    if (q != nullptr)
        ZE_queryinfo_free(q);
    return rc;
}

int ZE_connection_export_gcdrule_fileW_API(ZE_CONNECTION c, const WCHAR* rule_name,
                                           const WCHAR* directory, BOOL force_overwrite) {
    if (rule_name == nullptr)
        return ZE_FILE_PATH;
    int rc = ZES_connection_okA(c);
    if (rc != 0)
        return rc;
    WString path = grText(directory);
    if (!path.empty() && path.back() != u'/')
        path += u'/';
    path += rule_name;
    std::string narrow;
    rc = grNarrowPath(c, path, &narrow);
    if (rc != 0)
        return rc;
    if (FILE* existing = std::fopen(narrow.c_str(), "rb")) {
        std::fclose(existing);
        if (!force_overwrite)
            return ZE_GCDRULE_FILE_EXISTS;
    }
    FILE* f = std::fopen(narrow.c_str(), "wb");
    if (f == nullptr)
        return kGrFileIo;
    rc = ZES_connection_export_gcdrule_file_proc(c, rule_name, grToFile, f);
    if (std::fclose(f) != 0 && rc == 0)
        rc = kGrFileIo;
    if (rc != 0)
        std::remove(narrow.c_str());
    return rc;
}

int ZE_connection_delete_gcdrule_fileW_API(ZE_CONNECTION c, const WCHAR* path) {
    if (path == nullptr)
        return ZE_FILE_PATH;
    ZE_STREAM s = nullptr;
    WCHAR table[kGrTableUnits] = {0};
    int rc = ZE_stream_create(c, &s);
    if (rc == 0)
        rc = ZES_connection_get_gcdrule_table_name(c, table);
    const WString where = grWhere(path);
    if (rc == 0) {
        // The server's immediate delete need not tell that it found no row:
        // the rule is looked for first.
        rc = ZES_connection_export_gcdrule_file_proc(c, path, grNowhere, nullptr);
        if (rc == 0)
            rc = ZE_stream_delete_from_tableW(s, table, where.c_str());
        if (rc == kGrNoRowsDeleted)
            rc = ZE_GCDRULE_NOT_FOUND;
    }
    if (s != nullptr)
        ZE_stream_free(s);
    return rc;
}

int ZE_connection_import_gcdrule_fileW_API(ZE_CONNECTION c, const WCHAR* path,
                                           BOOL force_overwrite) {
    if (path == nullptr)
        return ZE_FILE_PATH;
    int rc = ZES_connection_okA(c);
    if (rc != 0)
        return rc;
    std::string narrow;
    rc = grNarrowPath(c, path, &narrow);
    if (rc != 0)
        return rc;
    FILE* f = std::fopen(narrow.c_str(), "rb");
    if (f == nullptr)
        return ZE_GCDRULE_FILE_NOT_FOUND;
    // The rule already there: refused, or deleted first.
    rc = ZES_connection_export_gcdrule_file_proc(c, path, grNowhere, nullptr);
    if (rc == 0) {
        rc = force_overwrite ? ZE_connection_delete_gcdrule_fileW(c, path)
                             : static_cast<int>(ZE_GCDRULE_EXISTS);
    } else if (rc == ZE_GCDRULE_NOT_FOUND) {
        rc = 0;
    }
    ZE_STREAM s = nullptr;
    WCHAR table[kGrTableUnits] = {0};
    if (rc == 0)
        rc = ZE_stream_create(c, &s);
    WString style, type;
    grKey(path, &style, &type);
    if (rc == 0)
        rc = ZES_connection_get_gcdrule_table_name(c, table);
    const WCHAR* columns[] = {u"STYLE", u"TYPE", u"DATA"};
    if (rc == 0)
        rc = ZE_stream_insert_tableW(s, table, 3, columns);
    // The whole file.
    std::vector<unsigned char> content;
    if (rc == 0) {
        long size = -1;
        if (std::fseek(f, 0, SEEK_END) == 0)
            size = std::ftell(f);
        if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
            rc = ZE_GCDRULE_FILE_NOT_FOUND;
        } else {
            content.resize(static_cast<size_t>(size));
            if (size > 0 && std::fread(content.data(), 1, content.size(), f) != content.size())
                rc = ZE_GCDRULE_FILE_NOT_FOUND;
        }
    }
    if (rc == 0)
        rc = ZE_stream_set_stringW(s, 1, style.c_str());
    if (rc == 0)
        rc = ZE_stream_set_stringW(s, 2, type.c_str());
    ZE_BLOB_INFO blob{static_cast<LONG>(content.size()),
                      content.empty() ? nullptr : reinterpret_cast<CHAR*>(content.data())};
    if (rc == 0)
        rc = ZE_stream_set_blob(s, 3, &blob);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    if (s != nullptr)
        ZE_stream_free(s);
    std::fclose(f);
    return rc;
}

int ZE_connection_export_gcdrule_file_API(ZE_CONNECTION c, const CHAR* rule_name,
                                          const CHAR* directory, BOOL force_overwrite) {
    int rc = ZES_connection_okA(c);
    std::vector<WCHAR> name, dir;
    if (rc == 0)
        rc = grWiden(c, rule_name, &name);
    if (rc == 0)
        rc = grWiden(c, directory, &dir);
    return rc != 0
               ? rc
               : ZE_connection_export_gcdrule_fileW(c, name.data(), dir.data(), force_overwrite);
}

int ZE_connection_import_gcdrule_file_API(ZE_CONNECTION c, const CHAR* path, BOOL force_overwrite) {
    int rc = ZES_connection_okA(c);
    std::vector<WCHAR> p;
    if (rc == 0)
        rc = grWiden(c, path, &p);
    return rc != 0 ? rc : ZE_connection_import_gcdrule_fileW(c, p.data(), force_overwrite);
}

int ZE_connection_delete_gcdrule_file_API(ZE_CONNECTION c, const CHAR* path) {
    int rc = ZES_connection_okA(c);
    std::vector<WCHAR> p;
    if (rc == 0)
        rc = grWiden(c, path, &p);
    return rc != 0 ? rc : ZE_connection_delete_gcdrule_fileW(c, p.data());
}

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelgcdrule_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_ENTRY
