// Server-side plug-ins of a stream (see svr_ssa.h).
#include "svr_ssa.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "shapegeom.h"
#include "svr_buf.h"
#include "svr_insert.h"
#include "svr_sql.h"
#include "svr_ssa_client.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zeldb.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelstrmbuf.h"
#include "zelwire.h"
#include "zelwstr.h"

const char SSA_FUNC_NAMES[SSA_FUNC_COUNT][SSA_FUNC_NAME_BYTES] = {
    "SSA_init",  "SSA_describe",         "SSA_exec",          "SSA_fetch",
    "SSA_close", "SSA_free_description", "SSA_get_last_error"};

extern "C" void ZES_set_ssa_stream_error() {}

namespace {

enum : LONG {
    kFinished = -4,
    kNetFailure = -10,
    kNoMemory = -12,
    kInvalidParam = -66,
    kInvalidValue = -41,   // "Invalid column value"
    kOutOfSequence = -113, // "Function called out of sequence"
    kLayerNoMemory = -999,
    kCoordrefFollows = 0x10000000,
    kAnnoFlag = 0x200000,
    kCadFlag = 0x400000,
    kZFlag = 0x10000,
    kMeasureFlag = 0x80000,
    kCommandCount = 289,
    // An XML value as rows carry it: the prefix (the document's length as a
    // varLONG, byte 5 marking an uncompressed document), then the document.
    kXmlPrefixBytes = 8,
    kXmlPlain = 0x02,
    kXmlMaxBytes = 64 * 1024 * 1024, // the largest document a plug-in's row may hand back
    kRasterMaxBands = 4096,          // the most bands a plug-in's raster value may hold
};

// ---- Texts ----------------------------------------------------------------------------

// UTF-16 to UTF-8 into out (capacity bytes with the terminator): false when
// it does not fit or the text is not well formed.
bool toUtf8(const WCHAR* in, char* out, size_t capacity) {
    size_t n = 0;
    auto put = [&](unsigned char c) {
        if (n + 1 >= capacity)
            return false;
        out[n++] = static_cast<char>(c);
        return true;
    };
    for (; in != nullptr && *in != 0; ++in) {
        uint32_t c = *in;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const uint32_t low = in[1];
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++in;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        bool ok = true;
        if (c < 0x80) {
            ok = put(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            ok = put(0xC0 | (c >> 6)) && put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            ok = put(0xE0 | (c >> 12)) && put(0x80 | ((c >> 6) & 0x3F)) && put(0x80 | (c & 0x3F));
        } else {
            ok = put(0xF0 | (c >> 18)) && put(0x80 | ((c >> 12) & 0x3F)) &&
                 put(0x80 | ((c >> 6) & 0x3F)) && put(0x80 | (c & 0x3F));
        }
        if (!ok)
            return false;
    }
    if (capacity == 0)
        return false;
    out[n] = 0;
    return true;
}

// A narrow text into a UTF-16 message field (bytes above 0x7f as they are).
void toMessage(WCHAR* out, size_t capacity, const char* text) {
    size_t n = 0;
    for (; text != nullptr && text[n] != 0 && n + 1 < capacity; ++n)
        out[n] = static_cast<unsigned char>(text[n]);
    out[n] = 0;
}

void setCode(_SV_StreamRecord* stream, LONG code) {
    stream->streamError.zel_error = code;
    stream->streamErrorFlag = 1;
}

void logLine(srvr_info* h, const char* format, const char* a, const char* b) {
    if (h != nullptr && h->errorLogOpen != 0)
        ZES_print_zelerr(&h->errorLog, 0, format, a, b);
}

void logCode(srvr_info* h, const char* format, int code) {
    if (h != nullptr && h->errorLogOpen != 0)
        ZES_print_zelerr(&h->errorLog, 0, format, code);
}

// A plug-in's failure: -188 with the plug-in's code as the database code
// and its text as the first message (or as the second, under a first one
// naming the call when what is given).
int pluginFailure(_SV_StreamRecord* stream, int code, const char* what) {
    SvSsa* p = stream->ssa;
    char text[SSA_LAST_ERROR_BYTES] = {0};
    auto last = reinterpret_cast<SSA_GET_LAST_ERROR_FUNC>(p->functions[SSA_FN_GET_LAST_ERROR]);
    if (last != nullptr)
        last(text);
    text[sizeof text - 1] = 0;
    std::memset(&stream->streamError, 0, sizeof stream->streamError);
    setCode(stream, SV_SSA_EXEC_FAILED);
    stream->streamError.ext_error = code;
    if (what != nullptr) {
        char first[2 * SV_SSA_NAME_BYTES];
        std::snprintf(first, sizeof first, "Error while calling %s() function in %s.", what,
                      p->name);
        toMessage(stream->streamError.err_msg1, ZE_ERR_MSG1_LEN, first);
        toMessage(stream->streamError.err_msg2, ZE_ERR_MSG2_LEN, text);
    } else {
        toMessage(stream->streamError.err_msg1, ZE_ERR_MSG1_LEN, text);
    }
    return SV_SSA_EXEC_FAILED;
}

SvSsa* slotsOf(_SV_StreamRecord* stream) {
    if (stream->ssa == nullptr)
        stream->ssa = static_cast<SvSsa*>(std::calloc(1, sizeof(SvSsa)));
    return stream->ssa;
}

// The row the plug-in reads and fills: the edit row of an inserting
// plug-in, else the query's row.
STREAM_ROW* rowOf(_SV_StreamRecord* stream) {
    const SvSsa* p = stream->ssa;
    if (p != nullptr && p->mode == SV_SSA_MODE_INSERT)
        return stream->edit != nullptr ? &stream->edit->row : nullptr;
    return stream->query != nullptr ? &stream->query->row : nullptr;
}

// ---- The command thread -----------------------------------------------------------

void* commandThread(void* arg) {
    SvSsa* p = static_cast<SvSsa*>(arg);
    srvr_info* h = &p->thread;
    int rc = DB_initialize_new_thread();
    if (rc != 0) {
        logCode(p->owner, "Failed to initialize new SSA thread (%d).\n", rc);
    } else {
        for (;;) {
            LONG code = 0;
            if (SV_get_command(h, &code) != 0)
                break;
            if (code < 0 || code >= kCommandCount) {
                logCode(p->owner,
                        "Unrecognized command code %d!  Probable client-server mismatch.\n",
                        static_cast<int>(code));
                break;
            }
            if (p->owner->processInfo != nullptr && p->owner->sharedState != nullptr) {
                p->owner->processInfo->opcount++;
                SM_pinfo_update(p->owner->sharedState, p->owner->processInfo);
            }
            if (code == ZEL_CMD_Shutdown)
                break;
            h->opcode = code;
            com_func[code](h);
            if (SV_flush_answers(h->channel) != 0)
                break;
            std::fflush(stderr);
            std::fflush(stdout);
        }
    }
    // The streams the plug-in made on its connection, and its buffers.
    destroy_server_streams(h);
    return nullptr;
}

// The command thread's server handle: the owner's, with its own channel,
// streams and buffer pool.
void fillThreadHandle(SvSsa* p) {
    srvr_info* h = &p->thread;
    std::memcpy(h, p->owner, sizeof *h);
    h->next = nullptr;
    h->channel = p->serverChannel;
    h->socket = -1;
    h->connectionType = 5;
    h->streams = nullptr;
    h->streamCount = 0;
    h->streamSequence = 1;
    h->bufferPool = nullptr;
    h->applicationIds = nullptr;
    h->applicationIdCount = 0;
    h->userTransactionOpen = 0;
    std::memset(&h->connectionError, 0, sizeof h->connectionError);
    std::memcpy(h->streamSpec, p->owner->streamSpec, sizeof h->streamSpec);
    std::memcpy(h->configuredSpec, p->owner->configuredSpec, sizeof h->configuredSpec);
}

// Ends the plug-in's connection and its command thread.
void endConnection(SvSsa* p) {
    if (p->connection != nullptr) {
        ZES_CHANNEL* ch = nullptr;
        if (p->threadRunning && ZES_connection_get_chanlsys(p->connection, &ch) == 0 &&
            ch != nullptr) {
            // Shutdown ends the command thread, not the server.
            CH_write_command(ch, ZEL_CMD_Shutdown);
            CH_flush(ch);
        }
        S_RemoveConnection(p->connection);
        // The client end goes: a command thread still reading fails.
        S_FreeHandle(p->connection);
        p->connection = nullptr;
    }
    if (p->threadRunning) {
        pthread_join(p->threadId, nullptr);
        p->threadRunning = 0;
    }
    if (p->serverChannel != nullptr) {
        CH_destroy(p->serverChannel);
        p->serverChannel = nullptr;
    }
}

// The plug-in's connection, the server end of its channel and the command
// thread.
int makeConnection(_SV_StreamRecord* stream, srvr_info* handle) {
    SvSsa* p = stream->ssa;
    ZE_ERROR error;
    const ZE_RELEASEW& r = handle->serverRelease;
    int rc = ZES_ssa_connection_create(&p->connection, &error, r.major, r.minor, r.bug, r.release,
                                       handle->streamSpec[7]);
    if (rc != 0) {
        setCode(stream, rc);
        toMessage(stream->streamError.err_msg1, ZE_ERR_MSG1_LEN, error.err_msg1);
        return rc;
    }
    ZES_CHANNEL* client = nullptr;
    rc = ZES_connection_get_chanlsys(p->connection, &client);
    if (rc != 0 || client == nullptr) {
        endConnection(p);
        setCode(stream, rc != 0 ? rc : kNoMemory);
        return rc != 0 ? rc : static_cast<int>(kNoMemory);
    }
    p->serverChannel = CH_create(CH_KIND_MEMORY, 0, nullptr, &handle->errorLog);
    if (p->serverChannel == nullptr) {
        endConnection(p);
        setCode(stream, kNoMemory);
        return kNoMemory;
    }
    CH_set_release(p->serverChannel, CH_get_release(client));
    CH_set_client_or_server(p->serverChannel, 0);
    rc = CH_set_converter(p->serverChannel, nullptr);
    if (rc == 0)
        rc = CH_CMEM_readjust_chanlsys(p->serverChannel, client);
    if (rc != 0) {
        endConnection(p);
        setCode(stream, kNoMemory);
        return kNoMemory;
    }
    p->owner = handle;
    fillThreadHandle(p);
    if (pthread_create(&p->threadId, nullptr, commandThread, p) != 0) {
        endConnection(p);
        setCode(stream, -1);
        return -1;
    }
    p->threadRunning = 1;
    return 0;
}

// "SSA_close" for a plug-in that was initialised.
void closePlugin(SvSsa* p) {
    auto close = reinterpret_cast<SSA_CLOSE_FUNC>(p->functions[SSA_FN_CLOSE]);
    if (p->initialised && close != nullptr)
        close(p->plugin, p->connection);
    p->initialised = 0;
    p->plugin = nullptr;
}

// The stream settings block of "SSA_init".
void fillSettings(_SV_StreamRecord* stream, srvr_info* handle, SSA_STREAM_SETTINGS* s) {
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->stream_spec, handle->streamSpec, sizeof s->stream_spec);
    s->autolog = stream->autoLog;
    s->autolog_only = stream->autoLogOnly;
    int32_t mask = 0;
    if (stream->dbStream != nullptr && DB_stream_get_rowlocking(stream->dbStream, &mask) == 0)
        s->rowlock_mask = mask;
    s->write_mode = stream->writeMode;
    s->source_state = stream->stateId;
}

} // namespace

// ---- Names and loading ------------------------------------------------------------

std::string S_make_lib_name(const char* name) {
    std::string n = name != nullptr ? name : "";
    const size_t slash = n.find_last_of("/\\");
    if (slash != std::string::npos)
        n = n.substr(slash + 1);
    if (n.empty() || n == "." || n == "..")
        return std::string();
    if (n.compare(0, 3, "lib") != 0)
        n = "lib" + n;
    auto endsWith = [&](const char* ext, bool anyCase) {
        const size_t e = std::strlen(ext);
        if (n.size() < e)
            return false;
        const std::string tail = n.substr(n.size() - e);
        return anyCase ? strcasecmp(tail.c_str(), ext) == 0 : tail == ext;
    };
    if (endsWith(".dll", true))
        n.resize(n.size() - 4);
    else if (endsWith(".so", false) || endsWith(".sl", false))
        n.resize(n.size() - 3);
    return n + ".so";
}

// The engine's public calls a plug-in makes resolve in the process's global
// scope. The server program has this library there from its start; a
// direct connect loads it into the client's process as a local library, so
// it is made global once before the first plug-in is loaded. When another
// copy of the engine client (the client's libzel) comes first there, the
// plug-in's calls reach that copy: the error log says so.
namespace {
void makeEntriesGlobal(srvr_info* h) {
    static std::once_flag once;
    std::call_once(once, [h] {
        Dl_info self;
        if (dladdr(reinterpret_cast<void*>(&makeEntriesGlobal), &self) == 0 ||
            self.dli_fname == nullptr)
            return;
        void* again = dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
        if (again != nullptr)
            dlclose(again); // the library stays loaded and global
        Dl_info first;
        void* entry = dlsym(RTLD_DEFAULT, "ZE_stream_create");
        if (entry != nullptr && dladdr(entry, &first) != 0 && first.dli_fbase != self.dli_fbase)
            logLine(h, "Server-side plug-ins call the engine client in %s, not in %s.\n",
                    first.dli_fname != nullptr ? first.dli_fname : "?", self.dli_fname);
    });
}
} // namespace

int ZES_load_ssa(_SV_StreamRecord* stream, const WCHAR* name) {
    SvSsa* p = slotsOf(stream);
    if (p == nullptr)
        return kNoMemory;
    srvr_info* h = stream->owner;
    char narrow[SV_SSA_NAME_BYTES];
    char home[4 * SV_HOME_PATH_LEN];
    auto refuse = [&](const char* text) {
        p->active = 0;
        setCode(stream, SV_SSA_LOAD_FAILED);
        toMessage(stream->streamError.err_msg1, ZE_ERR_MSG1_LEN, text);
        return static_cast<int>(SV_SSA_LOAD_FAILED);
    };
    if (!toUtf8(name, narrow, sizeof narrow))
        return refuse("The plug-in name is too long or not a well-formed text.");
    // Only a bare library name is looked for, and only below the engine home.
    if (std::strpbrk(narrow, "/\\") != nullptr)
        return refuse("A plug-in name may not hold a directory.");
    const std::string file = S_make_lib_name(narrow);
    if (file.empty())
        return refuse("The plug-in name is empty.");
    if (h == nullptr || !toUtf8(h->homePath, home, sizeof home) || home[0] == 0)
        return refuse("The server has no engine home to load plug-ins from.");
    makeEntriesGlobal(h);
    void* lib = nullptr;
    std::string why;
    for (const char* dir : {"/lib/", "/ssa/"}) {
        const std::string path = std::string(home) + dir + file;
        dlerror();
        // Every symbol is bound now: a plug-in whose calls cannot be
        // resolved in this process is refused here, not ended by the
        // loader at its first call.
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib != nullptr)
            break;
        const char* e = dlerror();
        // The text of a library that is there but cannot be loaded wins
        // over that of one that is not there.
        if (e != nullptr && (why.empty() || access(path.c_str(), F_OK) == 0))
            why = e;
    }
    if (lib == nullptr)
        return refuse(why.empty() ? "The plug-in library was not found." : why.c_str());
    p->library = lib;
    p->active = 1;
    std::snprintf(p->name, sizeof p->name, "%s", narrow);
    if (p->coordref == nullptr) {
        SG_COORDREF ref = nullptr;
        if (SgCoordRefCreate(&ref) != 0) {
            ZES_unload_ssa(stream);
            setCode(stream, kNoMemory);
            return kNoMemory;
        }
        p->coordref = reinterpret_cast<SgCoordRefRec*>(ref);
    }
    return 0;
}

int ZES_get_ssa_func_ptr(void* library, const char* name, void** function) {
    *function = library != nullptr ? dlsym(library, name) : nullptr;
    return *function != nullptr ? 0 : -1;
}

int locate_ssa_functions(_SV_StreamRecord* stream, int count,
                         const char names[][SSA_FUNC_NAME_BYTES]) {
    SvSsa* p = stream->ssa;
    if (p == nullptr || p->library == nullptr)
        return SV_SSA_LOAD_FAILED;
    for (int i = 0; i < count && i < SSA_FUNC_COUNT; ++i) {
        if (ZES_get_ssa_func_ptr(p->library, names[i], &p->functions[i]) != 0) {
            logLine(stream->owner, "Error loading %s function in %s\n", names[i], p->name);
            setCode(stream, SV_SSA_LOAD_FAILED);
            char text[2 * SV_SSA_NAME_BYTES];
            std::snprintf(text, sizeof text, "Error loading %s function in %s", names[i], p->name);
            toMessage(stream->streamError.err_msg1, ZE_ERR_MSG1_LEN, text);
            return SV_SSA_LOAD_FAILED;
        }
    }
    return 0;
}

int ZES_unload_ssa(_SV_StreamRecord* stream) {
    SvSsa* p = stream != nullptr ? stream->ssa : nullptr;
    if (p == nullptr || p->library == nullptr)
        return 0;
    p->active = 0;
    closePlugin(p);
    if (p->coordref != nullptr) {
        SgCoordRefFree(reinterpret_cast<SG_COORDREF>(p->coordref));
        p->coordref = nullptr;
    }
    endConnection(p);
    std::memset(p->functions, 0, sizeof p->functions);
    p->name[0] = 0;
    p->mode = 0;
    p->filter = 0;
    std::free(p->int64FromDouble);
    p->int64FromDouble = nullptr;
    int rc = 0;
    if (dlclose(p->library) != 0) {
        const char* e = dlerror();
        toMessage(stream->streamError.err_msg2, ZE_ERR_MSG2_LEN, e != nullptr ? e : "");
        rc = -1;
    }
    p->library = nullptr;
    return rc;
}

void ssa_stream_release(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->ssa == nullptr)
        return;
    ZES_unload_ssa(stream);
    std::free(stream->ssa->int64FromDouble);
    std::free(stream->ssa);
    stream->ssa = nullptr;
}

bool ssa_produces_rows(const _SV_StreamRecord* stream) {
    return stream != nullptr && stream->ssa != nullptr && stream->ssa->active != 0 &&
           stream->ssa->mode == SV_SSA_MODE_FETCH && stream->ssa->filter == 0;
}

bool ssa_filters_rows(const _SV_StreamRecord* stream) {
    return stream != nullptr && stream->ssa != nullptr && stream->ssa->active != 0 &&
           stream->ssa->filter != 0;
}

void ssa_restart(_SV_StreamRecord* stream) {
    if (stream != nullptr && stream->ssa != nullptr) {
        stream->ssa->yielding = 0;
        stream->ssa->inputEnded = 0;
    }
}

// ---- Initialisation ---------------------------------------------------------------

int init_SSA(srvr_info* handle, _SV_StreamRecord* stream, const ZE_INPUT_DESC* descriptions,
             void** values, const WCHAR* name, SHORT count, SgCoordRefRec* coordref,
             SHORT* out_count, ZE_COLUMN_DEFW** out_defs) {
    if (out_count != nullptr)
        *out_count = 0;
    if (out_defs != nullptr)
        *out_defs = nullptr;
    if (handle == nullptr || stream == nullptr || name == nullptr)
        return kInvalidParam;
    ZES_CHANNEL* ch = handle->channel;
    // 1. The shape inputs: their references, then the shapes rebuilt.
    for (SHORT i = 0; i < count; ++i) {
        if (descriptions[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        ZE_SHAPE shape = static_cast<ZE_SHAPE>(values[i]);
        int rc = CH_read_coordref(ch, shape->coordref);
        if (rc != 0 && rc != kNetFailure && !CH_is_broken(ch)) {
            clntret(ch, rc);
            return rc;
        }
        if (rc != 0)
            return kNetFailure;
        rc = ZES_rebuild_transmitted_coordsys(shape->coordref);
        if (rc == 0)
            rc = ZES_feature_uncompress(0, shape, nullptr);
        if (rc == kLayerNoMemory)
            rc = kNoMemory;
        clntret(ch, rc);
        if (rc != 0)
            return rc;
    }
    SvSsa* p = slotsOf(stream);
    if (p == nullptr)
        return kNoMemory;
    // 2. The library: kept when it is the one named, else (re)loaded.
    char narrow[SV_SSA_NAME_BYTES];
    const bool same = p->library != nullptr && toUtf8(name, narrow, sizeof narrow) &&
                      std::strcmp(narrow, p->name) == 0;
    if (same) {
        p->active = 1;
        closePlugin(p);
    } else {
        ZES_unload_ssa(stream);
        int rc = ZES_load_ssa(stream, name);
        if (rc == 0)
            rc = locate_ssa_functions(stream, SSA_FUNC_COUNT, SSA_FUNC_NAMES);
        if (rc != 0) {
            const ZE_ERRORW kept = stream->streamError;
            ZES_unload_ssa(stream);
            stream->streamError = kept;
            return rc;
        }
    }
    // 3. The plug-in's connection and its command thread.
    if (p->connection == nullptr || p->serverChannel == nullptr) {
        endConnection(p);
        int rc = makeConnection(stream, handle);
        if (rc != 0) {
            const ZE_ERRORW kept = stream->streamError;
            ZES_unload_ssa(stream);
            stream->streamError = kept;
            return rc;
        }
    }
    // 4. "SSA_init" with the stream's settings and columns.
    SSA_STREAM_SETTINGS settings;
    fillSettings(stream, handle, &settings);
    STREAM_ROW* row = stream->query != nullptr ? &stream->query->row : nullptr;
    const SHORT columns = row != nullptr ? row->num_columns : 0;
    auto init = reinterpret_cast<SSA_INIT_FUNC>(p->functions[SSA_FN_INIT]);
    int rc = init(&p->plugin, p->connection, count, descriptions, values, columns,
                  row != nullptr ? row->column_defs : nullptr, &settings, coordref);
    if (rc != 0) {
        pluginFailure(stream, rc, "SSA_init");
        const ZE_ERRORW kept = stream->streamError;
        ZES_unload_ssa(stream);
        stream->streamError = kept;
        return SV_SSA_EXEC_FAILED;
    }
    p->initialised = 1;
    // 5. The columns of a plug-in that produces or takes rows.
    if (columns == 0) {
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        auto describe = reinterpret_cast<SSA_DESCRIBE_FUNC>(p->functions[SSA_FN_DESCRIBE]);
        rc = describe(p->plugin, p->connection, &n, &defs);
        if (rc == 0 && (n < 0 || (n > 0 && defs == nullptr)))
            rc = kInvalidParam;
        if (rc != 0) {
            pluginFailure(stream, rc, "SSA_describe");
            const ZE_ERRORW kept = stream->streamError;
            ZES_unload_ssa(stream);
            stream->streamError = kept;
            return SV_SSA_EXEC_FAILED;
        }
        ZE_COLUMN_DEFW* copy = nullptr;
        if (n > 0) {
            copy = static_cast<ZE_COLUMN_DEFW*>(std::calloc(static_cast<size_t>(n), sizeof *copy));
            if (copy != nullptr)
                std::memcpy(copy, defs, static_cast<size_t>(n) * sizeof *copy);
        }
        auto release =
            reinterpret_cast<SSA_FREE_DESCRIPTION_FUNC>(p->functions[SSA_FN_FREE_DESCRIPTION]);
        release(n, defs);
        if (n > 0 && copy == nullptr) {
            setCode(stream, kNoMemory);
            return kNoMemory;
        }
        if (out_count != nullptr && out_defs != nullptr) {
            *out_count = n;
            *out_defs = copy;
        } else {
            std::free(copy);
        }
    }
    return 0;
}

// ---- Rows ---------------------------------------------------------------------------

int SSA_stream_execute(_SV_StreamRecord* stream, LONG flag) {
    SvSsa* p = stream != nullptr ? stream->ssa : nullptr;
    if (p == nullptr || p->active == 0 || p->initialised == 0)
        return kInvalidParam;
    STREAM_ROW* row = rowOf(stream);
    void** values = row != nullptr ? row->values : nullptr;
    SHORT* indicators = row != nullptr ? row->indicators : nullptr;
    // The shapes of a query's row, or of an inserted row, in points (a
    // queried layer raised to high precision gives the shapes stored before
    // the raise on its new grid).
    if (row != nullptr && flag == 0 &&
        (stream->query != nullptr || p->mode == SV_SSA_MODE_INSERT)) {
        const _ZE_LayerRecord* layer =
            stream->query != nullptr ? S_query_shape_layer(stream) : nullptr;
        for (SHORT i = 0; i < row->num_columns; ++i) {
            if (row->column_defs[i].zel_type != ZE_SHAPE_TYPE || row->indicators[i] != 2)
                continue;
            ZE_SHAPE shape = static_cast<ZE_SHAPE>(row->values[i]);
            if (shape == nullptr || shape->comp == nullptr)
                continue;
            int rc = ZES_feature_uncompress(0, shape, layer);
            if (rc != 0)
                return rc == kLayerNoMemory ? static_cast<int>(kNoMemory) : rc;
            shape->active = 1;
        }
    }
    auto exec = reinterpret_cast<SSA_EXEC_FUNC>(p->functions[SSA_FN_EXEC]);
    int rc = exec(p->plugin, p->connection, values, indicators, flag);
    if (rc == 0 || rc == kFinished)
        return rc;
    return pluginFailure(stream, rc, nullptr);
}

namespace {

// The XML documents of the row a plug-in makes: before the plug-in fills
// the row, the documents the row still owns from the last one go; after
// it, each document is put into the form rows carry it (the 8-byte prefix
// with the document's length, marked uncompressed, then the document) in
// a buffer the row owns. A document the plug-in gave without its bytes is
// an invalid value (-41).
void ssaXmlRelease(STREAM_ROW* row) {
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_XML_TYPE)
            continue;
        auto* doc = static_cast<ZE_XMLDOC*>(row->value_storage[i]);
        if (doc == nullptr)
            continue;
        if (doc->capacity > 0)
            ZES_free(doc->data);
        doc->data = nullptr;
        doc->capacity = 0;
        doc->length = 0;
        row->values[i] = doc;
    }
}

int ssaXmlToWire(STREAM_ROW* row) {
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_XML_TYPE || row->indicators[i] != 2)
            continue;
        auto* doc = static_cast<ZE_XMLDOC*>(row->values[i]);
        if (doc == nullptr || doc != row->value_storage[i] || doc->length < 0 ||
            (doc->length > 0 && doc->data == nullptr) || doc->length > kXmlMaxBytes)
            return kInvalidValue;
        const LONG need = doc->length + kXmlPrefixBytes;
        auto* out = static_cast<unsigned char*>(ZES_malloc(static_cast<size_t>(need)));
        if (out == nullptr)
            return kNoMemory;
        std::memset(out, 0, kXmlPrefixBytes);
        ZES_encode_varLONG(doc->length, out);
        out[5] |= kXmlPlain;
        if (doc->length > 0)
            std::memcpy(out + kXmlPrefixBytes, doc->data, static_cast<size_t>(doc->length));
        doc->data = out;
        doc->capacity = need;
        doc->xml_id = 0;
    }
    return 0;
}

// The raster values and UUIDs of the row a plug-in makes. A raster value
// is the row's band list: bands the plug-in points at stay its own (the
// list's capacity 0) and are dropped from the row before the next fetch;
// bands in a buffer the row owns (capacity above 0) are kept for reuse. A
// UUID is the text of the engine's form, "{8-4-4-4-12}" in hexadecimal
// digits, in the row's value. Anything else is an invalid value (-41).
void ssaRasterRelease(STREAM_ROW* row) {
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_RASTER_TYPE)
            continue;
        auto* list = static_cast<ZES_ROW_BANDLIST*>(row->value_storage[i]);
        if (list == nullptr)
            continue;
        if (list->capacity <= 0)
            list->bands = nullptr;
        list->count = 0;
        row->values[i] = list;
    }
}

int ssaCheckRasterUuid(STREAM_ROW* row) {
    for (SHORT i = 0; i < row->num_columns; ++i) {
        const LONG type = row->column_defs[i].zel_type;
        if ((type != ZE_RASTER_TYPE && type != ZE_UUID_TYPE) || row->indicators[i] != 2)
            continue;
        if (row->values[i] == nullptr || row->values[i] != row->value_storage[i])
            return kInvalidValue;
        if (type == ZE_UUID_TYPE) {
            if (!ssa_uuid_text(static_cast<const WCHAR*>(row->values[i])))
                return kInvalidValue;
            continue;
        }
        const auto* list = static_cast<const ZES_ROW_BANDLIST*>(row->values[i]);
        if (list->count < 1 || list->count > kRasterMaxBands || list->bands == nullptr ||
            (list->capacity > 0 && list->count > list->capacity))
            return kInvalidValue;
        for (LONG k = 0; k < list->count; ++k) {
            const WCHAR* name = list->bands[k].name;
            bool ended = false;
            for (int n = 0; n < ZE_ROW_BAND_NAME_UNITS && !ended; ++n)
                ended = name[n] == 0;
            if (!ended)
                return kInvalidValue;
        }
    }
    return 0;
}

// The raster column of the first raster value of a checked row, or 0.
LONG ssaRasterColumnOf(const STREAM_ROW* row) {
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_RASTER_TYPE || row->indicators[i] != 2)
            continue;
        const auto* list = static_cast<const ZES_ROW_BANDLIST*>(row->values[i]);
        if (list != nullptr && list->count > 0 && list->bands[0].raster_column_id > 0)
            return list->bands[0].raster_column_id;
    }
    return 0;
}

} // namespace

bool ssa_uuid_text(const WCHAR* u) {
    for (int k = 0; k < ZE_UUID_TEXT_LEN; ++k) {
        const WCHAR c = u[k];
        if (k == 0) {
            if (c != u'{')
                return false;
        } else if (k == ZE_UUID_TEXT_LEN - 1) {
            if (c != u'}')
                return false;
        } else if (k == 9 || k == 14 || k == 19 || k == 24) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                     (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return u[ZE_UUID_TEXT_LEN] == 0;
}

int SSA_stream_fetch(_SV_StreamRecord* stream) {
    SvSsa* p = stream != nullptr ? stream->ssa : nullptr;
    if (p == nullptr || p->active == 0 || p->initialised == 0)
        return kInvalidParam;
    STREAM_ROW* row = rowOf(stream);
    if (row == nullptr)
        return kInvalidParam;
    // A row the plug-in makes (not one of a query it filters) starts
    // without the last one's documents.
    const bool makes = ssa_produces_rows(stream);
    if (makes) {
        ssaXmlRelease(row);
        ssaRasterRelease(row);
    }
    auto fetch = reinterpret_cast<SSA_FETCH_FUNC>(p->functions[SSA_FN_FETCH]);
    int rc = fetch(p->plugin, p->connection, row->values, row->indicators);
    if (rc == kFinished)
        return rc;
    if (rc != 0)
        return pluginFailure(stream, rc, nullptr);
    // The shapes travel compressed, with their references when they differ
    // from the one the client has.
    p->coordrefFlags = 0;
    // The shapes of a layer of high precision (those of a raised layer read
    // onto its new grid among them) are marked so.
    const _ZE_LayerRecord* layer = stream->query != nullptr ? S_query_shape_layer(stream) : nullptr;
    const LONG precision = layer != nullptr && (layer->eflags & ZE_EFLAG_HIGH_PRECISION) != 0
                               ? ZE_EFLAG_HIGH_PRECISION
                               : 0;
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_SHAPE_TYPE || row->indicators[i] != 2)
            continue;
        ZE_SHAPE shape = static_cast<ZE_SHAPE>(row->values[i]);
        if (shape == nullptr)
            continue;
        LONG eflags = precision;
        if (shape->z != nullptr)
            eflags |= kZFlag;
        if (shape->m != nullptr)
            eflags |= kMeasureFlag;
        if (shape->anno != nullptr)
            eflags |= kAnnoFlag;
        if (shape->cad != nullptr && shape->cad->length > 0)
            eflags |= kCadFlag;
        rc = ZES_comp_feature_alloc(shape, shape->numofpts, eflags, 0);
        if (rc == 0)
            rc = ZES_feature_compress(shape, eflags);
        if (rc != 0)
            return rc == kLayerNoMemory || rc == ZE_INTERNAL_NOMEM ? static_cast<int>(kNoMemory)
                                                                   : rc;
        p->coordrefFlags |= eflags & (kAnnoFlag | kCadFlag);
        SG_COORDREF mine = reinterpret_cast<SG_COORDREF>(p->coordref);
        if (shape->coordref != nullptr && mine != nullptr &&
            SgCoordRefIsEqual(shape->coordref, mine) != 1) {
            p->coordrefFlags |= kCoordrefFollows;
            if (SgCoordRefDuplicate(shape->coordref, mine) != 0)
                return kNoMemory;
        }
    }
    if (!makes)
        return 0;
    rc = ssaCheckRasterUuid(row);
    if (rc == 0 && p->rasterColumnId <= 0)
        p->rasterColumnId = ssaRasterColumnOf(row);
    return rc != 0 ? rc : ssaXmlToWire(row);
}

int ssa_raster_tile_column(_SV_StreamRecord* stream) {
    const SvSsa* p = stream != nullptr ? stream->ssa : nullptr;
    if (p == nullptr || !ssa_produces_rows(stream))
        return 0;
    if (p->rasterColumnId <= 0 || stream->dbStream == nullptr)
        return kOutOfSequence;
    return DB_stream_set_rastercolumn_id(stream->dbStream, p->rasterColumnId);
}

int ssa_next_row(_SV_StreamRecord* stream, int (*db_fetch)(_SV_StreamRecord*)) {
    SvSsa* p = stream->ssa;
    if (!ssa_filters_rows(stream))
        return SSA_stream_fetch(stream);
    for (;;) {
        if (p->yielding) {
            int rc = SSA_stream_fetch(stream);
            if (rc != kFinished)
                return rc;
            p->yielding = 0;
        }
        if (p->inputEnded)
            return kFinished;
        int rc = db_fetch(stream);
        if (rc == kFinished) {
            p->inputEnded = 1;
            rc = SSA_stream_execute(stream, 1);
            if (rc == kFinished)
                return kFinished;
            if (rc != 0)
                return rc;
            p->yielding = 1;
            continue;
        }
        if (rc != 0)
            return rc;
        rc = SSA_stream_execute(stream, 0);
        if (rc == kFinished)
            continue;
        if (rc != 0)
            return rc;
        p->yielding = 1;
    }
}

int ssa_put_coordrefs(_SV_StreamRecord* stream, STREAM_ROW* row, int respect_minimums, void* b) {
    SvSsa* p = stream->ssa;
    if (p == nullptr || p->coordref == nullptr)
        return 0;
    SG_COORDREF ref = reinterpret_cast<SG_COORDREF>(p->coordref);
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        if ((p->coordrefFlags & kCoordrefFollows) != 0) {
            int prepared = ZES_prepare_coordsys_for_transmission(ref);
            if (prepared != 0)
                logCode(stream->owner, "Error preparing coordsys for transmission (%d)\n",
                        prepared);
        }
        int rc = SB_put_coordref(row, p->coordrefFlags, ref, respect_minimums,
                                 static_cast<SB_BUFFER>(b));
        if (rc != 0)
            return rc;
    }
    return 0;
}

int ssa_write_coordrefs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, STREAM_ROW* row) {
    SvSsa* p = stream->ssa;
    if (p == nullptr || p->coordref == nullptr)
        return 0;
    SG_COORDREF ref = reinterpret_cast<SG_COORDREF>(p->coordref);
    for (SHORT i = 0; i < row->num_columns; ++i) {
        if (row->column_defs[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        if (CH_write_long(channel, p->coordrefFlags) != 0)
            return kNetFailure;
        if ((p->coordrefFlags & kCoordrefFollows) != 0 && CH_write_coordref(channel, ref) != 0)
            return kNetFailure;
    }
    return 0;
}
