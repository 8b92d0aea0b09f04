// The catalogue tables: set-up, check and upgrade of an existing catalogue,
// deletion, the view and the admin table's rows.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include <unicode/fmtable.h>

#include "MDIdxAlter.h"
#include "MDSearchKit.h"
#include "MetadataServer.h"
#include "kellutil.h"

namespace {

// 1 when the table could be described (found 1 when it has the column), 0
// when the describe failed.
int S_check_91_schema(ZE_CONNECTION c, const char* table, const char* column, int* found) {
    *found = 0;
    SHORT count = 0;
    ZE_COLUMN_DEF* defs = nullptr;
    if (ZE_table_describe(c, table, &count, &defs) != 0)
        return 0;
    for (SHORT i = 0; i < count; ++i)
        if (strcasecmp(defs[i].column_name, column) == 0)
            *found = 1;
    ZE_table_free_descriptions(defs);
    return 1;
}

long constraintName(ZE_CONNECTION c, const char* table, std::string& name) {
    ZE_REGINFO* reg = nullptr;
    long rc = ZE_reginfo_create(&reg);
    if (rc != 0)
        return rc;
    rc = ZE_registration_get_info(c, table, reg);
    LONG id = 0;
    if (rc == 0)
        rc = ZE_reginfo_get_id(reg, &id);
    ZE_reginfo_free(reg);
    if (rc == 0)
        name = "uni_" + std::to_string(id);
    return rc;
}

long S_check_constraint(ZE_CONNECTION c, const char* table, const char* column, long& count,
                        long dbmsId) {
    count = 0;
    std::string name;
    long rc = constraintName(c, table, name);
    if (rc != 0)
        return rc;
    const char* format = nullptr;
    if (dbmsId == 1)
        format = "SELECT count(*) FROM user_constraints a WHERE a.CONSTRAINT_NAME = upper('%s') "
                 "and a.CONSTRAINT_TYPE = 'U' and a.table_name in (Select table_name from "
                 "User_cons_columns WHERE table_name = upper('%s') AND COLUMN_NAME = '%s')";
    else if (dbmsId == 8)
        format = "SELECT count(*) FROM SYSCAT.TABCONST c WHERE c.CONSTNAME = upper('%s') and "
                 "c.TYPE = 'U' and c.TABNAME in (Select TABNAME from SYSCAT.COLUMNS where "
                 "TABNAME = upper('%s') and COLNAME = '%s')";
    else if (dbmsId == 5)
        format = "SELECT count(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c WHERE "
                 "c.CONSTRAINT_NAME in (Select u.CONSTRAINT_NAME from "
                 "INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE u where u.CONSTRAINT_NAME = "
                 "upper('%s') and u.TABLE_NAME = upper('%s') and u.COLUMN_NAME = '%s')";
    else
        return ZE_INVALID_PARAM_VALUE;
    std::vector<char> sql(std::strlen(format) + name.size() + std::strlen(table) +
                          std::strlen(column) + 1);
    std::snprintf(sql.data(), sql.size(), format, name.c_str(), table, column);
    ZE_STREAM s = nullptr;
    rc = ZE_stream_create(c, &s);
    if (rc != 0)
        return rc;
    ZE_COLUMN_DEF def;
    std::memset(&def, 0, sizeof def);
    rc = ZE_stream_prepare_sql(s, sql.data());
    if (rc == 0)
        rc = ZE_stream_execute(s);
    if (rc == 0)
        rc = ZE_stream_describe_column(s, 1, &def);
    if (rc == 0)
        rc = ZE_stream_fetch(s);
    if (rc == 0 && def.zel_type == ZE_INT32_TYPE) {
        LONG value = 0;
        rc = ZE_stream_get_integer(s, 1, &value);
        count = value;
    } else if (rc == 0 && def.zel_type == ZE_FLOAT64_TYPE) {
        LFLOAT value = 0;
        rc = ZE_stream_get_double(s, 1, &value);
        count = static_cast<long>(value);
    }
    ZE_stream_free(s);
    return rc;
}

long S_add_unique_constraint(ZE_CONNECTION c, const char* table, const char* column,
                             const char* keyword, long) {
    std::string name;
    const long rc = constraintName(c, table, name);
    if (rc != 0)
        return rc;
    std::string col(column);
    char* columns[] = {&col[0]};
    return ZE_table_create_unique_constraint(c, table, 1, columns, name.c_str(), keyword);
}

int S_drop_column(ZE_CONNECTION c, const char* table, long dbmsId) {
    const std::string users = std::string(table) + "U";
    int found = 0;
    if (!S_check_91_schema(c, users.c_str(), "XML", &found))
        return 0;
    if (!found)
        return 1;
    const int rc = ZE_table_drop_column(c, users.c_str(), "XML");
    if (rc == 0 || (dbmsId == 8 && rc == -1008))
        return 1;
    return 0;
}

int S_check_92_schema(ZE_CONNECTION c, const char* table, const char* keyword, long dbmsId) {
    const std::string deleted = std::string(table) + "D";
    for (const char* t : {table, deleted.c_str()}) {
        long count = 0;
        if (S_check_constraint(c, t, "DOCUUID", count, dbmsId) != 0)
            return 0;
        if (count == 0 && S_add_unique_constraint(c, t, "DOCUUID", keyword, dbmsId) != 0)
            return 0;
    }
    return S_drop_column(c, table, dbmsId);
}

std::string trimmed(const COruUString& text) {
    std::string s = text.toUTF8();
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The XML column's id.
long xmlColumnId(MetadataServer& server, ZE_CONNECTION c, const char* table, long& id,
                 bool labels) {
    ZE_XMLCOLUMNINFO info = nullptr;
    long rc = ZE_xmlcolumninfo_create(&info);
    if (rc != 0) {
        server.printError(rc, labels ? "ZE_xmlcolumninfo_create()" : "ZE_xmlcolumninfo_create",
                          nullptr);
        return rc;
    }
    std::u16string wide;
    for (const char* p = table; *p; ++p)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    rc = ZE_xmlcolumn_get_infoW(c, wide.c_str(), u"XML", info);
    if (rc != 0) {
        server.printError(rc, labels ? "ZE_xmlcolumn_get_info()" : "ZE_xmlcolumn_get_info",
                          nullptr);
        ZE_xmlcolumninfo_free(info);
        return rc;
    }
    LONG value = 0;
    rc = ZE_xmlcolumninfo_get_id(info, &value);
    ZE_xmlcolumninfo_free(info);
    if (rc != 0) {
        server.printError(rc, labels ? "ZE_xmlcolumninfo_get_id()" : "ZE_xmlcolumninfo_get_id",
                          nullptr);
        return rc;
    }
    id = value;
    return 0;
}

} // namespace

long MetadataServer::ZECreateTables() {
    _InstanceData* s = m_current;
    ZE_CONNECTION c = s->connection;
    if (ORUS_metadatacat_exist(c, &s->catalogue[0][0]) == 0)
        return 0;
    long rc = ORU_metadatacat_create(c, &s->catalogue[0][0], s->keyword, s->compress);
    if (rc != 0)
        return rc;
    const char* step = nullptr;
    rc = mdsearch::readFootprintCoordRef(s, &step);
    if (rc != 0) {
        printError(rc, step, nullptr);
        return rc;
    }
    std::string indexFile = s->indexFile;
    if (indexFile.empty()) {
        char dir[1000] = {0};
        if (ZEGetInstallDir(dir, sizeof dir) != 0)
            return -1;
        indexFile = std::string(dir) + "/Metadata/Commands/index_def.txt";
    }
    long id = 0;
    rc = xmlColumnId(*this, c, s->table(ORU_MD_SLOT_MAIN), id, false);
    if (rc != 0)
        return rc;
    const std::string indexName = "oru_xml" + std::to_string(id);
    MDIdxAlter alter(s);
    rc = alter.AlterIndex(c, 2, s->table(ORU_MD_SLOT_MAIN), "XML", indexFile.c_str(),
                          indexName.c_str(), 2, 1, s->keyword, 0);
    if (rc != 0)
        return rc;
    COruUString doc, collection;
    long rootId = 0, count = 0;
    if (!ZESelectRoot(doc, collection, &rootId, &count))
        return -1;
    if (!ZEInsertAdminTable(doc)) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINSERTADMINFAILED");
        return -1;
    }
    return 0;
}

const char* MetadataServer::CheckCatalogue() {
    _InstanceData* s = m_current;
    ZE_CONNECTION c = s->connection;
    COruUString doc, collection;
    long rootId = 0, count = 0;
    if (!ZESelectRoot(doc, collection, &rootId, &count))
        return "Unrecoverable error on server.";
    auto fail = [](const char* key) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", key);
        return key;
    };
    if (count != 1)
        return fail("msgNOROOT");
    if (trimmed(doc).size() != 38 || trimmed(collection).size() != 38)
        return fail("msgINVUUID");
    ZE_RELEASE release;
    std::memset(&release, 0, sizeof release);
    const int rc = ZE_connection_get_release(c, &release);
    if (rc != 0) {
        printError(rc, "ZE_connection_get_release()", nullptr);
        return fail("msgSCHEMAFAILED");
    }
    if (release.release < 91000)
        return nullptr;
    const char* main = s->table(ORU_MD_SLOT_MAIN);
    long id = 0;
    if (xmlColumnId(*this, c, main, id, true) != 0)
        return fail("msgSCHEMAFAILED");
    const std::string docTable = "ZEL_XML_DOC" + std::to_string(id);
    SHORT columns = 0;
    ZE_COLUMN_DEF* defs = nullptr;
    const int described = ZE_table_describe(c, docTable.c_str(), &columns, &defs);
    if (described != 0) {
        printError(described, "ZE_table_describe()", nullptr);
        return fail("msgSCHEMAFAILED");
    }
    bool hasValue = false;
    for (SHORT i = 0; i < columns; ++i)
        if (strcasecmp(defs[i].column_name, "XML_DOC_VAL") == 0)
            hasValue = true;
    ZE_table_free_descriptions(defs);
    if (!hasValue)
        return fail("msgUPGRADEFAILED");
    const std::string prefix = main;
    const std::pair<std::string, const char*> rowIds[] = {
        {prefix + "D", "DID"}, {prefix + "DR", "DRID"}, {prefix + "R", "RID"}};
    for (const auto& t : rowIds) {
        int found = 0;
        if (!S_check_91_schema(c, t.first.c_str(), t.second, &found))
            return fail("msgSCHEMAFAILED");
        if (!found)
            return fail("msgUPGRADEFAILED");
    }
    if (release.release >= 92000 && !S_check_92_schema(c, main, s->keyword, s->dbmsId))
        return fail("msgUPGRADEFAILED");
    return nullptr;
}

bool MetadataServer::ZEDeleteTables() {
    const int rc = ORU_metadatacat_delete(m_current->connection, &m_current->catalogue[0][0]);
    if (rc == 0 || rc == ZE_TABLE_NOEXIST)
        return true;
    return printError(rc, "ORU_metadatacat_delete", nullptr);
}

long MetadataServer::ZECreateView() {
    _InstanceData* s = m_current;
    const std::string view = std::string(s->table(ORU_MD_SLOT_MAIN)) + "_V";
    SHORT count = 0;
    ZE_COLUMN_DEF* defs = nullptr;
    if (ZE_table_describe(s->connection, view.c_str(), &count, &defs) == 0) {
        ZE_table_free_descriptions(defs);
        return 0;
    }
    static const char* const names[19] = {
        "DOCUUID",     "COLLECTIONUUID", "DATASETNAME", "OWNER",        "UPDATEDATE",
        "ONLINK",      "SERVER",         "SERVICE",     "SERVICETYPE",  "NUMCHILDREN",
        "NUMSIBLINGS", "RELEVANCE",      "PRIVATE",     "FOLDER",       "REFCOUNT",
        "INDEXSTATUS", "THUMBNAIL",      "FOOTPRINT",   "FOOTPRINTAREA"};
    std::vector<std::string> texts(names, names + 19);
    std::vector<CHAR*> columns;
    for (std::string& t : texts)
        columns.push_back(&t[0]);
    ZE_SQL_CONSTRUCT* construct = nullptr;
    long rc = ZE_sql_construct_alloc(1, &construct);
    if (rc != 0)
        return rc;
    std::snprintf(construct->tables[0], ZE_MAX_TABLE_NAME_LEN, "%s", s->table(ORU_MD_SLOT_MAIN));
    construct->where = nullptr;
    rc = ZE_table_create_view(s->connection, view.c_str(), 19, 19, columns.data(), columns.data(),
                              construct);
    ZE_sql_construct_free(construct);
    return rc;
}

long MetadataServer::ZEGetInstallDir(char* dir, size_t size) {
    dir[0] = 0;
    const char* home = std::getenv("HOME");
    const std::string path = std::string(home ? home : "") + "/SetupVelORU.properties";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        Formattable argument(COruUString(path.c_str(), nullptr));
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgCANTOPENFILE", &argument);
        return -1;
    }
    char line[1000];
    while (std::fgets(line, sizeof line, file)) {
        const char* key = std::strstr(line, "Z_KELLHOME=");
        if (!key)
            continue;
        const char* p = key + 11;
        while (*p == ' ' || *p == '\t')
            ++p;
        std::string value(p);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        std::snprintf(dir, size, "%s", value.c_str());
        break;
    }
    std::fclose(file);
    return 0;
}

bool MetadataServer::ZEInsertAdminTable(COruUString& docUUID) {
    _InstanceData* s = m_current;
    if (s->adminInsert.isEmpty())
        return true;
    const COruUString quoted = mdQuoted(docUUID);
    COruUString where(s->adminIdColumn);
    where.append(u" = '");
    where.append(quoted);
    where.append(u"'");
    long count = 0;
    const std::string table = mdNarrow(s->adminTable, nullptr);
    if (SelectCountFrom(table.c_str(), mdNarrow(where, s->codePage).c_str(), count) != 0)
        return false;
    if (count > 0)
        return true;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    // The template's one "%s" takes the identifier; every other text of it
    // stays as the administrator wrote it.
    const std::string pattern = mdNarrow(s->adminInsert, s->codePage);
    const std::string value = mdNarrow(quoted, nullptr);
    std::string sql;
    const size_t at = pattern.find("%s");
    if (at == std::string::npos)
        sql = pattern;
    else
        sql = pattern.substr(0, at) + value + pattern.substr(at + 2);
    if (sql.size() > 1023) {
        ZE_stream_free(stream);
        return false;
    }
    rc = ZE_stream_prepare_sql(stream, sql.c_str());
    if (rc != 0)
        return printError(rc, "ZE_stream_prepare_sql", stream);
    rc = ZE_stream_execute(stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_execute", stream);
    rc = ZE_stream_free(stream);
    if (rc != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEDeleteAdminTable(COruUString& docUUID) {
    _InstanceData* s = m_current;
    if (s->adminInsert.isEmpty())
        return true;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    COruUString where(s->adminIdColumn);
    where.append(u" = '");
    where.append(mdQuoted(docUUID));
    where.append(u"'");
    rc = ZE_stream_delete_from_table(stream, mdNarrow(s->adminTable, nullptr).c_str(),
                                     mdNarrow(where, nullptr).c_str());
    if (rc != 0)
        return printError(rc, "ZE_stream_delete_from_table", stream);
    rc = ZE_stream_free(stream);
    if (rc != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}
