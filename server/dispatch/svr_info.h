// The per-connection server: its handle, the reply routine, the command
// reader and the command loop with its table of operation handlers.
//
// One server serves one client connection. Its handle (srvr_info) belongs to
// the one thread that runs its command loop; handlers take no locks of their
// own. The loop reads one opcode at a time and calls the handler that the
// table com_func holds for it; the table is made from the engine's one
// command list (commands.def), so every opcode 0 to 288 has an entry: the
// opcode without an operation (279) answers ZE_IOMGR_NOT_AVAILABLE (-88,
// "not supported") and the server goes on serving.
#pragma once

#include "zelerrlog.h"
#include "zeltypes.h"

struct ZES_CHANNEL;
struct _DB_ConnectionRecord;
struct SharedStateHandle;
struct _DB_ProcessInfo;
struct ZE_MSGCAT;
struct _DB_StreamRecord;
struct _SB_BufferRecord;
struct SvPoolEntry;
struct UConverter;

// Engine statuses of the request frame that the base library does not name.
enum SvStatus : LONG {
    SV_TEMP_FILE_IO = -59,           // "Temporary file I/O error -- possibly $ZELHOME/temp is full"
    SV_USER_TRANS_IN_PROGRESS = -68, // "User transaction in progress -- operation not allowed"
    SV_STREAM_NOT_FOUND = -107,      // "Stream not found"
    SV_OPERATION_RESTRICTED = -289,  // "Operation must be performed by object's set application"
};

// The statuses with which a server ends.
enum SvExitStatus {
    SV_EXIT_SHUTDOWN = 0,
    SV_EXIT_ARGUMENTS = 1,
    SV_EXIT_STARTUP = 2,
    SV_EXIT_INSTANCE = 3,
    SV_EXIT_SHARED_STATE = 4,
    SV_EXIT_MEMORY = 5,
    SV_EXIT_CHANNEL_SETUP = 6,
    SV_EXIT_LOG_SYSTEM = 7,
    SV_EXIT_CHANNEL_BROKEN = 8,
    SV_EXIT_BAD_OPCODE = 9,
    SV_EXIT_REGISTRY = 10,
    SV_EXIT_CATALOGUE = 16,
};

enum {
    SV_INSTANCE_NAME_LEN = 256,
    SV_USER_NAME_LEN = 33, // 32 units and the terminator
    SV_HOME_PATH_LEN = 4097,
    SV_DATABASE_LEN = 513,
};

// The server side of a client stream: the fields the request frame uses (the
// stream operations add theirs).
struct _SV_StreamRecord {
    LONG streamId;
    struct srvr_info* owner;
    ZE_ERRORW streamError;
    LONG streamErrorFlag; // cleared with streamError
    _SV_StreamRecord* next;

    // ---- Handles, buffers and modes (svr_buf.cpp) ----
    _DB_StreamRecord* dbStream; // the database layer's stream
    SvPoolEntry* rowBuffer;     // pool entries on loan, or null
    SvPoolEntry* rasterBuffer;
    LONG logHandle;        // log file the query reads, -1 none
    LONG autoLog;          // log file collecting the stream's rows, -1 none
    LONG streamKind;       // 0 not set up, 1 insert, 2 row update, 3 query, 4 update by condition
    LONG writeMode;        // 1 buffered inserts
    LONG invalidShapeMode; // the client's invalid-shape mode (SetInvalidShapeMode)
    LONG activeTable;      // registration id of the edited table, 0 none
    ZE_INT64 stateId;
    LONG stateSet[2];

    // ---- Edit streams (svr_insert.cpp) ----
    struct SvEditStream* edit; // column set-up and row of an edit, or null (S_edit_free)

    // ---- Query state and row layout (svr_sql.cpp) ----
    struct SvQueryState* query; // null until the stream is defined as a query

    // ---- Spatial constraints (svr_query.cpp) ----
    LONG calcMasks; // SetSpatialConstraints: a result word asked for each filter

    // ---- Row-id blocks of an inserting stream (svr_rowids.cpp) ----
    LONG rowidBlock;   // the block the last request got, 0 none yet
    LONG rowidLargest; // the largest block of buffered writes, 0 not set
    LONG rowidFirst;   // the first block after the single first id, 0 not set

    // ---- The auto-log file's mode (svr_query.cpp: SetLogFile, FetchRow) ----
    LONG autoLogOnly; // 1: the rows go only to the auto-log file, none to the client

    // ---- A server-side plug-in of the stream (svr_ssa.cpp) ----
    struct SvSsa* ssa; // null until one is named (ssa_stream_release)

    // ---- State filters, cached state and state selection (svr_state_cache.h) ----
    struct SvStreamStates* states; // null until a state operation first needs it

    // ---- The raster query of the stream (svr_rasbnd_util_query.cpp) ----
    class RasterQuery* rasterQuery; // from the first StreamQueryRasterTile, or null
    // A raster update that failed during its tile transfer answered the
    // client itself: the execute request then sends no status of its own.
    LONG rasterAnswered;
};

// The per-connection handle. Zeroed at allocation; every field below has its
// meaning at 0.
struct srvr_info {
    srvr_info* next; // the process's list of servers

    // Form and identity.
    LONG processForm;  // started as a program
    LONG threadedMode; // runs in a thread of a client process (direct connect)
    LONG utf8Form;     // texts to and from the parent in UTF-8
    // The code-page form's converter of the client's character set (null
    // in the UTF-8 form), and the client's locale (the layer's case rules).
    UConverter* converter;
    char clientLocale[128];
    char instanceName[SV_INSTANCE_NAME_LEN];
    char clientHost[SV_INSTANCE_NAME_LEN];
    WCHAR userName[SV_USER_NAME_LEN];
    WCHAR homePath[SV_HOME_PATH_LEN];
    LONG connectionType; // 1 inherited socket, 2 local socket, 4 shared memory, 5 in-process, else
                         // TCP
    LONG channelType;    // encoding of the channel: 0 socket binary, 1 XDR
    LONG clientPid;
    LONG serverPid;
    ZE_RELEASEW serverRelease;

    // The connection.
    ZES_CHANNEL* channel;
    int socket; // -1 or 0: none
    _DB_ConnectionRecord* dbConnection;
    LONG instanceOpened;
    ZE_ERRORW connectionError;
    LONG userTransactionOpen;
    LONG readOnly;
    LONG readOnlyStatus;
    LONG clientRelease;
    LONG acceptTimeout; // seconds the client has to connect

    // Streams.
    _SV_StreamRecord* streams;
    LONG streamCount;
    LONG streamSequence; // the id the next stream gets (0 taken as 1)

    // ---- Stream settings and buffer pool (svr_buf.cpp) ----
    LONG streamSpec[10];     // SV_SPEC_* order, as SetStreamSpec sends it
    LONG configuredSpec[10]; // the configured values, limits of three of them
    SvPoolEntry* bufferPool; // newest first

    // Application ids declared by the client (owned), or null.
    LONG* applicationIds;
    LONG applicationIdCount;

    // The localized message catalogue, or null.
    ZE_MSGCAT* messages;

    ZE_ERRLOG errorLog;
    LONG errorLogOpen;

    // Shared instance state.
    LONG serverId;
    SharedStateHandle* sharedState;
    _DB_ProcessInfo* processInfo;
    LONG tlmInterval;
    // The state id the cached set of modified tables belongs to; -1 none.
    ZE_INT64 modifiedTablesState;
    // The plain database name of the database kinds that carry one.
    WCHAR plainDatabase[514];

    // The directory of temporary files and the system error of the last
    // failed temporary-file call.
    WCHAR tempPath[SV_HOME_PATH_LEN];
    LONG tempFileError;

    // ---- The table registry (svr_registry.cpp) ----
    struct SvRegistry* registry; // made at start-up or first use, freed by stop_engine

    // ---- Server configuration the table commands read (svr_funcs_table.cpp) ----
    LONG int64Types;       // "INT64TYPES": 64-bit integer columns may be created
    LONG defaultPrecision; // "DEFAULTPRECISION": 64 makes layers of unchosen precision high

    // The opcode being served.
    LONG opcode;
    // Spatial constraints refused while the client's next request was
    // already on its way (written before their answer could be read): the
    // stream, 0 none, and the refusal, which answers that request when it
    // is the stream's execution (svr_query.cpp, svr_entrypts.cpp).
    LONG refusedAheadStream;
    LONG refusedAheadCode;

    // ---- Row-id blocks handed to inserting streams (svr_rowids.cpp) ----
    LONG largeIdBlock; // "LARGEIDBLOCK": largest block of a buffered stream, 0 derived
    LONG smallIdBlock; // "SMALLIDBLOCK": first block, 0 for 16

    // ---- State tree memory of the connection (svr_state_cache.h) ----
    struct SvCreatedState* createdStates; // states created here, newest first
    struct SvCachedState* cachedState;    // the connection's cached state entry, or null
    struct ZES_BITMAP* modifiedTables;    // of the edit state modifiedTablesState, or null
    LONG stateCaching;     // "STATECACHING": 0 re-reads a filter state at every check
    LONG stateAutoLocking; // "STATEAUTOLOCKING": filter states locked while an operation runs

    // ---- Raster query loaders' gate to the database session (svr_rasbnd_util_query.h) ----
    struct SvDbGate* dbGate; // made by the first raster query, freed with the streams
};

// The client release family: a handler speaks the newer form of its request
// or reply to a client whose announced release is above one of these
// thresholds. A client that never announced its release (clientRelease 0)
// counts as older than every test.
enum SvClientReleaseTest : LONG {
    SV_CLIENT_QUERY_FORMS = 88999,    // query descriptions, 64-bit integers and UUIDs
    SV_CLIENT_REGISTRY_FORMS = 89000, // registrations and tables hidden from older clients
    SV_CLIENT_WIDE_STATES = 89099,    // state ids as 64-bit integers
    SV_CLIENT_WIDE_TEXT = 89102,      // CLOB text in UTF-16, the newer result sending
};
inline bool client_release_above(const srvr_info* handle, LONG threshold) {
    return handle->clientRelease > threshold;
}

// A handler of one opcode: reads its request, runs its operation, answers.
// The loop does not use the result (it mirrors the status).
typedef int (*SV_HANDLER)(srvr_info*);

// The handler table, indexed by opcode 0 to 288.
extern const SV_HANDLER com_func[];

// Sends a status: 0 when it went out. A client that is gone (connection
// reset or aborted, broken pipe) marks the channel broken, so the loop ends
// the server at its next read.
int clntret(ZES_CHANNEL* channel, LONG status);
// Reads a name of a request into a field of units: 0; -66 for a name
// longer than the field (read whole, so the request stays in step; the
// field is left empty); -10 when the channel failed. An over-long name is
// answered -66 by every handler, as the client library answers it.
int SV_read_name(ZES_CHANNEL* channel, WCHAR* name, size_t units);
// Sends the answers written so far, unless the client's next request is
// already in the read buffer: their bytes then leave with that request's
// answer (a read that has to wait for the client sends them first). 0, or
// -1 when the channel failed.
int SV_flush_answers(ZES_CHANNEL* channel);
// 1 when the client's next request has come in (read into the buffer or
// waiting on the socket), else 0.
int SV_request_waiting(srvr_info* handle);
// Reads one opcode: 0, or -1 when the channel failed.
int SV_get_command(srvr_info* handle, LONG* code);
// Runs the command loop until Shutdown or a failure; the status with which
// the server ends: 0 after Shutdown, 8 when the channel broke, 9 for an
// opcode outside 0 to 288 (after rolling back what the connection left open).
int SV_command_loop(srvr_info* handle);

// The request frame's helpers.
void clear_connection_error(srvr_info* handle);
void stream_clear_error(_SV_StreamRecord* stream);
int get_stream_handle(LONG streamId, srvr_info* handle, _SV_StreamRecord** stream);
// Reads the stream id of a request and finds the connection's stream
// (clearing its errors when clear): 0, or the status already answered (-10
// for a failed read; -107 for an unknown id, the rest of the request dropped).
int svStreamOf(srvr_info* handle, _SV_StreamRecord** stream, bool clear);
int get_connection_error_string(srvr_info* handle, LONG code, char* text);
int application_ids_set(srvr_info* handle, LONG* ids, LONG count);
