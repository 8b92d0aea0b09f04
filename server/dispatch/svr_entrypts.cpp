// The request frame, the connection-level handlers and the command loop.
#include <poll.h>
#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "svr_archive.h"
#include "svr_attr_stats.h"
#include "svr_buf.h"
#include "svr_dbtune.h"
#include "svr_funcs.h"
#include "svr_info.h"
#include "svr_insert.h"
#include "svr_instance_admin.h"
#include "svr_layer.h"
#include "svr_locator.h"
#include "svr_log.h"
#include "svr_metadata.h"
#include "svr_objlock.h"
#include "svr_query.h"
#include "svr_rasbnd_util_query.h"
#include "svr_raster.h"
#include "svr_registry.h"
#include "svr_registry_dependents.h"
#include "svr_registry_difference.h"
#include "svr_rowids.h"
#include "svr_rowlock.h"
#include "svr_sql.h"
#include "svr_sref.h"
#include "svr_ssa.h"
#include "svr_state.h"
#include "svr_state_maint.h"
#include "svr_state_select.h"
#include "svr_staterow.h"
#include "svr_stream_stats.h"
#include "svr_svrconfig.h"
#include "svr_table_index.h"
#include "svr_version.h"
#include "svr_vlbtable.h"
#include "svr_xml.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelsock.h"

// ---- Request frame -------------------------------------------------------------

int clntret(ZES_CHANNEL* channel, LONG status) {
    // The result tells whether the write worked, not what the status was. A handler that ends in
    // "return clntret(ch, rc)" therefore returns 0 once its refusal has been delivered and -1 when
    // it could not be written; rc itself travels on the wire.
    if (CH_write_long(channel, status) == 0)
        return 0;
    // errno is tested before any other call can overwrite it. The four codes listed are the
    // ordinary ways a peer disappears, so they are passed over without a message; any other write
    // error is printed. The result is -1 in both cases.
    if (errno != ECONNRESET && errno != ECONNABORTED && errno != ENETRESET && errno != EPIPE)
        std::fprintf(stderr, "Error writing return code to client\n");
    // A client that is gone leaves the channel broken: the loop ends the
    // server at once.
    return -1;
}

// Reads a name into a buffer of the given number of WCHAR units and keeps two failures apart.
// ZE_NET_FAILURE means the read itself failed and nothing more can be read. ZE_INVALID_PARAM_VALUE
// means the name did not fit: callers then read the rest of the request before they refuse it, so
// that the next opcode is taken from the right place.
int SV_read_name(ZES_CHANNEL* channel, WCHAR* name, size_t units) {
    const int rc = CH_read_string(channel, name, units);
    if (rc == ZE_STRING_TOO_SMALL) {
        // No partial name is left behind: a caller that used the buffer in spite of the status
        // would find an empty name, not the wrong one.
        name[0] = 0;
        return ZE_INVALID_PARAM_VALUE;
    }
    return rc == 0 ? 0 : static_cast<int>(ZE_NET_FAILURE);
}

// Called by the command loop after each request but shutdown. Answers are held back while more
// input is already in memory, so a client that sends three requests in one piece can get the three
// answers in one flush, made after the last of them.
int SV_flush_answers(ZES_CHANNEL* channel) {
    // Holding back cannot make the client wait: the buffered input lets the loop go on without a
    // new read from the socket, and the flush comes once that input is used up. Since the flush is
    // skipped here, a channel that broke earlier has to be asked for explicitly.
    if (SO_input_buffered(CH_get_socket(channel)) != 0)
        return CH_is_broken(channel) ? -1 : 0;
    return CH_flush(channel);
}

// Tells without blocking whether input for another request is there. A 0 also covers the cases
// where this cannot be told, so a caller may take 1 as a fact but 0 only as "none seen".
int SV_request_waiting(srvr_info* handle) {
    SO_SOCKET* so = CH_get_socket(handle->channel);
    // With a read function of its own the carrier, not the descriptor, delivers the input, so
    // polling the descriptor would say nothing about it.
    if (so == nullptr || so->carrier.read != nullptr)
        return 0;
    if (SO_input_buffered(so) != 0)
        return 1; // read in already
    // The timeout of 0 makes poll report the present state and return at once. A signal (EINTR)
    // repeats the call; any other error leaves n negative, which the last line answers as 0.
    pollfd p{so->fd, POLLIN, 0};
    int n = 0;
    while ((n = poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    // POLLIN is asked for by itself because poll also counts a descriptor that has just POLLHUP or
    // POLLERR set: n would be 1 there although no request has arrived.
    return n > 0 && (p.revents & POLLIN) != 0 ? 1 : 0;
}

// Folds any read failure into -1. The loop makes no difference between a client that closed the
// connection and a failed read: both end the server through a rollback.
int SV_get_command(srvr_info* handle, LONG* code) {
    return CH_read_command(handle->channel, code) == 0 ? 0 : -1;
}

// Both codes become 0 and both texts become empty strings by their first unit; what follows in the
// text buffers stays. Code 0 is what svWriteError takes for "no error", so it decides whether the
// texts are sent at all.
void clear_connection_error(srvr_info* handle) {
    handle->connectionError.zel_error = 0;
    handle->connectionError.ext_error = 0;
    handle->connectionError.err_msg1[0] = 0;
    handle->connectionError.err_msg2[0] = 0;
}

// Starts a new operation on a stream with a clean slate. The connection's record is cleared along
// with the stream's, so an error request made afterwards cannot answer with the failure of an
// earlier operation. A handler that still needs the old error must read it before this call.
void stream_clear_error(_SV_StreamRecord* stream) {
    // A stream without an owner has no connection record to clear; its own record is still reset
    // below.
    if (stream->owner != nullptr)
        clear_connection_error(stream->owner);
    stream->streamError.zel_error = 0;
    stream->streamError.ext_error = 0;
    stream->streamError.err_msg1[0] = 0;
    stream->streamError.err_msg2[0] = 0;
    stream->streamErrorFlag = 0;
}

// Walks the connection's list of streams and compares ids, so the cost grows with the number of
// open streams. Ids of other connections are not found, as the list hangs on this handle. The
// output is null when nothing matches, so test the result before using the stream.
int get_stream_handle(LONG streamId, srvr_info* handle, _SV_StreamRecord** stream) {
    for (_SV_StreamRecord* s = handle->streams; s != nullptr; s = s->next) {
        if (s->streamId == streamId) {
            *stream = s;
            return 0;
        }
    }
    *stream = nullptr;
    return SV_STREAM_NOT_FOUND;
}

// The caller's buffer must hold ZE_ERR_MSG1_LEN characters, the size passed on to the catalogue.
// The text is emptied first, so it is a valid string even when no catalogue is loaded and the
// function returns early.
int get_connection_error_string(srvr_info* handle, LONG code, char* text) {
    text[0] = '\0';
    if (handle->messages == nullptr)
        return ZE_NO_LOCALIZED_MESSAGES;
    return ZES_msgcat_message(handle->messages, static_cast<int>(code), text, ZE_ERR_MSG1_LEN);
}

// Takes ownership of the array, which must come from malloc: the next call releases it with free.
// The old list goes first, so the array already held must not be passed in again. A null array
// with count 0 clears the list.
int application_ids_set(srvr_info* handle, LONG* ids, LONG count) {
    std::free(handle->applicationIds);
    handle->applicationIds = ids;
    handle->applicationIdCount = count;
    return 0;
}

namespace {

// An error record as opcodes 0 and 2 answer it: the engine code, and when it
// is not 0 the database code and both texts.
int svWriteError(ZES_CHANNEL* ch, const ZE_ERRORW& err) {
    // The engine code is the first long of the record. When it is 0 the record ends there: the
    // client expects no database code and no texts, and anything written after it would be taken
    // for the start of the next answer.
    if (clntret(ch, err.zel_error) != 0)
        return ZE_NET_FAILURE;
    if (err.zel_error == 0)
        return 0;
    if (CH_write_long(ch, err.ext_error) != 0 || CH_write_string(ch, err.err_msg1) != 0 ||
        CH_write_string(ch, err.err_msg2) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

} // namespace

// ---- Handlers ------------------------------------------------------------------

// The entry of an opcode that names no operation: the "not supported"
// status.
int SV_not_supported(srvr_info* handle) {
    // The command loop stores the opcode in the handle before it calls a handler. This entry
    // serves many opcodes, and that field is how it learns which one it is refusing.
    LONG op = handle->opcode;
    // The command table tells whether the request carries a body. If it does, the body is dropped
    // unread by its contents, as the loop would otherwise take its first bytes for an opcode. A
    // command marked ZEL_FRAME_NONE has nothing to drop.
    if (op >= 0 && op < ZEL_COMMAND_COUNT && ZEL_Commands[op].request != ZEL_FRAME_NONE)
        S_drop_request(handle->channel);
    clntret(handle->channel, ZE_IOMGR_NOT_AVAILABLE);
    return ZE_IOMGR_NOT_AVAILABLE;
}

// Operations that no client asks for: they read nothing, do nothing and
// answer nothing, and the next opcode is read right after theirs.
int SV_stream_equivalence_rows(srvr_info*) {
    return 0;
}
int SV_stream_unequivalence_rows(srvr_info*) {
    return 0;
}
int SV_set_raster_constraint(srvr_info*) {
    return 0;
}
int SV_rasterband_get_stats(srvr_info*) {
    return 0;
}
int SV_rasterband_get_colormap(srvr_info*) {
    return 0;
}

// Reads the record without clearing it, so asking twice gives the same answer until another
// operation clears or replaces it.
int SV_get_connection_error(srvr_info* handle) {
    ZE_ERRORW err = handle->connectionError;
    return svWriteError(handle->channel, err);
}

int SV_get_connection_error_string(srvr_info* handle) {
    LONG code = 0;
    if (CH_read_long(handle->channel, &code) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    // Sized to match the length that get_connection_error_string hands to the catalogue; a smaller
    // buffer here would be overrun by a long message.
    char text[ZE_ERR_MSG1_LEN];
    int status = get_connection_error_string(handle, code, text);
    if (clntret(handle->channel, status) != 0)
        return ZE_NET_FAILURE;
    // The text follows status 0 and nothing follows a failure, so the client must read the status
    // before it knows whether a string is coming. This text is a narrow string, while the texts of
    // the error records are wide ones.
    if (status == 0 && CH_write_astring(handle->channel, text) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return status;
}

int SV_get_stream_error(srvr_info* handle) {
    LONG id = 0;
    // The first long of the answer has two sources: the lookup's failure when the id names no
    // stream, or the engine code the stream has recorded. The stream's error is left in place and
    // can be read again.
    if (CH_read_long(handle->channel, &id) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    _SV_StreamRecord* stream = nullptr;
    int status = get_stream_handle(id, handle, &stream);
    if (status != 0) {
        clntret(handle->channel, status);
        return status;
    }
    ZE_ERRORW err = stream->streamError;
    return svWriteError(handle->channel, err);
}

// Shutdown: no answer; the loop ends the server with status 0.
int SV_stop_engine(srvr_info*) {
    return 0;
}

// The reply is the bare release block with no status in front of it. A failure to write therefore
// shows in the return value and in the state of the channel, not in a code sent to the client.
int SV_get_release(srvr_info* handle) {
    return CH_write_release(handle->channel, &handle->serverRelease) == 0 ? 0 : ZE_NET_FAILURE;
}

// The answer is a single long holding the server's own clock in seconds.
// SV_connection_get_database_time asks the database instead, answers a status first and sends the
// seconds as 64 bits; the two replies are not interchangeable.
int SV_connection_get_server_time(srvr_info* handle) {
    return CH_write_long(handle->channel, static_cast<LONG>(std::time(nullptr))) == 0
               ? 0
               : ZE_NET_FAILURE;
}

int SV_application_ids_set(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG count = 0;
    if (CH_read_long(ch, &count) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    LONG* ids = nullptr;
    // With a count of 0 no array follows: ids stays null, and application_ids_set below then
    // clears the list kept from an earlier request.
    if (count > 0) {
        // The count comes from the client: no more than the channel may
        // carry in one piece is allocated.
        size_t bytes = static_cast<size_t>(count) * sizeof(LONG);
        if (bytes <= CH_get_wire_limit(ch))
            ids = static_cast<LONG*>(std::malloc(bytes));
        // The pointer is null for two reasons, a list larger than the wire limit or an allocation
        // that failed. Both are answered with ZE_OUT_OF_SVMEM after the ids have been taken off
        // the channel.
        if (ids == nullptr) {
            // The ids are read one by one so that the channel stays in step.
            LONG scratch = 0;
            for (LONG i = 0; i < count; ++i) {
                if (CH_read_long(ch, &scratch) != 0) {
                    clntret(ch, ZE_NET_FAILURE);
                    return ZE_NET_FAILURE;
                }
            }
            clntret(ch, ZE_OUT_OF_SVMEM);
            return ZE_OUT_OF_SVMEM;
        }
        // Until application_ids_set has taken the array over, it belongs to this function, so a
        // read that fails halfway has to free it here. The list kept in the handle is still the
        // old one at this point.
        if (CH_read_fid_array(ch, ids, count) != 0) {
            std::free(ids);
            clntret(ch, ZE_NET_FAILURE);
            return ZE_NET_FAILURE;
        }
    }
    // With status 0 the handle owns the array and it must not be freed here; any other status
    // would leave it with this function.
    int status = application_ids_set(handle, ids, count);
    if (status != 0)
        std::free(ids);
    clntret(ch, status);
    return status;
}

// The client's release: chooses the wire forms; no answer.
int SV_receive_client_release(srvr_info* handle) {
    LONG release = 0;
    // A failed read is not answered with a code, unlike in most handlers here: the client does not
    // read a reply to this request, and a status would be taken for the answer to its next one.
    if (CH_read_long(handle->channel, &release) != 0)
        return ZE_NET_FAILURE;
    // The release is kept twice: in the channel, which encodes and decodes by it, and in the
    // handle, where other code can ask for it. The two have to be changed together.
    CH_set_release(handle->channel, release);
    CH_set_client_or_server(handle->channel, 0);
    handle->clientRelease = release;
    return CH_set_converter(handle->channel, nullptr);
}

// ---- Client transactions ------------------------------------------------------------

int SV_start_trans(srvr_info* handle) {
    // The three transaction requests carry no body. Each does its work first and then writes the
    // resulting status, so a client that has read 0 knows the step is complete and not merely
    // accepted.
    int status = start_transaction(handle);
    clntret(handle->channel, status);
    return status;
}

int SV_commit_trans(srvr_info* handle) {
    int status = commit_transaction(handle);
    clntret(handle->channel, status);
    return status;
}

int SV_rollback(srvr_info* handle) {
    int status = rollback_transaction(handle);
    clntret(handle->channel, status);
    return status;
}

int SV_set_autocommit(srvr_info* handle) {
    LONG interval = 0;
    // The interval is read before anything is changed: a request that breaks off here leaves the
    // current setting as it was.
    if (CH_read_long(handle->channel, &interval) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    int status = set_autocommit(handle, interval);
    clntret(handle->channel, status);
    return status;
}

// The status, then the interval whatever the status.
int SV_get_autocommit(srvr_info* handle) {
    LONG interval = 0;
    int status = get_autocommit(handle, &interval);
    if (clntret(handle->channel, status) != 0 || CH_write_long(handle->channel, interval) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return status;
}

// The statistics of the tables the text names, as the database layer
// gathers them.
int SV_connection_update_table_stats(srvr_info* handle) {
    WCHAR* option = nullptr;
    if (CH_read_dynamic_string(handle->channel, &option) != 0) {
        // The pointer started as null, so freeing it is right whether the failed read had
        // allocated a buffer or not.
        std::free(option);
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    int status = DB_instance_update_table_stats(handle->dbConnection, option);
    // The text is released after the database call, which is handed the buffer itself, and before
    // the answer, so a failing write cannot leak it.
    std::free(option);
    clntret(handle->channel, status);
    return status;
}

// Spatial dimension metadata of a table is not kept by this server: once
// the request is read the answer is -210 ("The operation requested is
// unsupported").
int SV_update_sdodim_table(srvr_info* handle) {
    LONG stream_id = 0;
    WCHAR* text = nullptr;
    // The string is read only when the stream id was, since after a failed read the channel can
    // deliver nothing more of use. Both values are needed just to get past the request; neither is
    // looked at.
    int rc = CH_read_long(handle->channel, &stream_id) != 0
                 ? static_cast<int>(ZE_NET_FAILURE)
                 : CH_read_dynamic_string(handle->channel, &text);
    std::free(text);
    // Three outcomes are told apart: no memory for the text gives ZE_OUT_OF_SVMEM, any other read
    // failure gives ZE_NET_FAILURE, and a request read in full gives the refusal. The refusal thus
    // also tells the client that the channel is in step.
    if (rc == ZE_INTERNAL_NOMEM)
        rc = ZE_OUT_OF_SVMEM;
    else if (rc != 0)
        rc = ZE_NET_FAILURE;
    else
        rc = -210;
    clntret(handle->channel, rc);
    return rc;
}

// ---- Handlers of the database's properties and the connection's user ------------

namespace {

// A list of names answered as opcodes 167 and 203 answer it: the status, the
// count and the names, whatever the status; the list is freed.
int svWriteNameList(srvr_info* handle, int status, LONG count, WCHAR** names) {
    ZES_CHANNEL* ch = handle->channel;
    // Once a write fails, ok stays false and the remaining names are skipped. Freeing is done by a
    // loop of its own below, so the whole list is released however far the writing got.
    bool ok = CH_write_long(ch, status) == 0 && CH_write_long(ch, count) == 0;
    for (LONG i = 0; ok && i < count; ++i)
        ok = CH_write_string(ch, names[i]) == 0;
    // The array may be null, as when the query failed before it built one, and then count is not
    // trusted to index it. Names and array are released with free, so a list with another
    // allocator must not be passed in; answerNameList serves those.
    for (LONG i = 0; names != nullptr && i < count; ++i)
        std::free(names[i]);
    std::free(names);
    if (!ok) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return status;
}

} // namespace

int SV_connection_get_dbms_info(srvr_info* handle) {
    LONG properties = DB_dbms_get_properties();
    // The properties come from the database layer as a bit mask; bit 0x10 is added here because
    // case sensitivity depends on the open connection. A mask of 0x03 on a case-sensitive database
    // goes out as 0x13.
    if (DB_dbms_is_case_sensitive(handle->dbConnection))
        properties |= 0x10;
    clntret(handle->channel, 0);
    CH_write_long(handle->channel, DB_dbms_get_id());
    return CH_write_long(handle->channel, properties) == 0 ? 0 : ZE_NET_FAILURE;
}

int SV_dbms_get_function(srvr_info* handle) {
    LONG count = 0;
    WCHAR** names = nullptr;
    int status = DB_dbms_get_function_name(&count, &names);
    // After a failure count may hold anything the call left there. Setting it to 0 makes the reply
    // the status, a 0 and no names, and keeps svWriteNameList from walking entries that were not
    // filled.
    if (status != 0)
        count = 0;
    return svWriteNameList(handle, status, count, names);
}

int SV_dbms_get_reserved_keyword_info(srvr_info* handle) {
    LONG count = 0;
    WCHAR** names = nullptr;
    int status = DB_dbms_get_reserved_keyword_list(&count, &names);
    if (status != 0)
        count = 0;
    return svWriteNameList(handle, status, count, names);
}

int SV_dbms_get_qualify_rules(srvr_info* handle) {
    LONG rules = 0;
    // Both outputs start zeroed because they are sent whatever the status: after a failure the
    // client still reads a long and a string, and those must have defined contents.
    WCHAR separators[8] = {0};
    int status = DB_dbms_get_qualify_rules(&rules, separators);
    ZES_CHANNEL* ch = handle->channel;
    if (CH_write_long(ch, status) != 0 || CH_write_long(ch, rules) != 0 ||
        CH_write_string(ch, separators) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return status;
}

int SV_get_user_name(srvr_info* handle) {
    // The lookup's status is not sent. If it leaves the buffer untouched, the zeroed array goes
    // out as an empty name, which is how the client can see that no user was found.
    WCHAR name[256] = {0};
    DB_instance_get_current_user(handle->dbConnection, name);
    return CH_write_string(handle->channel, name) == 0 ? 0 : ZE_NET_FAILURE;
}

int SV_get_zeldba_name(srvr_info* handle) {
    WCHAR name[256] = {0};
    DB_instance_get_admin_user(handle->dbConnection, name);
    return CH_write_string(handle->channel, name) == 0 ? 0 : ZE_NET_FAILURE;
}

int SV_connection_is_admin(srvr_info* handle) {
    WCHAR name[256] = {0};
    // The default answer is 0. The administrator check runs only when the current user's name was
    // obtained, so a failed lookup is answered as "not an administrator" and does not grant the
    // role by accident.
    LONG admin = 0;
    if (DB_instance_get_current_user(handle->dbConnection, name) == 0)
        admin = DB_instance_user_is_zel_admin(handle->dbConnection, name) ? 1 : 0;
    if (CH_write_long(handle->channel, admin) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

int SV_server_test(srvr_info* handle) {
    int status = DB_instance_test_server(handle->dbConnection);
    // The status on the wire is a single number. The database layer's full record is copied into
    // the connection so that a following error request can answer its texts as well. Without a
    // database connection there is no record to copy.
    if (status != 0 && handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    clntret(handle->channel, status);
    return status;
}

// Properties of the connection: no answer.
int SV_connection_set_property(srvr_info* handle) {
    WCHAR* name = nullptr;
    WCHAR* value = nullptr;
    // The second string is read only if the first one was. On failure both pointers are freed:
    // each is null or a buffer the read had set.
    if (CH_read_dynamic_string(handle->channel, &name) != 0 ||
        CH_read_dynamic_string(handle->channel, &value) != 0) {
        std::free(name);
        std::free(value);
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    // The layer's result is not reported, as the client expects no reply to a property it sets.
    // The strings are freed right after the call.
    DB_instance_set_property(handle->dbConnection, name, value);
    std::free(name);
    std::free(value);
    return 0;
}

int SV_connection_get_database_time(srvr_info* handle) {
    // Clearing comes first, so that what the connection's record holds afterwards stems from this
    // request: a code copied below on failure, or 0 on success.
    clear_connection_error(handle);
    LONG seconds = 0;
    int status = DB_dbms_current_time(handle->dbConnection, &seconds);
    if (status != 0 && handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (clntret(handle->channel, status) != 0)
        return ZE_NET_FAILURE;
    // The seconds are widened to 64 bits for the wire and follow status 0 only. On a failure the
    // client reads the status and nothing more.
    if (status == 0 && CH_write_int64(handle->channel, static_cast<ZE_INT64>(seconds)) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return status;
}

// ---- Table handlers -------------------------------------------------------------

namespace {

// Buffer sizes in WCHAR units, passed along with each buffer to the string reads. SV_TABLE_TEXT
// also sizes column and database names, so a change to it alters what several handlers accept.
enum {
    SV_TABLE_TEXT = ZE_MAX_TABLE_NAME_LEN,
    SV_KEYWORD_TEXT = 161,
    SV_USER_TEXT = 161,
};

// The name check of a table name that a command creates or renames to.
int S_check_table_name(srvr_info* handle, const WCHAR* table) {
    return db_table_check_name(handle->dbConnection, table);
}

// A column type the instance refuses: 64-bit integers while "INT64TYPES"
// is off.
int svCheckColumn(srvr_info* handle, const ZE_COLUMN_DEFW& column) {
    // The type is tested before the name, so a column that fails both tests is reported with
    // ZE_INVALID_COLUMN_TYPE. SV_table_add_column runs the same two tests in the opposite order.
    if (column.zel_type == ZE_INT64_TYPE && !handle->int64Types)
        return ZE_INVALID_COLUMN_TYPE;
    return DB_check_identifier(handle->dbConnection, column.column_name);
}

// Owns the definitions read from the channel or built by table_describe and releases them on each
// way out of a handler. Hand it on by reference or through its members: a copy would free the same
// array a second time.
struct SvColumns {
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ~SvColumns() { ZES_free(defs); }
};

} // namespace

int SV_table_create(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    WCHAR keyword[SV_KEYWORD_TEXT];
    SvColumns columns;
    // The name's verdict is set aside while the rest is read. Take a table name that is too long,
    // sent with three columns: the columns and the keyword are still taken off the channel, then
    // ZE_INVALID_PARAM_VALUE is answered, and the next opcode is read from its own start.
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE || CH_read_column_def(ch, &columns.count, &columns.defs) != 0 ||
        CH_read_string(ch, keyword, SV_KEYWORD_TEXT) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    // The count comes from the client and drives the loop below, so a negative one, or one without
    // definitions behind it, is refused before any element is touched. A count of 0 passes and is
    // left to table_create.
    if (columns.count < 0 || (columns.count > 0 && columns.defs == nullptr))
        return clntret(ch, ZE_INVALID_PARAM_VALUE);
    int rc = S_check_table_name(handle, table);
    // The first refused column ends the loop and its code becomes the answer; later columns are
    // not examined. Nothing has been created by then, so a refusal needs no undoing.
    for (SHORT i = 0; rc == 0 && i < columns.count; ++i)
        rc = svCheckColumn(handle, columns.defs[i]);
    if (rc == 0)
        rc = table_create(handle, table, columns.count, columns.defs, keyword);
    return clntret(ch, rc);
}

int SV_table_delete(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    LONG drop = 0;
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &drop) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    // The history check comes before the change and can refuse it, which leaves the table as it
    // was. The rename, column and row handlers keep the same order.
    int rc = S_check_history(handle, table);
    if (rc == 0)
        rc = table_delete(handle, table, drop);
    return clntret(ch, rc);
}

int SV_table_describe(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    SvColumns columns;
    int rc = table_describe(handle, table, &columns.count, &columns.defs);
    if (rc != 0)
        return clntret(ch, rc);
    // The status goes out ahead of the columns, so table_describe has to be finished by then: once
    // the client has read 0 it expects a column block and a later failure could not be told to it
    // in the status.
    if (CH_write_long(ch, 0) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (CH_write_column_def(ch, columns.count, columns.defs) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

namespace {

// Answers a listing: the status, then (on success) the count and the names;
// the list is freed on every way out.
int answerNameList(ZES_CHANNEL* ch, int rc, LONG count, WCHAR** names) {
    // A local guard releases the list when the function returns, including the early returns after
    // a failed write. DB_table_list_free is used because these lists come from the listing calls
    // of the database side, unlike the ones svWriteNameList frees itself.
    struct Free {
        LONG n;
        WCHAR** v;
        ~Free() { DB_table_list_free(n, v); }
    } free_names{count, names};
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    for (LONG i = 0; i < count; ++i)
        if (CH_write_dynamic_string(ch, names[i]) != 0)
            return ZE_NET_FAILURE;
    return 0;
}

} // namespace

int SV_table_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG mask = 0;
    if (CH_read_long(ch, &mask) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    LONG count = 0;
    WCHAR** names = nullptr;
    int rc = table_list(handle, mask, &count, &names);
    return answerNameList(ch, rc, count, names);
}

int SV_table_rename(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR old_name[SV_TABLE_TEXT];
    WCHAR new_name[SV_TABLE_TEXT];
    // Both names are read before either is checked, so a refusal leaves nothing of the request on
    // the channel.
    if (CH_read_string(ch, old_name, SV_TABLE_TEXT) != 0 ||
        CH_read_string(ch, new_name, SV_TABLE_TEXT) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // The two checks look at different tables: the new name has to be acceptable, and the old
    // table must pass the history check. When both would fail, the client gets the code for the
    // new name.
    int rc = S_check_table_name(handle, new_name);
    if (rc == 0)
        rc = S_check_history(handle, old_name);
    if (rc == 0)
        rc = table_rename(handle, old_name, new_name);
    return clntret(ch, rc);
}

namespace {

// Answers a status and, on 0, the privilege mask.
int svAnswerMask(ZES_CHANNEL* ch, int rc, LONG mask) {
    // A failing status ends the answer, and no mask follows it. Callers can therefore pass their
    // initial mask of 0 along with an error without its reaching the client.
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, mask) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

} // namespace

int SV_table_get_permissions(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    LONG mask = 0;
    int rc = table_get_permissions(handle, table, &mask);
    return svAnswerMask(ch, rc, mask);
}

int SV_table_get_user_permissions(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    WCHAR user[SV_USER_TEXT];
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE || CH_read_string(ch, user, SV_USER_TEXT) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    LONG mask = 0;
    int rc = table_get_user_permissions(handle, table, user, &mask);
    return svAnswerMask(ch, rc, mask);
}

int SV_table_grant_access(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    WCHAR user[SV_USER_TEXT];
    LONG mask = 0;
    SHORT grant_option = 0;
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    // The reads follow the wire order: table, mask, grant option, user. The || operators evaluate
    // from left to right and stop at the first failure, so reordering the terms would decode the
    // fields wrongly. The revoke request has the same layout without the grant option.
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &mask) != 0 ||
        CH_read_short(ch, &grant_option) != 0 || CH_read_string(ch, user, SV_USER_TEXT) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    return clntret(ch, table_grant_access(handle, table, mask, grant_option, user));
}

int SV_table_revoke_access(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    WCHAR user[SV_USER_TEXT];
    LONG mask = 0;
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE || CH_read_long(ch, &mask) != 0 ||
        CH_read_string(ch, user, SV_USER_TEXT) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    return clntret(ch, table_revoke_access(handle, table, mask, user));
}

int SV_table_add_column(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    SvColumns columns;
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE || CH_read_column_def(ch, &columns.count, &columns.defs) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    // The command carries exactly one column.
    if (columns.count != 1 || columns.defs == nullptr)
        return clntret(ch, ZE_INVALID_PARAM_VALUE);
    // Here the name is checked first and the type second, so a 64-bit integer column with a bad
    // name is reported for its name. Both tests run before the history check, which is the last
    // step ahead of the change itself.
    int rc = DB_check_identifier(handle->dbConnection, columns.defs[0].column_name);
    if (rc == 0 && columns.defs[0].zel_type == ZE_INT64_TYPE && !handle->int64Types)
        rc = ZE_INVALID_COLUMN_TYPE;
    if (rc == 0)
        rc = S_check_history(handle, table);
    if (rc == 0)
        rc = table_add_column(handle, table, &columns.defs[0]);
    return clntret(ch, rc);
}

int SV_table_drop_column(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[SV_TABLE_TEXT];
    WCHAR column[SV_TABLE_TEXT];
    const int named = SV_read_name(ch, table, SV_TABLE_TEXT);
    if (named == ZE_NET_FAILURE || CH_read_string(ch, column, SV_TABLE_TEXT) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (named != 0)
        return clntret(ch, named);
    // The column name is not checked here beyond its length; whether the column exists is for
    // table_drop_column to say.
    int rc = S_check_history(handle, table);
    if (rc == 0)
        rc = table_drop_column(handle, table, column);
    return clntret(ch, rc);
}

// ---- Database handlers --------------------------------------------------------------

int SV_database_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG count = 0;
    WCHAR** names = nullptr;
    // count and names are set before the status is looked at and go to answerNameList in either
    // case, which writes them only on status 0 and releases the list always.
    int rc = database_list(handle, &count, &names);
    return answerNameList(ch, rc, count, names);
}

int SV_database_use(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[SV_TABLE_TEXT];
    if (CH_read_string(ch, name, SV_TABLE_TEXT) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, database_use(handle, name));
}

// ---- Stream handlers ------------------------------------------------------------------

int svStreamOf(srvr_info* handle, _SV_StreamRecord** stream, bool clear) {
    // Reads the stream id that opens a request and finds its stream. On any result but 0 the
    // client has already been answered, so callers return at once: a second clntret would put an
    // extra status on the wire, and the client would take it for the answer to its next request.
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    int rc = get_stream_handle(id, handle, stream);
    if (rc != 0) {
        // What follows the id belongs to no stream.
        S_drop_request(ch);
        clntret(ch, rc);
        return rc;
    }
    // Callers pass false when the stream's recorded error must outlive the lookup.
    // SV_execute_spatial_query does so because it may have to answer a refusal that the record
    // still describes.
    if (clear)
        stream_clear_error(*stream);
    return 0;
}

int SV_stream_create(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    _SV_StreamRecord* stream = nullptr;
    // The third argument is 1 for channel type 1 and 0 for any other type, so further channel
    // types behave like the default.
    int rc = stream_create(handle, &stream, handle->channelType == 1 ? 1 : 0);
    // On success the first long of the reply is the stream id, with no status before it. A
    // positive failure code in that place would look like an id, so it is replaced with
    // ZE_OUT_OF_SVMEM; a result of -5, say, is sent as it is.
    if (rc != 0)
        return clntret(ch, rc < 0 ? rc : ZE_OUT_OF_SVMEM);
    const LONG* spec = handle->streamSpec;
    // After the id come four of the connection's stream settings, in this fixed order. They are
    // the values in force at the moment of creation; the complete set is answered by
    // SV_get_stream_spec.
    if (CH_write_long(ch, stream->streamId) != 0 ||
        CH_write_long(ch, spec[SV_SPEC_MIN_SIZE]) != 0 ||
        CH_write_long(ch, spec[SV_SPEC_MAX_SIZE]) != 0 ||
        CH_write_long(ch, spec[SV_SPEC_MIN_OBJECTS]) != 0 ||
        CH_write_long(ch, spec[SV_SPEC_RASTER_BUF_SIZE]) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return 0;
}

int SV_stream_free(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, stream_free(handle, id));
}

int SV_stream_close(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    LONG reset = 0;
    // Both values are read before the stream is looked up, so an unknown id leaves nothing behind
    // on the channel and a plain status is enough. svStreamOf, which stops after the id, has to
    // drop the remainder instead.
    if (CH_read_long(ch, &id) != 0 || CH_read_long(ch, &reset) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = stream_close(stream, reset);
    }
    return clntret(ch, rc);
}

// The stream's invalid-shape mode, kept in the stream and in the database
// layer's stream.
int set_invalidshape_mode(srvr_info* handle, _SV_StreamRecord* stream, LONG mode) {
    ZES_print_zelerr(&handle->errorLog, 0, "in set_invalidshape_mode \n");
    stream->invalidShapeMode = mode;
    // A stream need not have a database stream yet. The mode is then held in the record alone, so
    // code that creates the database stream later has to take it from there.
    if (stream->dbStream != nullptr)
        DB_stream_set_invalidshape_mode(stream->dbStream, mode);
    return 0;
}

int SV_set_invalidshape_mode(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, mode = 0;
    if (CH_read_long(ch, &id) != 0 || CH_read_long(ch, &mode) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // The read-only refusal waits until the request has been read in full. Refusing earlier would
    // leave the id and the mode on the channel, to be read as the next opcode. The edit handlers
    // below follow the same rule.
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = set_invalidshape_mode(handle, stream, mode);
    }
    return clntret(ch, rc);
}

// The instance's table-lock checks off and on again. The client reads a
// status: it is answered.
int svTlmCheck(srvr_info* handle, bool on) {
    // Three cases in one expression: without shared state the status is ZE_INVALID_POINTER and
    // nothing is called; otherwise the flag picks the enabling or the disabling call. Both
    // handlers below differ in this flag alone.
    int rc = handle->sharedState == nullptr ? static_cast<int>(ZE_INVALID_POINTER)
             : on                           ? SM_enable_tlm_check(handle->sharedState)
                                            : SM_disable_tlm_check(handle->sharedState);
    if (rc != 0 && handle->dbConnection != nullptr) {
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
        // The database record may hold code 0 although the call failed, for instance when the
        // failure arose in the shared state. The status is then filled in, as an error request
        // would otherwise answer 0, meaning no error, right after a refusal.
        if (handle->connectionError.zel_error == 0)
            handle->connectionError.zel_error = rc;
    }
    return clntret(handle->channel, rc);
}

int SV_disable_tlm_check(srvr_info* handle) {
    return svTlmCheck(handle, false);
}

int SV_enable_tlm_check(srvr_info* handle) {
    return svTlmCheck(handle, true);
}

int SV_set_stream_spec(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    // The settings are collected in a local array and handed over together, so a request that
    // breaks off in the middle leaves the connection's settings untouched. All
    // SV_STREAM_SPEC_COUNT values must be sent, also those the client does not want to change.
    LONG spec[SV_STREAM_SPEC_COUNT] = {0};
    for (LONG& v : spec)
        if (CH_read_long(ch, &v) != 0)
            return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, set_stream_spec(handle, spec));
}

int SV_get_stream_spec(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    // The values go out in array order without a status in front, the same order in which
    // SV_set_stream_spec reads them.
    for (LONG v : handle->streamSpec)
        if (CH_write_long(ch, v) != 0)
            return clntret(ch, ZE_NET_FAILURE);
    return 0;
}

int SV_prepare_sql(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    WCHAR* sql = nullptr;
    if (CH_read_long(ch, &id) != 0 || CH_read_dynamic_string(ch, &sql) != 0) {
        ZES_free(sql);
        return clntret(ch, ZE_NET_FAILURE);
    }
    // From here on the guard frees the statement on each return. It is declared after the
    // failed-read branch, which has to free the buffer itself.
    struct Free {
        WCHAR* p;
        ~Free() { ZES_free(p); }
    } free_sql{sql};
    // The read succeeded but gave no text, and there is nothing to prepare. The whole request is
    // already off the channel, so a status is enough.
    if (sql == nullptr)
        return clntret(ch, ZE_OUT_OF_SVMEM);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        // The old error is cleared before the preparation, so that a failure recorded by
        // prepare_sql is the one that remains in the stream.
        stream_clear_error(stream);
        rc = prepare_sql(stream, sql);
    }
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    // A stream without a query state, or one without column definitions, is described as having 0
    // columns. The client thus reads a column block after each status 0 and finds it empty for a
    // statement that returns no rows.
    const SvQueryState* q = stream->query;
    SHORT count = q != nullptr ? q->row.num_columns : 0;
    const ZE_COLUMN_DEFW* defs = q != nullptr ? q->row.column_defs : nullptr;
    if (CH_write_column_def(ch, defs != nullptr ? count : 0, defs) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return 0;
}

int SV_execute_sql(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    int rc = svStreamOf(handle, &stream, true);
    if (rc != 0)
        return rc;
    // No status is written here: execute_stream is given the channel, and the answer is left to
    // it.
    return execute_stream(handle->channel, stream);
}

int SV_execute_spatial_query(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    int rc = svStreamOf(handle, &stream, false);
    // A refusal counts only for the stream it was recorded for. If it was noted for stream 7, an
    // execution of stream 7 is refused, while one of stream 3 runs. 0 means none is pending. rc is
    // tested before the stream pointer, which is null when the lookup failed.
    const LONG refused =
        handle->refusedAheadStream != 0 && rc == 0 && handle->refusedAheadStream == stream->streamId
            ? handle->refusedAheadCode
            : 0;
    // The pending refusal is used up by this request whatever its outcome, also when the id was
    // unknown; otherwise it would hit a later execution that was sent with accepted constraints.
    // The value needed below has been copied into refused.
    handle->refusedAheadStream = 0;
    if (rc != 0)
        return rc;
    // An execution the client wrote with constraints the server refused
    // does not run without them: it is answered with their refusal, whose
    // error the stream keeps.
    if (refused != 0) {
        clntret(handle->channel, refused);
        return refused;
    }
    // The error is cleared here and not through svStreamOf, because the branch above has to leave
    // it in place for the client to ask about.
    stream_clear_error(stream);
    // A query tied to a log file: the layer stream logs the rows it
    // fetches (execute_stream).
    return execute_stream(handle->channel, stream);
}

int SV_send_blob_on_socket(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    SHORT column = 0;
    if (CH_read_long(ch, &id) != 0 || CH_read_short(ch, &column) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    // An unknown stream is answered here with its status. Once the stream is found nothing is
    // written by this handler, and send_blob_on_socket gets the channel to answer on.
    if (rc != 0)
        return clntret(ch, rc);
    return send_blob_on_socket(stream, ch, column);
}

int SV_next_buffer(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    // The error record is not cleared before fetching: a failure noted while earlier rows were
    // produced stays readable until an operation resets it.
    int rc = svStreamOf(handle, &stream, false);
    if (rc != 0)
        return rc;
    return next_buffer(handle->channel, stream);
}

// ---- Stream edit handlers --------------------------------------------------------------

namespace {

// Owns a string read from the channel, so that the early returns of a handler release it. It
// starts as null, which is also what an absent text leaves. Do not copy it: both copies would free
// the same buffer.
struct SvText {
    WCHAR* p = nullptr;
    ~SvText() { ZES_free(p); }
};

} // namespace

int SV_insert_table(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    SvEditRequest in;
    // The request is read in two steps, and the second runs only if the first gave 0. Whatever
    // code they return is answered as it is, before any stream is looked up or any table checked.
    int read = in.readHead(ch, &id, true);
    if (read == 0)
        read = in.readNames(ch, false);
    if (read != 0)
        return clntret(ch, read);
    _SV_StreamRecord* stream = nullptr;
    // On a read-only connection its status is the answer and the history check is not made. The
    // request has been consumed by now, so the channel stays in step.
    int rc = handle->readOnly ? handle->readOnlyStatus : S_check_history(handle, in.tableName());
    if (rc == 0)
        rc = S_edit_set_up_stream(handle, id, &stream);
    if (rc == 0) {
        stream->activeTable = 0;
        // This step receives the request by address and runs before init_insert_table, which takes
        // the count and names from the same object. Any column it changes there is part of the
        // insert; after the set-up it would come too late.
        rc = S_insert_name_engine_rowid(handle, &in);
    }
    if (rc == 0) {
        rc = init_insert_table(stream, in.tableName(), in.count, in.names);
    }
    if (rc == 0 && stream->edit != nullptr) {
        // A shape column is written through its layer, whose entity flags
        // read the column's shapes; a shape column without one is refused.
        SvEditStream* e = stream->edit;
        // rc is set here but not reset, so one shape column without its layer refuses the whole
        // insert, even if the columns after it are in order. Columns of other types are skipped
        // and keep their flags.
        for (SHORT i = 0; i < e->row.num_columns; ++i) {
            if (e->defs == nullptr || e->defs[i].zel_type != ZE_SHAPE_TYPE)
                continue;
            if (e->layers == nullptr || e->layers[i] == nullptr)
                rc = ZE_IOMGR_NOT_AVAILABLE;
            else
                e->layerFlags[i] = static_cast<LONG>(e->layers[i]->eflags);
        }
    }
    // Called for failures too, with rc carrying the first one. The stream pointer is still null if
    // the refusal came before the stream was set up.
    return S_answer_edit_set_up(ch, stream, rc, true);
}

int SV_execute_insert_table(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    int rc = svStreamOf(handle, &stream, false);
    if (rc != 0)
        return rc;
    // In mode 1 the buffered routine receives the channel and does the answering itself. In any
    // other mode the row is inserted at once and its status is written here. Adding a clntret to
    // the first path would give the client one status too many.
    if (stream->writeMode == 1)
        return execute_buffered_insert_table(handle->channel, stream, 0);
    return clntret(handle->channel, execute_insert_table(handle->channel, stream));
}

int SV_set_write_mode(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, mode = 0;
    // Both longs are read before any refusal, so neither the read-only status nor an unknown
    // stream leaves part of the request behind.
    if (CH_read_long(ch, &id) != 0 || CH_read_long(ch, &mode) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = set_write_mode(stream, mode);
    }
    return clntret(ch, rc);
}

int SV_flush_buffered_writes(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    // Unlike the neighbouring handlers this one does not clear the stream's error before it
    // starts, so what was recorded while rows were being buffered is still there when the flush
    // runs.
    if (rc == 0)
        rc = flush_buffered_writes(ch, stream);
    return clntret(ch, rc);
}

int SV_delete_row(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, row = 0;
    WCHAR table[SV_TABLE_TEXT];
    if (CH_read_long(ch, &id) != 0 || CH_read_string(ch, table, SV_TABLE_TEXT) != 0 ||
        CH_read_long(ch, &row) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    // The history check precedes the stream lookup. A request that is wrong in both respects is
    // answered with the table's refusal, and the stream's error record is then left alone.
    int rc = S_check_history(handle, table);
    _SV_StreamRecord* stream = nullptr;
    if (rc == 0)
        rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = delete_row(stream, table, row);
    }
    return clntret(ch, rc);
}

int SV_stream_delete_where(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    WCHAR table[SV_TABLE_TEXT];
    SvText where;
    if (CH_read_long(ch, &id) != 0 || CH_read_string(ch, table, SV_TABLE_TEXT) != 0 ||
        CH_read_dynamic_string(ch, &where.p) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // An absent clause (count 0, read as null) deletes every row; a clause
    // that cannot be held fails the read.
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    int rc = S_check_history(handle, table);
    _SV_StreamRecord* stream = nullptr;
    if (rc == 0)
        rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        // The clause is passed as read, and null has a meaning here, so it must not be replaced
        // with another value on the way. The buffer belongs to the SvText above and is released
        // when the handler returns.
        rc = delete_from_table_where(stream, table, where.p);
    }
    return clntret(ch, rc);
}

int SV_stream_delete_by_ids(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, n = 0;
    WCHAR table[SV_TABLE_TEXT];
    if (CH_read_long(ch, &id) != 0 || CH_read_string(ch, table, SV_TABLE_TEXT) != 0 ||
        CH_read_long(ch, &n) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // The guard exists before the list is read, so the ids are freed on the refusals below as well
    // as after the deletion. It uses free, which has to match the allocation in
    // S_read_row_id_list.
    struct Ids {
        LONG* p = nullptr;
        ~Ids() { std::free(p); }
    } ids;
    // The count is the client's word, so the limit SV_DELETE_MAX_IDS goes along with it to bound
    // what is read. A failure is answered at once, before the read-only and history checks.
    int read = S_read_row_id_list(ch, n, SV_DELETE_MAX_IDS, &ids.p);
    if (read != 0)
        return clntret(ch, read);
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    int rc = S_check_history(handle, table);
    _SV_StreamRecord* stream = nullptr;
    if (rc == 0)
        rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = delete_from_table_by_ids(stream, table, ids.p, n);
    }
    return clntret(ch, rc);
}

// ---- The handler table ------------------------------------------------------------

namespace {

// The handler of an opcode: the "not supported" entry for an opcode
// without an operation; each served one is named below.
template <LONG opcode> struct SvHandlerOf {
    // The primary template is the fallback. A command listed in commands.def without a
    // specialization below still gets a valid entry in the table, and a client that asks for it is
    // told so and not disconnected.
    static constexpr SV_HANDLER handler = &SV_not_supported;
};
// Turns a line below into a specialization for one opcode. The command name must exist as a
// ZEL_CMD_ constant, so a misspelt one does not compile, and naming a command twice fails as a
// redefinition. The function is named by address and can therefore be defined in another source
// file.
#define SV_HANDLES(name, function)                                                                 \
    template <> struct SvHandlerOf<ZEL_CMD_##name> {                                               \
        static constexpr SV_HANDLER handler = &function;                                           \
    };
// Two commands may share a function: GetFeatureType and GetFeatureTypeByName both lead to
// SV_get_layer_struct, and the opcode kept in the handle tells them apart. The specializations
// have to stand before com_func, since using an opcode's handler there fixes which template it
// takes.
SV_HANDLES(GetConnectionError, SV_get_connection_error)
SV_HANDLES(StreamEquivalenceRows, SV_stream_equivalence_rows)
SV_HANDLES(StreamUnequivalenceRows, SV_stream_unequivalence_rows)
SV_HANDLES(StreamSetRasterConstraints, SV_set_raster_constraint)
SV_HANDLES(RasterBandGetStats, SV_rasterband_get_stats)
SV_HANDLES(RasterBandGetColorMap, SV_rasterband_get_colormap)
SV_HANDLES(GetConnectionErrorString, SV_get_connection_error_string)
SV_HANDLES(GetstreamError, SV_get_stream_error)
SV_HANDLES(Shutdown, SV_stop_engine)
SV_HANDLES(GetRlsVersion, SV_get_release)
SV_HANDLES(GetServerTime, SV_connection_get_server_time)
SV_HANDLES(ApplicationIdsSet, SV_application_ids_set)
SV_HANDLES(TellServerClientRelease, SV_receive_client_release)
SV_HANDLES(GetDbmsInfo, SV_connection_get_dbms_info)
SV_HANDLES(GetDbmsFunction, SV_dbms_get_function)
SV_HANDLES(DbmsQualifyRules, SV_dbms_get_qualify_rules)
SV_HANDLES(GetDbmsResKeyword, SV_dbms_get_reserved_keyword_info)
SV_HANDLES(GetDbUserName, SV_get_user_name)
SV_HANDLES(GetZeldbaName, SV_get_zeldba_name)
SV_HANDLES(IsConnectionAdmin, SV_connection_is_admin)
SV_HANDLES(ServerTest, SV_server_test)
SV_HANDLES(SetConnectionProperty, SV_connection_set_property)
SV_HANDLES(GetDatabaseTime, SV_connection_get_database_time)
SV_HANDLES(BeginTransaction, SV_start_trans)
SV_HANDLES(CommitTransaction, SV_commit_trans)
SV_HANDLES(RollbackTransaction, SV_rollback)
SV_HANDLES(SetAutoCommit, SV_set_autocommit)
SV_HANDLES(SetInvalidShapeMode, SV_set_invalidshape_mode)
SV_HANDLES(DisableTLMCheck, SV_disable_tlm_check)
SV_HANDLES(EnableTLMCheck, SV_enable_tlm_check)
SV_HANDLES(GetAutoCommit, SV_get_autocommit)
SV_HANDLES(UpdateTableStats, SV_connection_update_table_stats)
SV_HANDLES(UpdateSdoDimTable, SV_update_sdodim_table)
SV_HANDLES(TableCreate, SV_table_create)
// Storage keywords (svr_dbtune.cpp).
SV_HANDLES(TableDBTuneGetInfo, SV_dbtune_get_list)
SV_HANDLES(TableDBTuneAlter, SV_dbtune_alter)
SV_HANDLES(TableDBTuneGetKeywords, SV_dbtune_get_keyword_list)
SV_HANDLES(TableDBTuneGetParams, SV_dbtune_get_parameter_list)
SV_HANDLES(TableDBTuneDeleteData, SV_dbtune_delete_data)
// Spatial references (svr_sref.cpp).
SV_HANDLES(SpatialRefAlter, SV_spatial_ref_alter)
SV_HANDLES(SpatialRefCreate, SV_spatial_ref_create)
SV_HANDLES(SpatialRefDelete, SV_spatial_ref_delete)
SV_HANDLES(SpatialRefGetInfo, SV_spatial_ref_get_info)
SV_HANDLES(SpatialRefGetInfoList, SV_spatial_ref_get_info_list)
// Object locks (svr_objlock.cpp).
SV_HANDLES(ObjectLockLock, SV_objectlock_lock)
SV_HANDLES(ObjectLockUnlock, SV_objectlock_unlock)
SV_HANDLES(ObjectLockGetList, SV_objectlock_get_list)
SV_HANDLES(DatabaseList, SV_database_list)
SV_HANDLES(DatabaseUse, SV_database_use)
SV_HANDLES(CreateStream, SV_stream_create)
SV_HANDLES(DeleteStream, SV_stream_free)
SV_HANDLES(CloseStream, SV_stream_close)
SV_HANDLES(SetStreamSpec, SV_set_stream_spec)
SV_HANDLES(GetStreamSpec, SV_get_stream_spec)
SV_HANDLES(PrepareSql, SV_prepare_sql)
SV_HANDLES(ExecuteSql, SV_execute_sql)
SV_HANDLES(NextBuffer, SV_next_buffer)
SV_HANDLES(ExecuteSpatialQuery, SV_execute_spatial_query)
SV_HANDLES(SendBlob, SV_send_blob_on_socket)
SV_HANDLES(InsertTable, SV_insert_table)
SV_HANDLES(ExecuteInsertTable, SV_execute_insert_table)
SV_HANDLES(UpdateTable, SV_update_table)
SV_HANDLES(ExecuteUpdateTable, SV_execute_update_table)
SV_HANDLES(ExecuteUpdateRow, SV_execute_update_row)
SV_HANDLES(SetRow, SV_set_row)
SV_HANDLES(UpdateRow, SV_update_row)
SV_HANDLES(UpdateOrdered, SV_update_ordered)
SV_HANDLES(SetWriteMode, SV_set_write_mode)
SV_HANDLES(FlushBufferedWrites, SV_flush_buffered_writes)
SV_HANDLES(DeleteRow, SV_delete_row)
SV_HANDLES(StreamDeleteWhere, SV_stream_delete_where)
SV_HANDLES(StreamDeleteByIds, SV_stream_delete_by_ids)
// Delete streams with bind parameters (svr_insert_delete.cpp)
SV_HANDLES(StreamDeleteTable, SV_stream_delete_table)
SV_HANDLES(ExecuteDeleteTable, SV_execute_delete_table)
SV_HANDLES(TableDelete, SV_table_delete)
SV_HANDLES(TableDescribe, SV_table_describe)
SV_HANDLES(TableList, SV_table_list)
SV_HANDLES(TableRename, SV_table_rename)
SV_HANDLES(TableGetPermissions, SV_table_get_permissions)
SV_HANDLES(TableGetUserPermissions, SV_table_get_user_permissions)
SV_HANDLES(TableGrantAccess, SV_table_grant_access)
SV_HANDLES(TableRevokeAccess, SV_table_revoke_access)
SV_HANDLES(TableAddColumn, SV_table_add_column)
SV_HANDLES(TableDropColumn, SV_table_drop_column)
SV_HANDLES(QueryLayer, SV_query)
SV_HANDLES(SetSpatialConstraints, SV_set_spatial_constraints)
SV_HANDLES(QueryLogfile, SV_query_logfile)
SV_HANDLES(FetchRow, SV_fetch_row)
SV_HANDLES(SetLogFile, SV_set_logfile)
SV_HANDLES(QueryWithInfo, SV_query_with_info)
SV_HANDLES(RegistrationAlter, SV_registration_alter)
SV_HANDLES(RegistrationCreate, SV_registration_create)
SV_HANDLES(RegistrationDelete, SV_registration_delete)
SV_HANDLES(RegistrationGetById, SV_registration_get_by_id)
SV_HANDLES(RegistrationGetByName, SV_registration_get_by_name)
SV_HANDLES(RegistrationGetList, SV_registration_get_list)
SV_HANDLES(TableAlterColumn, SV_table_alter_column)
SV_HANDLES(TableGetColumnList, SV_table_get_column_list)
SV_HANDLES(RegistrationMakeSingleVersion, SV_registration_alter_make_single_version)
// ---- Layers (svr_layer.cpp) ----
SV_HANDLES(LayerCreate, SV_layer_create)
SV_HANDLES(LayerDelete, SV_layer_delete)
SV_HANDLES(LayerAlter, SV_layer_alter)
SV_HANDLES(GetFeatureType, SV_get_layer_struct)
SV_HANDLES(GetFeatureTypeByName, SV_get_layer_struct)
SV_HANDLES(GetAllFeatureTypes, SV_get_all_layers)
SV_HANDLES(LockFeatureType, SV_lock_layer)
SV_HANDLES(LockFeatureTypeArea, SV_lock_area)
SV_HANDLES(ModifyAreaLock, SV_mod_area_lock)
SV_HANDLES(FreeLock, SV_free_lock)
SV_HANDLES(FreeAllLocks, SV_free_all_locks)
SV_HANDLES(LayerGrantAccess, SV_layer_grant_access)
SV_HANDLES(LayerRevokeAccess, SV_layer_revoke_access)
SV_HANDLES(LayerStatistics, SV_layer_statistics)
SV_HANDLES(LayerSiStatistics, SV_layer_si_statistics)
SV_HANDLES(GetLayerLocks, SV_layer_get_locks)
SV_HANDLES(LayerShapeAttributeName, SV_layer_shape_attr_name)
SV_HANDLES(LayersTableLastModified, SV_layers_table_last_modified)
SV_HANDLES(LayerGetEnvelope, SV_layer_calculate_envelope)
SV_HANDLES(LayerShapeAttrNameResolve, SV_layer_shape_attr_name_resolve)
// Log files
SV_HANDLES(OpenLog, SV_open_log)
SV_HANDLES(CloseLog, SV_close_log)
SV_HANDLES(DeleteLog, SV_delete_log)
SV_HANDLES(LogId, SV_log_id)
SV_HANDLES(LogIdList, SV_log_id_list)
SV_HANDLES(SortLog, SV_sort_log)
SV_HANDLES(LogCount, SV_count_log)
SV_HANDLES(SetLogType, SV_set_log_type)
SV_HANDLES(CombineLogs, SV_log_combine)
SV_HANDLES(CopyLog, SV_log_copy)
SV_HANDLES(MakeLogName, SV_make_log_name)
SV_HANDLES(LogOpenByLoginfo, SV_log_open_by_loginfo)
SV_HANDLES(LogGetByName, SV_log_get_by_name)
SV_HANDLES(LogGetByOwner, SV_log_get_by_owner)
SV_HANDLES(LogGetByTable, SV_log_get_by_table)
SV_HANDLES(LogGetOpenLoginfo, SV_log_get_open_loginfo)
SV_HANDLES(LogCreate, SV_log_create)
SV_HANDLES(LogAlter, SV_log_alter)
SV_HANDLES(LogCountIds, SV_log_count_ids)
SV_HANDLES(LogGetIdList, SV_log_get_id_list)
SV_HANDLES(LogDeleteIdList, SV_log_delete_id_list)
SV_HANDLES(LogGrantAccess, SV_log_grant_access)
SV_HANDLES(LogRevokeAccess, SV_log_revoke_access)
SV_HANDLES(QueryRowidByUuid, SV_stream_query_rowid_by_uuid)
SV_HANDLES(KeysettableCreate, SV_keysettable_create)
SV_HANDLES(KeysettableRemove, SV_keysettable_remove)
SV_HANDLES(KeysettableDeleteKeyset, SV_keysettable_delete_keyset_id)
SV_HANDLES(KeysettableGetKeysetID, SV_keysettable_get_keyset_id)
// Row locks (svr_rowlock.cpp)
SV_HANDLES(RowLockAdd, SV_row_lock_add)
SV_HANDLES(RowLockRemove, SV_row_lock_remove)
SV_HANDLES(RowLockGet, SV_row_lock_get)
SV_HANDLES(RowLockGetByUser, SV_row_lock_get_by_user)
SV_HANDLES(RowLockSetStream, SV_row_lock_set_stream)
// Row-id ranges, binary conversion, statistics through streams (svr_rowids.cpp)
SV_HANDLES(RowIdsGetRange, SV_rowids_get_range)
SV_HANDLES(RowIdsReturnRange, SV_rowids_return_range)
SV_HANDLES(RowIdsGetRangeByName, SV_rowids_get_range_by_name)
SV_HANDLES(RowIdsReturnRangeByName, SV_rowids_return_range_by_name)
SV_HANDLES(ConvertBinaryLayer, SV_convert_binary_layer)
SV_HANDLES(ConvertBinaryTable, SV_convert_binary_table)
SV_HANDLES(GetEnvelopeByLog, SV_get_envelope_by_log)
SV_HANDLES(StreamCalcLayerEnvelope, SV_stream_calculate_layer_envelope)
SV_HANDLES(StreamCalcLayerStats, SV_stream_calculate_layer_stats)
SV_HANDLES(VLBTableGetTimestamp, SV_vlbtable_get_timestamp)
SV_HANDLES(VLBTableGetTimestampList, SV_vlbtable_get_timestamp_list)
// The tables that depend on a registered table (svr_registry_dependents.cpp)
SV_HANDLES(RegistrationGetDependentTab, SV_registration_get_dependent_tables)
// Column statistics (svr_attr_stats.cpp)
SV_HANDLES(AttributeStats, SV_table_calculate_stats)
SV_HANDLES(StreamCalcAttributeStats, SV_stream_calculate_table_stats)
// Table indexes, statistics, views and table locks (svr_table_index.cpp)
SV_HANDLES(TableCreateIndex, SV_table_create_index)
SV_HANDLES(TableCreateLongIndex, SV_table_create_long_index)
SV_HANDLES(TableDeleteIndex, SV_table_delete_index)
SV_HANDLES(TableCreateIndexes, SV_table_create_indexes)
SV_HANDLES(TableDescribeIndexes, SV_table_describe_indexes)
SV_HANDLES(TableRebuildIndex, SV_table_rebuild_index)
SV_HANDLES(TablePopulateUUIDColumn, SV_table_populate_uuid_column)
SV_HANDLES(TableUpdateDbmsStats, SV_update_dbms_stats)
SV_HANDLES(TableCreateView, SV_table_create_view)
SV_HANDLES(TableCreateIMVView, SV_table_create_imv_view)
SV_HANDLES(TableDeleteIMVView, SV_table_delete_imv_view)
SV_HANDLES(TableLock, SV_table_lock)
SV_HANDLES(VersionGet, SV_version_get)
SV_HANDLES(VersionGetById, SV_version_get_by_id)
SV_HANDLES(VersionGetList, SV_version_get_list)
SV_HANDLES(VersionCreate, SV_version_create)
SV_HANDLES(VersionAlter, SV_version_alter)
SV_HANDLES(VersionChangeState, SV_version_change_state)
SV_HANDLES(VersionRename, SV_version_rename)
SV_HANDLES(VersionDelete, SV_version_delete)
SV_HANDLES(VersionLock, SV_version_lock)
SV_HANDLES(VersionUnlock, SV_version_unlock)
SV_HANDLES(VersionGetLocks, SV_version_get_locks)
SV_HANDLES(StateGet, SV_state_get)
SV_HANDLES(StateGetList, SV_state_get_list)
SV_HANDLES(StateCreate, SV_state_create)
SV_HANDLES(StateOpen, SV_state_open)
SV_HANDLES(StateClose, SV_state_close)
SV_HANDLES(StateLock, SV_state_lock)
SV_HANDLES(StateUnlock, SV_state_unlock)
SV_HANDLES(TableFreeLock, SV_table_free_lock)
SV_HANDLES(TableGetLocks, SV_table_get_locks)
// Address locators and the tables' links to them (svr_locator.cpp)
SV_HANDLES(LocatorAlter, SV_locator_alter)
SV_HANDLES(LocatorCreate, SV_locator_create)
SV_HANDLES(LocatorDelete, SV_locator_delete)
SV_HANDLES(LocatorGetInfo, SV_locator_get_info)
SV_HANDLES(LocatorGetInfoById, SV_locator_get_info_by_id)
SV_HANDLES(LocatorGetInfoList, SV_locator_get_info_list)
SV_HANDLES(TableAddLocator, SV_table_add_locator)
SV_HANDLES(TableDeleteLocator, SV_table_delete_locator)
SV_HANDLES(TableGetLocator, SV_table_get_locator)
// The server configuration (svr_svrconfig.cpp).
SV_HANDLES(TableSvrConfigGetInfo, SV_serverconfig_get_info)
SV_HANDLES(TableSvrConfigAlter, SV_serverconfig_alter)
// The storage keywords from and into a file (svr_dbtune.cpp).
SV_HANDLES(DBTuneImport, SV_connection_import_dbtune)
SV_HANDLES(DBTuneExport, SV_connection_export_dbtune)
// Instance administration (svr_instance_admin.cpp).
SV_HANDLES(GetAllLayerLocks, SV_connection_get_instance_layerlocks)
SV_HANDLES(GetAllObjectLocks, SV_connection_get_instance_objectlocks)
SV_HANDLES(GetAllStateLocks, SV_connection_get_instance_statelocks)
SV_HANDLES(GetAllTableLocks, SV_connection_get_instance_tablelocks)
SV_HANDLES(GetAllUserStatistics, SV_connection_get_instance_statistics)
SV_HANDLES(GetAllUsersList, SV_connection_get_instance_users)
SV_HANDLES(GetAllVersionLocks, SV_connection_get_instance_versionlocks)
SV_HANDLES(GetInstanceStatus, SV_connection_get_instance_status)
SV_HANDLES(InstanceControl, SV_connection_instance_control)
SV_HANDLES(InstanceGetList, SV_instance_get_list)
// Server-side plug-ins of streams (svr_ssa_ops.cpp).
SV_HANDLES(StreamInvokeSsa, SV_stream_invoke_ssa)
SV_HANDLES(StreamSetSsaFilter, SV_stream_set_ssa_filter)
SV_HANDLES(SsaExecute, SV_stream_execute_ssa)

// XML columns and XML indexes (svr_xml.cpp).
SV_HANDLES(XmlIndexAlter, SV_xmlindex_alter_template)
SV_HANDLES(XmlIndexCreate, SV_xmlindex_create_template)
SV_HANDLES(XmlIndexDelete, SV_xmlindex_delete_template)
SV_HANDLES(XmlIndexGetByName, SV_xmlindex_get_info)
SV_HANDLES(XmlIndexGetList, SV_xmlindex_get_list)
SV_HANDLES(GenerateXmlIndexFromDoc, SV_xmlindex_generate_from_doc)
SV_HANDLES(XmlColumnAlter, SV_xmlcolumn_alter)
SV_HANDLES(XmlColumnCreate, SV_xmlcolumn_create)
SV_HANDLES(XmlColumnDelete, SV_xmlcolumn_delete)
SV_HANDLES(XmlColumnGetInfo, SV_xmlcolumn_get_info)
SV_HANDLES(XmlGetTagConflicts, SV_xmldoc_get_tag_conflicts)
SV_HANDLES(XmlIndexUpdTextIndex, SV_xmlindex_update_text_index)

// States deleted and new edit states (svr_state.cpp); the streams' states
// (svr_state_select.cpp).
SV_HANDLES(StateDelete, SV_state_delete)
SV_HANDLES(StateNewEdit, SV_state_new_edit)
SV_HANDLES(StreamSetState, SV_stream_set_state)
// History archives (svr_archive.cpp).
SV_HANDLES(ArchiveCreate, SV_archive_create)
SV_HANDLES(ArchiveDelete, SV_archive_delete)
SV_HANDLES(ArchiveGetByArchivingTable, SV_archive_get_info_by_archiving_table)
SV_HANDLES(ArchiveGetByHistoryTable, SV_archive_get_info_by_history_table)
SV_HANDLES(StateArchiveTables, SV_state_archive_tables)
// Predefined queries of versioned and history tables (svr_stream_stats.cpp).
SV_HANDLES(QueryUsingPredefined, SV_query_using_predefined)
// State row copy and restore (svr_staterow.cpp).
SV_HANDLES(StreamCopyStateRows, SV_stream_copy_state_rows)
SV_HANDLES(StreamRestoreRows, SV_stream_restore_rows)
SV_HANDLES(StreamRestoreRowsFromLineageByRowid, SV_stream_restore_rows_from_lineage_by_rowid)
// The tables that differ between two states (svr_registry_difference.cpp).
SV_HANDLES(RegistrationGetDiffList, SV_registration_get_difference_list)

// The state tree's maintenance (svr_state_maint.cpp, svr_state_trim.cpp).
SV_HANDLES(StateMerge, SV_state_merge)
SV_HANDLES(StateDeleteLayer, SV_state_delete_range)
SV_HANDLES(StateSaveToBase, SV_state_save_to_base)
SV_HANDLES(StateTrimTree, SV_state_trim_tree)
SV_HANDLES(StateCompressTree, SV_state_compress_tree)
SV_HANDLES(StateTreeGetCompressInfo, SV_statetree_get_compress_info)
// Versions within the client's transaction (svr_version.cpp).
SV_HANDLES(VersionCreateInTrans, SV_version_create_in_trans)
SV_HANDLES(VersionChangeStateInTrans, SV_version_change_state_in_trans)
// Metadata records of tables and of the instance (svr_metadata.cpp).
SV_HANDLES(TableMetadataAlter, SV_table_metadata_alter)
SV_HANDLES(TableMetadataAdd, SV_table_metadata_add)
SV_HANDLES(TableMetadataDelete, SV_table_metadata_delete)
SV_HANDLES(TableMetadataDeleteWhere, SV_table_metadata_delete_where)
SV_HANDLES(TableMetadataGetList, SV_table_metadata_get_list)
SV_HANDLES(MetadataGetById, SV_metadata_get_by_id)
SV_HANDLES(MetadataGetList, SV_metadata_get_list)
SV_HANDLES(ConnectionInstanceMetadataAdd, SV_connection_instance_metadata_add)
SV_HANDLES(ConnectionInstanceMetadataAlter, SV_connection_instance_metadata_alter)
SV_HANDLES(ConnectionInstanceMetadataDelete, SV_connection_instance_metadata_delete)

// Raster columns, bands and rasters (svr_raster.cpp).
SV_HANDLES(RasterColumnAlter, SV_rastercolumn_alter)
SV_HANDLES(RasterColumnCreate, SV_rastercolumn_create)
SV_HANDLES(RasterColumnDelete, SV_rastercolumn_delete)
SV_HANDLES(RasterColumnGetById, SV_rastercolumn_get_by_id)
SV_HANDLES(RasterColumnGetByName, SV_rastercolumn_get_by_name)
SV_HANDLES(RasterColumnGetList, SV_rastercolumn_get_list)
SV_HANDLES(RasterColumnGrantAccess, SV_rastercolumn_grant_access)
SV_HANDLES(RasterColumnRevokeAccess, SV_rastercolumn_revoke_access)
SV_HANDLES(RasterBandAlter, SV_rasterband_alter)
SV_HANDLES(RasterBandCreate, SV_rasterband_create)
SV_HANDLES(RasterBandDelete, SV_rasterband_delete)
SV_HANDLES(RasterBandGetById, SV_rasterband_get_by_id)
SV_HANDLES(RasterBandGetList, SV_rasterband_get_list)
SV_HANDLES(RasterCreate, SV_raster_create)
SV_HANDLES(RasterDelete, SV_raster_delete)
SV_HANDLES(RasterGetById, SV_raster_get_by_id)
SV_HANDLES(RasterAddBand, SV_raster_add_band)
SV_HANDLES(RasterDropBand, SV_raster_drop_band)
SV_HANDLES(RasterBandGetObject, SV_rasterband_get_object)

// Raster queries of the streams (svr_rasbnd_util_query.cpp).
SV_HANDLES(StreamNextRasterBuffer, SV_stream_next_raster_buffer)
SV_HANDLES(StreamQueryRasterTile, SV_stream_query_raster_tile)
#undef SV_HANDLES

} // namespace

// The loop indexes this table by opcode, while the entries are placed in the order of
// commands.def. The definitions must therefore be listed by ascending opcode without gaps: a line
// out of place would shift the handlers of the commands after it.
const SV_HANDLER com_func[ZEL_COMMAND_COUNT] = {
#define ZEL_COMMAND(opcode, name, zel30, request, reply) SvHandlerOf<opcode>::handler,
#include "commands.def"
#undef ZEL_COMMAND
};

// ---- Command loop -------------------------------------------------------------------

namespace {

// Undoes what the connection left open when the server ends early.
void svRollBack(srvr_info* handle) {
    // Raster query loaders may still read through the session.
    SV_db_gate_enter(handle);
    // Called with the gate held, so that the rollback does not run while a loader is using the
    // session. The loop calls this function after leaving the gate itself, or before it entered.
    rollback_open_work(handle);
    SV_db_gate_leave(handle);
}

// Counts the command in this server's process row (written at the
// configured interval).
void svCountCommand(srvr_info* handle) {
    // The counter lives in the process row, and publishing it needs the shared state. Without
    // either the command is simply not counted; it is carried out all the same.
    if (handle->processInfo == nullptr || handle->sharedState == nullptr)
        return;
    // The increment is made for each counted command, while SM_pinfo_update decides whether the
    // row is due to be written. Others may therefore see a figure that lags behind.
    handle->processInfo->opcount++;
    SM_pinfo_update(handle->sharedState, handle->processInfo);
}

} // namespace

int SV_command_loop(srvr_info* handle) {
    // One turn serves one request: read the opcode, run its handler, send the answers. The result
    // of a handler is not examined, since a refused request is an ordinary outcome; what ends the
    // server is the state of the channel, an unknown opcode or shutdown.
    for (;;) {
        LONG code = 0;
        if (SV_get_command(handle, &code) != 0) {
            // Losing the client between requests can leave a transaction open, so its work is
            // rolled back before the loop returns.
            svRollBack(handle);
            return SV_EXIT_CHANNEL_BROKEN;
        }
        // The code indexes the handler table, so the range test has to come before any use of it.
        // The length of an unknown request cannot be told, and so the next opcode could not be
        // located: the connection is ended and not merely answered with an error.
        if (code < 0 || code >= ZEL_COMMAND_COUNT) {
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Unrecognized command code %d!  Probable client-server mismatch.\n",
                             code);
            svRollBack(handle);
            return SV_EXIT_BAD_OPCODE;
        }
        // Stored before the handler runs: SV_not_supported reads it to find out whether the
        // request has a body to drop.
        handle->opcode = code;
        // Refused constraints stop only the request that came with them.
        if (code != ZEL_CMD_ExecuteSpatialQuery)
            handle->refusedAheadStream = 0;
        // Counting comes after the range test and before the handler, so refused and failing
        // commands are included, and so is shutdown, while an unknown opcode is not.
        svCountCommand(handle);
        // The raster query requests share the database session with their
        // loaders themselves; every other request holds it whole.
        const bool gated =
            code != ZEL_CMD_StreamNextRasterBuffer && code != ZEL_CMD_StreamQueryRasterTile;
        // The same flag governs entering and leaving, so the two calls stay paired. A handler that
        // returned past the gate would block the loaders, which is why the gate is handled here
        // and not in the individual handlers.
        if (gated)
            SV_db_gate_enter(handle);
        // The table has a fallback entry for commands without an operation, and the code was
        // checked above, so the call needs no test of its own.
        com_func[code](handle);
        if (gated)
            SV_db_gate_leave(handle);
        // Leaves before the flush, as the shutdown handler writes no answer. The gate has been
        // released by this point.
        if (code == ZEL_CMD_Shutdown)
            return SV_EXIT_SHUTDOWN;
        // A client that vanished while it was answered ends its server.
        if (SV_flush_answers(handle->channel) != 0 || CH_is_broken(handle->channel)) {
            // Reached with the gate already released; svRollBack enters it again for its own work.
            // The request itself may have succeeded, but its open transaction has no client left
            // to commit it.
            svRollBack(handle);
            return SV_EXIT_STARTUP;
        }
        // What a request printed goes out with its answer (a stream holding
        // nothing is left alone: five requests a search would flush two
        // empty streams each).
        if (__fpending(stderr) != 0)
            std::fflush(stderr);
        // Asked separately from stderr, because each stream has its own buffer and a request may
        // have written to just one of them. __fpending gives the number of bytes waiting without
        // writing any.
        if (__fpending(stdout) != 0)
            std::fflush(stdout);
    }
}
