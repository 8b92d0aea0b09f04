// The test server's side of a connection: the channel's opening exchange and
// the connection-level commands of the client core, answered with fixed test
// values. Shared by the stand-in server program and the stand-in server
// library of direct connect.
#include "zeltestserve.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "zelclnt.h"
#include "zelwstr.h"

int ZelTestOpening(ZES_CHANNEL* ch, const char* database_text, bool three_oh) {
    // The database field of the request ("<database>;<charset>;...") picks
    // the kind of server this one poses as.
    std::string database = database_text != nullptr ? database_text : "";
    ZE_RELEASEW rel = {};
    rel.major = 9;
    rel.minor = 2;
    rel.bug = 0;
    const char* desc = "9.2 test server";
    rel.release = 92011;
    if (database.compare(0, 6, "oracle") == 0)
        desc = "ORACLE 9.2 test server";
    else if (database.compare(0, 9, "sqlserver") == 0)
        desc = "SQL Server 9.2 test server";
    else if (database.compare(0, 3, "old") == 0)
        rel.release = 80000;
    ZES_WCharsFromAChars(rel.desc, desc, -1);
    // A client of the 3.0 protocol gets the release
    // record of that protocol (80 bytes: three longs, a 64-byte description,
    // the release number) and no pool size.
    int rc = 0;
    if (three_oh) {
        unsigned char r30[80] = {};
        const LONG head[3] = {rel.major, rel.minor, rel.bug};
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b)
                r30[4 * i + b] =
                    static_cast<unsigned char>(static_cast<uint32_t>(head[i]) >> (8 * b));
        std::snprintf(reinterpret_cast<char*>(r30 + 12), 64, "%s", desc);
        for (int b = 0; b < 4; ++b)
            r30[76 + b] = static_cast<unsigned char>(static_cast<uint32_t>(rel.release) >> (8 * b));
        rc = CH_write_block(ch, r30, sizeof r30);
    } else {
        rc = CH_write_release_83(ch, &rel);
    }
    if (rc || CH_write_long(ch, 1000000) || (!three_oh && CH_write_long(ch, 6)) || CH_flush(ch))
        return -1;
    return 0;
}

// Answers the commands the client core sends, with fixed test values.
int ZelTestServeCommands(ZES_CHANNEL* ch) {
    WCHAR text[4096];
    WCHAR* dynamic = nullptr;
    for (;;) {
        LONG op = 0, value = 0;
        if (CH_read_long(ch, &op) != 0)
            return -1;
        bool ok = true;
        switch (op) {
        case 23: // Shutdown
            return 0;
        case 218: // the client's release
            ok = CH_read_long(ch, &value) == 0;
            break;
        case 0: // GetConnectionError: the server's own last error
            ok = CH_write_long(ch, -51) == 0 && CH_write_long(ch, 942) == 0 &&
                 CH_write_string(ch, u"ORA-00942: from the server") == 0 &&
                 CH_write_string(ch, u"second text") == 0;
            break;
        case 1: // GetConnectionErrorString
            ok = CH_read_long(ch, &value) == 0;
            if (ok && value == -22)
                ok = CH_write_long(ch, 0) == 0 && CH_write_astring(ch, "Zeile nicht gefunden") == 0;
            else if (ok)
                ok = CH_write_long(ch, -1011) == 0;
            break;
        case 2: // GetstreamError: nothing newer
            ok = CH_read_long(ch, &value) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 43: // GetServerTime
            ok = CH_write_long(ch, static_cast<LONG>(std::time(nullptr))) == 0;
            break;
        case 280: // GetDatabaseTime
            ok = CH_write_long(ch, 0) == 0 && CH_write_int64(ch, 1000000000) == 0;
            break;
        case 125: // GetDbmsInfo
            ok =
                CH_write_long(ch, 0) == 0 && CH_write_long(ch, 1) == 0 && CH_write_long(ch, 7) == 0;
            break;
        case 167: // GetDbmsFunction
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 3) == 0 &&
                 CH_write_string(ch, u"UPPER") == 0 && CH_write_string(ch, u"NONE") == 0 &&
                 CH_write_string(ch, u"LOWER") == 0;
            break;
        case 203: // GetDbmsResKeyword
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 2) == 0 &&
                 CH_write_string(ch, u"SELECT") == 0 && CH_write_string(ch, u"TABLE") == 0;
            break;
        case 212: // GetDbUserName
            ok = CH_write_string(ch, u"DBUSER") == 0;
            break;
        case 213: // GetZeldbaName
            ok = CH_write_string(ch, u"scott") == 0;
            break;
        case 194: { // ApplicationIdsSet
            LONG count = 0;
            ok = CH_read_long(ch, &count) == 0 && count >= 0 && count < 1000;
            for (LONG i = 0; ok && i < count; ++i)
                ok = CH_read_long(ch, &value) == 0;
            ok = ok && CH_write_long(ch, 0) == 0;
            break;
        }
        case 276: // SetConnectionProperty: no answer
            ok = CH_read_dynamic_string(ch, &dynamic) == 0;
            std::free(dynamic);
            dynamic = nullptr;
            ok = ok && CH_read_dynamic_string(ch, &dynamic) == 0;
            std::free(dynamic);
            dynamic = nullptr;
            break;
        case 215: // DBTuneImport: the failing entry
            ok = CH_read_string(ch, text, 4096) == 0 && CH_write_long(ch, -429) == 0 &&
                 CH_write_string(ch, u"DEFAULTS") == 0 && CH_write_string(ch, u"B_STORAGE") == 0 &&
                 CH_write_string(ch, u"PCTFREE x") == 0;
            break;
        case 216: // DBTuneExport
        case 29:  // DatabaseUse
            ok = CH_read_string(ch, text, 4096) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 283: // UpdateTableStats
            ok = CH_read_dynamic_string(ch, &dynamic) == 0 && CH_write_long(ch, 0) == 0;
            std::free(dynamic);
            dynamic = nullptr;
            break;
        case 287: // IsConnectionAdmin
            ok = CH_write_long(ch, 1) == 0;
            break;
        case 28: // DatabaseList
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 3) == 0 &&
                 CH_write_dynamic_string(ch, u"userdb") == 0 &&
                 CH_write_dynamic_string(ch, u"model") == 0 &&
                 CH_write_dynamic_string(ch, u"zeladmin") == 0;
            break;
        case 248: // GetAutoCommit
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 500) == 0;
            break;
        case 37: // SetAutoCommit
            ok = CH_read_long(ch, &value) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 180: // DbmsQualifyRules: database ":" and owner "."
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 0) == 0 &&
                 CH_write_string(ch, u":.") == 0;
            break;
        case 207: // ConvertBinaryLayer
            ok = CH_read_string(ch, text, 4096) == 0 && CH_read_string(ch, text, 4096) == 0 &&
                 CH_read_long(ch, &value) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 208: // ConvertBinaryTable
            ok = CH_read_string(ch, text, 4096) == 0 && CH_read_long(ch, &value) == 0 &&
                 CH_write_long(ch, 0) == 0;
            break;
        case 20:
        case 21:
        case 22:
        case 252:
        case 253:
        case 259:
            ok = CH_write_long(ch, 0) == 0;
            break;
        default:
            if (op > 288)
                return -1;
            ok = CH_write_long(ch, -88) == 0;
            break;
        }
        if (!ok || CH_flush(ch) != 0)
            return -1;
    }
}
