// MDIdxAlter: applies an index-definition file to the XML index of a
// metadata catalogue.
//
//   MDIdxAlter server instance database user password indexfile
//              [prefix] [keyword] [verify] [localcodepage]
//
// "#" stands for an argument left out. Exit status 0 after the alteration,
// the usage text or an argument error; -1 when the XML library cannot start,
// the connection fails or the alteration fails; 1 when the user answers the
// confirmation with no.

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "COruUString.h"
#include "MDIdxAlter.h"
#include "MDToolKit.h"
#include "ORUmd92.h"

namespace {

const char kUsage[] =
    "\nUsage: MDIdxAlter.exe <zel_server_machine> <zel_instance> <database> <username> "
    "<password> <xml_index_def> {table_name_prefix} {config_keyword} {verify} {localcodepage} ";

} // namespace

// Checks the catalogue, then alters its column "XML" so that its index
// "oru_xml<column id>" has the tags of the file; prints the outcome.
long MDIdxAlter(ZE_CONNECTION c, int checkMode, const char* table, const char* indexFile,
                int indexType, int verify, const char* keyword) {
    long rc = 0;
    if (checkMode == 2 && (rc = ORUS_metadatacat_exist(c, table)) != 0) {
        printError(rc, "ORUS_metadatacat_exist", nullptr);
        return rc;
    }
    ZE_XMLCOLUMNINFO info = nullptr;
    LONG columnId = 0;
    if ((rc = ZE_xmlcolumninfo_create(&info)) == 0) {
        const COruUString wideTable(table, "UTF-8");
        rc = ZE_xmlcolumn_get_infoW(c, reinterpret_cast<const WCHAR*>(wideTable.getBuffer()),
                                    u"XML", info);
        if (rc == 0)
            rc = ZE_xmlcolumninfo_get_id(info, &columnId);
        ZE_xmlcolumninfo_free(info);
    }
    if (rc != 0) {
        printError(rc, "ZE_xmlcolumn_get_info", nullptr);
        return rc;
    }
    char indexName[32];
    std::snprintf(indexName, sizeof indexName, "oru_xml%d", static_cast<int>(columnId));
    class MDIdxAlter alter(nullptr);
    rc = alter.AlterIndex(c, 2, table, "XML", indexFile, indexName, indexType, 1, keyword, verify);
    if (rc == 0) {
        std::printf("\nSuccessfully altered XML column '%s' for catalog '%s'.\n", "XML",
                    ORU_METADATA_SOURCE);
        return 0;
    }
    std::printf("\nUnable to alter XML column '%s' for catalog '%s'.\n", "XML",
                ORU_METADATA_SOURCE);
    return rc;
}

int main(int argc, char** argv) {
    if (argc < 7) {
        std::printf("%s\n", kUsage);
        return 0;
    }
    char server[256], instance[2048], database[256], user[256], password[256], indexFile[512];
    char prefix[256], keyword[32];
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
        {indexFile, sizeof indexFile, argv[6]},
        {prefix, sizeof prefix, mdGiven(argc, argv, 7) ? argv[7] : "OruMetadata"},
        {keyword, sizeof keyword, mdGiven(argc, argv, 8) ? argv[8] : "DEFAULTS"},
    };
    for (size_t i = 0; i < sizeof copies / sizeof copies[0]; ++i) {
        if (!mdCopy(copies[i].buffer, copies[i].size, copies[i].text)) {
            std::printf("\nERROR: Argument %d is too long.\n", static_cast<int>(i) + 1);
            return 0;
        }
    }
    if (!*indexFile || std::strcmp(indexFile, "#") == 0) {
        std::printf("\nERROR: Invalid index file.\n");
        return 0;
    }
    mdCopy(ORU_METADATA_SOURCE, sizeof ORU_METADATA_SOURCE, prefix);
    int verify = 1;
    if (mdGiven(argc, argv, 9)) {
        if (strcasecmp(argv[9], "true") == 0) {
            verify = 1;
        } else if (strcasecmp(argv[9], "false") == 0) {
            verify = 0;
        } else {
            std::printf("\nERROR: verify format is True or False.\n");
            return 0;
        }
    }
    const bool localCodePage = !mdGiven(argc, argv, 10) || strcasecmp(argv[10], "false") != 0;
    int status = 0;
    if (!mdConnect(server, instance, sizeof instance, database, user, password, sizeof password,
                   localCodePage, &status))
        return status;
    const long altered = MDIdxAlter(connection, 2, prefix, indexFile, 2, verify, keyword);
    ZE_connection_free(connection);
    connection = nullptr;
    return altered == 0 ? 0 : -1;
}
