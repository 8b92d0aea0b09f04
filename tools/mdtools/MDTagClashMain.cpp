// MDTagClash: lists, for every document of a metadata catalogue in DOCID
// order, the tags of the document that conflict with the catalogue's XML
// index, appending one block per document to a log file.
//
//   MDTagClash server instance database user password
//              [prefix] [outputfile] [localcodepage]
//
// "#" stands for an argument left out. Exit status 0 after the summary and
// after the usage text; -1 when the XML library cannot start, the
// connection fails, the listing cannot be prepared or a tag name cannot be
// read.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "COruUString.h"
#include "MDToolKit.h"
#include "kellstreamio.h"
#include "zelschema.h"

char ORU_TAGCONFLICT_LIST[512] = "tagconflictlist.log";

namespace {

// A NULL column value.
const int kNullValue = -1004;

const char kUsage[] = "\nUsage: MDTagClash.exe <zel_server_machine> <zel_instance> <database> "
                      "<username> <password> {table_name_prefix} {output_file} {localcodepage} ";

// Appends one line to the output file, written as UTF-8; false when the
// file cannot be opened.
bool appendLine(const std::string& line) {
    OruFile* file = veloru_fopen(COruUString(ORU_TAGCONFLICT_LIST, nullptr), "a+t");
    if (!file) {
        std::printf("File could not be opened");
        return false;
    }
    const std::string utf8 = COruUString(line.c_str(), nullptr).toUTF8();
    veloru_fputs(utf8.c_str(), file);
    veloru_fclose(file);
    return true;
}

std::string now() {
    const time_t t = std::time(nullptr);
    struct tm local = {};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// An integer column of the fetched row, kept as a 32- or 64-bit integer or
// a number.
int readId(ZE_STREAM stream, short column, long& value) {
    LONG narrow = 0;
    int rc = ZE_stream_get_integer(stream, column, &narrow);
    value = narrow;
    if (rc != 0 && rc != kNullValue) {
        ZE_INT64 wide = 0;
        if ((rc = ZE_stream_get_int64(stream, column, &wide)) == 0)
            value = static_cast<long>(wide);
    }
    if (rc != 0 && rc != kNullValue) {
        double number = 0;
        if ((rc = ZE_stream_get_double(stream, column, &number)) == 0)
            value = static_cast<long>(number);
    }
    return rc;
}

// The records of the listing, freed together.
struct Listing {
    ZE_XMLINDEXINFO index = nullptr;
    ZE_XMLTAGINFO tag = nullptr;
    ZE_STREAM stream = nullptr;
    ZE_QUERYINFO query = nullptr;
    ZE_XMLDOCHANDLE doc = nullptr;
    // The document id, bound when the column is a 32-bit integer (the
    // fetch writes a bound column at its described width).
    bool idBound = false;
    LONG id = 0;
    SHORT idNull = 0;
    void freeRows() {
        if (stream)
            ZE_stream_free(stream);
        if (doc)
            ZE_xmldoc_free(doc);
        if (query)
            ZE_queryinfo_free(query);
        stream = nullptr;
        doc = nullptr;
        query = nullptr;
    }
    ~Listing() {
        freeRows();
        if (index)
            ZE_xmlindexinfo_free(index);
        if (tag)
            ZE_xmltaginfo_free(tag);
    }
};

// Reads the catalogue's index and starts the query of its documents; an
// engine failure is reported and answered.
int prepare(Listing& l, const char* table) {
    ZE_XMLCOLUMNINFO column = nullptr;
    LONG columnId = 0;
    const COruUString wideTable(table, "UTF-8");
    int rc = ZE_xmlcolumninfo_create(&column);
    if (rc == 0) {
        rc = ZE_xmlcolumn_get_infoW(
            connection, reinterpret_cast<const WCHAR*>(wideTable.getBuffer()), u"XML", column);
        if (rc == 0)
            rc = ZE_xmlcolumninfo_get_id(column, &columnId);
        ZE_xmlcolumninfo_free(column);
    }
    if (rc != 0)
        return printError(rc, "ZE_xmlcolumn_get_info", nullptr), rc;
    char indexName[32];
    std::snprintf(indexName, sizeof indexName, "oru_xml%d", static_cast<int>(columnId));
    const COruUString wideIndex(indexName, nullptr);
    if ((rc = ZE_xmlindexinfo_create(&l.index)) == 0)
        rc = ZE_xmlindex_get_infoW(connection,
                                   reinterpret_cast<const WCHAR*>(wideIndex.getBuffer()), l.index);
    if (rc == 0)
        rc = ZE_xmltaginfo_create(&l.tag);
    if (rc == 0)
        rc = ZE_stream_create(connection, &l.stream);
    if (rc == 0)
        rc = ZE_queryinfo_create(&l.query);
    if (rc != 0)
        return printError(rc, "ZE_xmlindex_get_info", nullptr), rc;
    char tableName[256];
    std::snprintf(tableName, sizeof tableName, "%s", table);
    char* tables[] = {tableName};
    char byClause[64];
    std::snprintf(byClause, sizeof byClause, "order by %s", "DOCID");
    char docid[] = "DOCID", xml[] = "XML", name[] = "DATASETNAME";
    char* columns[] = {docid, xml, name};
    rc = ZE_queryinfo_set_tables(l.query, 1, tables, nullptr);
    if (rc == 0)
        rc = ZE_queryinfo_set_by_clause(l.query, byClause);
    if (rc == 0)
        rc = ZE_queryinfo_set_columns(l.query, 3, columns);
    // Every document is listed, those without conflicts with their line
    // alone: no restriction to the documents marked as conflicting.
    if (rc == 0)
        rc = ZE_stream_query_with_info(l.stream, l.query);
    if (rc == 0)
        rc = ZE_xmldoc_create(&l.doc);
    if (rc == 0) {
        ZE_COLUMN_DEF def;
        std::memset(&def, 0, sizeof def);
        rc = ZE_stream_describe_column(l.stream, 1, &def);
        l.idBound = rc == 0 && def.zel_type == ZE_INT32_TYPE;
        if (l.idBound)
            rc = ZE_stream_bind_output_column(l.stream, 1, &l.id, &l.idNull);
    }
    if (rc == 0)
        rc = ZE_stream_execute(l.stream);
    if (rc != 0) {
        printError(rc, "ZE_stream_query_with_info", l.stream);
        l.stream = nullptr;
    }
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::printf("%s\n", kUsage);
        return 0;
    }
    char server[256], instance[2048], database[256], user[256], password[256];
    struct {
        char* buffer;
        size_t size;
        const char* text;
    } copies[] = {
        {server, sizeof server, argv[1]},
        {instance, sizeof instance, argv[2]},
        {database, sizeof database, std::strcmp(argv[3], "#") == 0 ? "" : argv[3]},
        {user, sizeof user, argv[4]},
        {password, sizeof password, argv[5]},
        {ORU_METADATA_SOURCE, sizeof ORU_METADATA_SOURCE,
         mdGiven(argc, argv, 6) ? argv[6] : ORU_METADATA_SOURCE},
        {ORU_TAGCONFLICT_LIST, sizeof ORU_TAGCONFLICT_LIST,
         mdGiven(argc, argv, 7) ? argv[7] : ORU_TAGCONFLICT_LIST},
    };
    for (size_t i = 0; i < sizeof copies / sizeof copies[0]; ++i) {
        if (copies[i].text != copies[i].buffer &&
            !mdCopy(copies[i].buffer, copies[i].size, copies[i].text)) {
            std::printf("\nERROR: Argument %d is too long.\n", static_cast<int>(i) + 1);
            return 0;
        }
    }
    const bool localCodePage = !mdGiven(argc, argv, 8) || strcasecmp(argv[8], "false") != 0;
    int status = 0;
    if (!mdConnect(server, instance, sizeof instance, database, user, password, sizeof password,
                   localCodePage, &status))
        return status;
    long rc = 0;
    int docs = 0, tagLines = 0;
    {
        Listing l;
        if (prepare(l, ORU_METADATA_SOURCE) != 0) {
            l.freeRows();
            ZE_connection_free(connection);
            return -1;
        }
        while ((rc = ZE_stream_fetch(l.stream)) == 0) {
            long docId = l.id;
            if (l.idBound ? l.idNull == 1 : readId(l.stream, 1, docId) != 0)
                continue; // no document id
            char name[256] = {0};
            if (ZE_stream_get_string(l.stream, 3, name) != 0)
                name[0] = 0;
            LONG count = 0;
            ZE_XMLTAGINFO* tags = nullptr;
            // A row without a document has no conflicts.
            int conflicts = ZE_stream_get_xml(l.stream, 2, &l.doc->stored);
            if (conflicts == 0)
                conflicts = ZE_xmldoc_get_tag_conflicts(connection, l.doc, l.index, &count, &tags);
            else if (conflicts == kNullValue)
                conflicts = 0;
            if (conflicts != 0) {
                printError(conflicts, "ZE_xmldoc_get_tag_conflicts", nullptr);
                count = 0;
            }
            char line[512];
            std::snprintf(line, sizeof line, "\n[%s] [XML Doc] ID: %ld Name: %s\n", now().c_str(),
                          docId, name);
            if (appendLine(line))
                ++docs;
            for (LONG i = 0; i < count; ++i) {
                char tagName[1024] = {0};
                const int named = ZE_xmltaginfo_get_name(tags[i], tagName);
                if (named != 0) {
                    printError(named, "ZE_xmltaginfo_get_name", nullptr);
                    ZE_xmltaginfo_free_array(count, tags);
                    l.freeRows();
                    ZE_connection_free(connection);
                    return -1;
                }
                if (appendLine(std::string("\tTag: ") + tagName + "\n"))
                    ++tagLines;
            }
            if (tags)
                ZE_xmltaginfo_free_array(count, tags);
            if (conflicts != 0) {
                rc = ZE_FINISHED;
                break;
            }
        }
        if (rc != ZE_FINISHED) {
            printError(rc, "ZE_stream_fetch", l.stream);
            l.stream = nullptr;
        }
        if (docs == 0)
            std::printf("\nNo conflicting tag found.");
        else
            std::printf("\nSuccessfully written %d Docs and %d conflicting Tags to %s.\n", docs,
                        tagLines, ORU_TAGCONFLICT_LIST);
        if (l.stream) {
            const int freed = ZE_stream_free(l.stream);
            l.stream = nullptr;
            if (freed != 0)
                printError(freed, "ZE_stream_free", nullptr);
        }
    }
    ZE_connection_free(connection);
    connection = nullptr;
    return 0;
}
