// Raster queries of the streams: after its query has positioned a stream
// on a row, the client asks for the tiles of the row's raster with
// StreamQueryRasterTile (the raster id, a raster constraint, the offsets of
// its level-0 block numbers and its largest encoded tile) and then takes
// the batches with StreamNextRasterBuffer until one carries the last-buffer
// mark. Tiles travel as stored, never decoded here.
//
// Threads: the command thread (the request, each batch request, the
// cancel) and one loader per query, which fetches the next batch while the
// command thread sends the previous one. The two share the stream's tile
// buffer, its flags and its status block under the buffer's m_mutex; at
// most one flushed batch waits to be sent.
//
// The loaders use the connection's database session while the command
// thread serves other requests, so the session passes through a gate: the
// command loop holds it for every request but the two raster query
// requests, a loader holds it for each fetch, and a cancelled loader gives
// up waiting for it.
#pragma once

#include <atomic>

#include "svr_rasbnd_util_opbase.h"
#include "zeldb.h"

struct _SV_StreamRecord;
struct srvr_info;
struct _DB_StreamRecord;

// One database session, one user at a time (see above).
struct SvDbGate {
    ZelMutex mutex;
    ZelCondition cond;
    bool busy = false;
};

// The command loop's side: nothing while the connection has no gate (no
// raster query has started on it).
void SV_db_gate_enter(srvr_info* handle);
void SV_db_gate_leave(srvr_info* handle);
// The gate's release, after every stream of the connection is gone.
void SV_db_gate_free(srvr_info* handle);

class RasterQuery : public RasterOperation {
  public:
    RasterQuery(_SV_StreamRecord* stream, bool threaded);
    ~RasterQuery() override;

    // Reads the request and starts the query; failures thrown.
    void run() override;
    // Answers one batch request; a channel failure is thrown (-10).
    void nextBuffer() { (this->*m_nextBuffer)(); }
    bool started() const { return m_started; }

    void loadBuffer();
    void nextBufferRegular();
    void loadBufferThreaded();
    void nextBufferThreaded();
    void cancelThread();
    static void* ThreadMainLoadBuffer(void* query);

  private:
    using NextOp = void (RasterQuery::*)();

    // Waits for the session (false: the loader was cancelled meanwhile).
    bool enterGate();
    void leaveGate();
    // The tile buffer's batch ends here with the code (0 at the end of the
    // tiles) and the last-buffer mark.
    void keepDatabaseError(int code);

    ZelRasterBuffer* m_buffer = nullptr;
    DB_RASTER_TILE m_pending{};
    bool m_hasPending = false;
    _DB_StreamRecord* m_dbStream;
    ZelThread m_loader;
    bool m_loaderRunning = false;
    NextOp m_nextBuffer;
    SvDbGate* m_gate = nullptr;

    LONG m_queryRasterId = 0;
    // A query has started (a batch request before one is refused).
    bool m_started = false;
    // Under the buffer's mutex: the loader has ended; cancelled.
    bool m_loaderEnded = false;
    std::atomic<bool> m_cancelled{false};
    // The database's error text for the stream, kept by the loader until
    // the command thread sends the batch that reports it.
    ZE_ERRORW m_dbError{};
    bool m_dbErrorKept = false;
};

// The plain-function entries of the stream code.
int ServerRasterQuery_run(_SV_StreamRecord* stream);
int ServerRasterQuery_nextBuffer(_SV_StreamRecord* stream);
// The stream's query stopped and destroyed (nothing without one).
void ServerRasterQuery_free(_SV_StreamRecord* stream);

// The handlers of StreamQueryRasterTile (149) and StreamNextRasterBuffer
// (147).
int SV_stream_query_raster_tile(srvr_info* handle);
int SV_stream_next_raster_buffer(srvr_info* handle);
