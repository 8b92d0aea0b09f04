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
#include "zelerror.h"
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

namespace {

// One command being answered: the channel and room for the texts it reads.
struct ZtsCall {
    ZES_CHANNEL* ch;
    WCHAR text[4096];
};

enum ZtsResult { kZtsFailed, kZtsServed, kZtsShutdown };

ZtsResult ztsServed(bool ok) {
    return ok ? kZtsServed : kZtsFailed;
}

// Reads a dynamic text and lets it go.
bool ztsDropDynamic(ZES_CHANNEL* ch) {
    WCHAR* dynamic = nullptr;
    bool ok = CH_read_dynamic_string(ch, &dynamic) == 0;
    std::free(dynamic);
    return ok;
}

// The handler of an opcode. An opcode this server has no handler for gets
// the "not supported" status.
template <LONG opcode> ZtsResult ztsServe(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, ZE_IOMGR_NOT_AVAILABLE) == 0);
}

// Commands that take nothing and answer success.
ZtsResult ztsSuccess(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0);
}

template <> ZtsResult ztsServe<ZEL_CMD_Shutdown>(ZtsCall&) {
    return kZtsShutdown;
}
template <> ZtsResult ztsServe<ZEL_CMD_TellServerClientRelease>(ZtsCall& c) {
    LONG value = 0;
    return ztsServed(CH_read_long(c.ch, &value) == 0);
}
// The server's own last error.
template <> ZtsResult ztsServe<ZEL_CMD_GetConnectionError>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, -51) == 0 && CH_write_long(c.ch, 942) == 0 &&
                     CH_write_string(c.ch, u"ORA-00942: from the server") == 0 &&
                     CH_write_string(c.ch, u"second text") == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetConnectionErrorString>(ZtsCall& c) {
    LONG value = 0;
    bool ok = CH_read_long(c.ch, &value) == 0;
    if (ok && value == -22)
        ok = CH_write_long(c.ch, 0) == 0 && CH_write_astring(c.ch, "Zeile nicht gefunden") == 0;
    else if (ok)
        ok = CH_write_long(c.ch, -1011) == 0;
    return ztsServed(ok);
}
// Nothing newer.
template <> ZtsResult ztsServe<ZEL_CMD_GetstreamError>(ZtsCall& c) {
    LONG value = 0;
    return ztsServed(CH_read_long(c.ch, &value) == 0 && CH_write_long(c.ch, 0) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetServerTime>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, static_cast<LONG>(std::time(nullptr))) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetDatabaseTime>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0 && CH_write_int64(c.ch, 1000000000) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetDbmsInfo>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0 && CH_write_long(c.ch, 1) == 0 &&
                     CH_write_long(c.ch, 7) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetDbmsFunction>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0 && CH_write_long(c.ch, 3) == 0 &&
                     CH_write_string(c.ch, u"UPPER") == 0 && CH_write_string(c.ch, u"NONE") == 0 &&
                     CH_write_string(c.ch, u"LOWER") == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetDbmsResKeyword>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0 && CH_write_long(c.ch, 2) == 0 &&
                     CH_write_string(c.ch, u"SELECT") == 0 && CH_write_string(c.ch, u"TABLE") == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetDbUserName>(ZtsCall& c) {
    return ztsServed(CH_write_string(c.ch, u"DBUSER") == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetZeldbaName>(ZtsCall& c) {
    return ztsServed(CH_write_string(c.ch, u"scott") == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_ApplicationIdsSet>(ZtsCall& c) {
    LONG count = 0, value = 0;
    bool ok = CH_read_long(c.ch, &count) == 0 && count >= 0 && count < 1000;
    for (LONG i = 0; ok && i < count; ++i)
        ok = CH_read_long(c.ch, &value) == 0;
    return ztsServed(ok && CH_write_long(c.ch, 0) == 0);
}
// No answer.
template <> ZtsResult ztsServe<ZEL_CMD_SetConnectionProperty>(ZtsCall& c) {
    bool ok = ztsDropDynamic(c.ch);
    return ztsServed(ztsDropDynamic(c.ch) && ok);
}
// The failing entry.
template <> ZtsResult ztsServe<ZEL_CMD_DBTuneImport>(ZtsCall& c) {
    return ztsServed(CH_read_string(c.ch, c.text, 4096) == 0 && CH_write_long(c.ch, -429) == 0 &&
                     CH_write_string(c.ch, u"DEFAULTS") == 0 &&
                     CH_write_string(c.ch, u"B_STORAGE") == 0 &&
                     CH_write_string(c.ch, u"PCTFREE x") == 0);
}
// A text in, success out.
ZtsResult ztsTextSuccess(ZtsCall& c) {
    return ztsServed(CH_read_string(c.ch, c.text, 4096) == 0 && CH_write_long(c.ch, 0) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_DBTuneExport>(ZtsCall& c) {
    return ztsTextSuccess(c);
}
template <> ZtsResult ztsServe<ZEL_CMD_DatabaseUse>(ZtsCall& c) {
    return ztsTextSuccess(c);
}
template <> ZtsResult ztsServe<ZEL_CMD_UpdateTableStats>(ZtsCall& c) {
    return ztsServed(ztsDropDynamic(c.ch) && CH_write_long(c.ch, 0) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_IsConnectionAdmin>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 1) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_DatabaseList>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0 && CH_write_long(c.ch, 3) == 0 &&
                     CH_write_dynamic_string(c.ch, u"userdb") == 0 &&
                     CH_write_dynamic_string(c.ch, u"model") == 0 &&
                     CH_write_dynamic_string(c.ch, u"zeladmin") == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_GetAutoCommit>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0 && CH_write_long(c.ch, 500) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_SetAutoCommit>(ZtsCall& c) {
    LONG value = 0;
    return ztsServed(CH_read_long(c.ch, &value) == 0 && CH_write_long(c.ch, 0) == 0);
}
// Database ":" and owner ".".
template <> ZtsResult ztsServe<ZEL_CMD_DbmsQualifyRules>(ZtsCall& c) {
    return ztsServed(CH_write_long(c.ch, 0) == 0 && CH_write_long(c.ch, 0) == 0 &&
                     CH_write_string(c.ch, u":.") == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_ConvertBinaryLayer>(ZtsCall& c) {
    LONG value = 0;
    return ztsServed(CH_read_string(c.ch, c.text, 4096) == 0 &&
                     CH_read_string(c.ch, c.text, 4096) == 0 && CH_read_long(c.ch, &value) == 0 &&
                     CH_write_long(c.ch, 0) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_ConvertBinaryTable>(ZtsCall& c) {
    LONG value = 0;
    return ztsServed(CH_read_string(c.ch, c.text, 4096) == 0 && CH_read_long(c.ch, &value) == 0 &&
                     CH_write_long(c.ch, 0) == 0);
}
template <> ZtsResult ztsServe<ZEL_CMD_BeginTransaction>(ZtsCall& c) {
    return ztsSuccess(c);
}
template <> ZtsResult ztsServe<ZEL_CMD_CommitTransaction>(ZtsCall& c) {
    return ztsSuccess(c);
}
template <> ZtsResult ztsServe<ZEL_CMD_RollbackTransaction>(ZtsCall& c) {
    return ztsSuccess(c);
}
template <> ZtsResult ztsServe<ZEL_CMD_DisableTLMCheck>(ZtsCall& c) {
    return ztsSuccess(c);
}
template <> ZtsResult ztsServe<ZEL_CMD_EnableTLMCheck>(ZtsCall& c) {
    return ztsSuccess(c);
}
template <> ZtsResult ztsServe<ZEL_CMD_ServerTest>(ZtsCall& c) {
    return ztsSuccess(c);
}

// The dispatch table, one entry per opcode of the command list.
using ZtsHandler = ZtsResult (*)(ZtsCall&);
const ZtsHandler kZtsDispatch[ZEL_COMMAND_COUNT] = {
#define ZEL_COMMAND(opcode, name, zel30, request, reply) &ztsServe<opcode>,
#include "commands.def"
#undef ZEL_COMMAND
};

} // namespace

// Answers the commands the client core sends, with fixed test values, until
// Shutdown; an opcode outside the list ends the conversation.
int ZelTestServeCommands(ZES_CHANNEL* ch) {
    ZtsCall call = {};
    call.ch = ch;
    for (;;) {
        LONG op = 0;
        if (CH_read_long(ch, &op) != 0 || op >= ZEL_COMMAND_COUNT)
            return -1;
        ZtsResult r = op < 0 ? ztsServe<-1>(call) : kZtsDispatch[op](call);
        if (r == kZtsShutdown)
            return 0;
        if (r == kZtsFailed || CH_flush(ch) != 0)
            return -1;
    }
}
