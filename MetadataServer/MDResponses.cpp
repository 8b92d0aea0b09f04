// The response writers, the action log and the report of a failed engine
// call.

#include <cstdio>
#include <cstring>
#include <string>

#include <unicode/fmtable.h>

#include "COruString.h"
#include "IOruServerOutputStream.h"
#include "MDIdxAlter.h"
#include "MDParseErrorHandler.h"
#include "MetadataServer.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

// Collects a response in m_pendingResponse and writes it out as UTF-8, while m_logRecord receives
// the same text for the log. A normal answer grows through sendString, may get its head put in
// front by sendStringAppend, and leaves through sendDone. sendError and sendAction instead build a
// complete document of their own and write it at once. Failed engine calls go through
// MDPrintEngineError, which logs them and frees the stream it is given.
const UChar kHead[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                      u"version=\"1.1\">\r\n<RESPONSE>\r\n";
// Closes elements that must already be open in m_logRecord when one of the send methods appends
// it.
const UChar kLogEnd[] = u"</LOGRESPONSE></LOGENTRY>";

COruUString messageText(const char* key) {
    COruUString text;
    getMsg(text, "kellmeta", key);
    // A key without a message text is shown itself, so the response is not left blank.
    if (text.isEmpty())
        text = COruUString(key, nullptr);
    return text;
}

// Returns 0 without an output. sendError and sendAction test for 1 before they call finish, which
// keeps them from using a null output.
int writeText(IOruServerOutputStream* output, const COruUString& text) {
    if (!output)
        return 0;
    const std::string bytes = text.toUTF8();
    return output->write(COruString(bytes.c_str()));
}

} // namespace

// Nothing reaches the output here; the text waits in m_pendingResponse until sendDone, so an error
// found later can still replace it.
int MetadataServer::sendString(IOruServerOutputStream*, const COruUString& text) {
    m_pendingResponse.append(text);
    return 1;
}

// Puts head before the text gathered so far, for a head that is known only after the body. The
// caller's head is changed too: it ends up holding the whole response.
int MetadataServer::sendStringAppend(IOruServerOutputStream*, COruUString&, COruUString& head) {
    head.append(m_pendingResponse);
    m_pendingResponse = head;
    return 1;
}

int MetadataServer::sendDone(IOruServerOutputStream* output, const COruUString& tail) {
    m_pendingResponse.append(tail);
    // The log takes its copy before the pending text is cleared below, and before the write, so it
    // holds the response even if the write fails.
    m_logRecord.append(m_pendingResponse);
    m_logRecord.append(kLogEnd);
    printMsg(ORU_LEVEL_INFO1, m_logRecord);
    writeText(output, m_pendingResponse);
    m_pendingResponse.remove();
    return output ? output->finish() : 0;
}

int MetadataServer::sendError(IOruServerOutputStream* output, const char* key) {
    const COruUString message = messageText(key);
    // Drops a half-built answer, so that its text cannot turn up in the next response.
    m_pendingResponse.remove();
    COruUString response(kHead);
    response.append(u"<ERROR machine=\"");
    COruUString host;
    getCompName(host);
    response.append(host);
    // The text starts with the quote that closes the machine attribute opened above.
    char ids[96];
    std::snprintf(ids, sizeof ids, "\" processid=\"%d\" threadid=\"%d\">", getProcessID(),
                  static_cast<int>(getThreadID()));
    response.append(COruUString(ids, nullptr));
    response.append(message);
    response.append(u"</ERROR>\r\n</RESPONSE>\r\n</VELXML>\r\n");
    m_logRecord.append(response);
    m_logRecord.append(kLogEnd);
    printMsg(ORU_LEVEL_ERROR, m_logRecord);
    if (writeText(output, response) != 1)
        return 0;
    m_errorHandler->resetErrors();
    return output->finish();
}

// A null key answers OK and "REPLACED" is sent literally, both logged as information. Any other
// key is looked up as a message and logged as an error.
int MetadataServer::sendAction(IOruServerOutputStream* output, const char* key) {
    bool plain = true;
    COruUString text;
    if (!key)
        text = COruUString(u"OK");
    else if (std::strcmp(key, "REPLACED") == 0)
        text = COruUString(u"REPLACED");
    else {
        text = messageText(key);
        plain = false;
    }
    COruUString response(kHead);
    response.append(u"<METADATA_ACTION>\r\n");
    response.append(text);
    response.append(u"\r\n</METADATA_ACTION>\r\n</RESPONSE>\r\n</VELXML>\r\n");
    m_logRecord.append(response);
    m_logRecord.append(kLogEnd);
    printMsg(plain ? ORU_LEVEL_INFO1 : ORU_LEVEL_ERROR, m_logRecord);
    if (writeText(output, response) != 1)
        return 1;
    m_errorHandler->resetErrors();
    return output->finish();
}

// Returns true for 0 and ZE_FINISHED and leaves the stream alone. For any other code it returns
// false and frees the stream, so the caller must not use or free it afterwards.
bool MDPrintEngineError(long code, const char* step, ZE_STREAM stream, ZE_CONNECTION connection) {
    if (code == 0 || code == ZE_FINISHED)
        return true;
    char text[ZE_ERR_MSG1_LEN] = {0};
    ZE_error_get_string(static_cast<LONG>(code), text);
    Formattable call(step ? step : "");
    Formattable number(static_cast<int32_t>(code));
    Formattable engineText(COruUString(text, nullptr));
    printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgZELERROR", &call, &number, &engineText);
    ZE_ERROR error;
    // The extended error is read through the stream and connection, so this has to come before the
    // stream is freed.
    if (MDReadExtError(connection, stream, &error)) {
        Formattable dbCode(static_cast<int32_t>(error.ext_error));
        Formattable dbText(COruUString(error.err_msg1, nullptr));
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgZELEXTENDEDERROR", &call, &dbCode, &dbText);
    }
    if (stream)
        ZE_stream_free(stream);
    return false;
}

bool MetadataServer::printError(long code, const char* name, ZE_STREAM stream) {
    return MDPrintEngineError(code, name, stream, m_current ? m_current->connection : nullptr);
}

// Returns the engine's code, with the number in count. The where text comes without its keyword:
// "DocID = 5" gives "... WHERE DocID = 5", and null or empty counts the whole table.
long MetadataServer::SelectCountFrom(const char* table, const char* where, long& count) {
    count = 0;
    std::string sql = "SELECT COUNT(*) FROM ";
    sql += table ? table : "";
    if (where && *where) {
        sql += " WHERE ";
        sql += where;
    }
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(m_current->connection, &stream);
    if (rc != 0)
        return rc;
    ZE_COLUMN_DEF def;
    std::memset(&def, 0, sizeof def);
    rc = ZE_stream_prepare_sql(stream, sql.c_str());
    // Each step runs only if the one before it succeeded, so all outcomes meet at the single free
    // below and the first failing code is returned.
    if (rc == 0)
        rc = ZE_stream_execute(stream);
    if (rc == 0)
        rc = ZE_stream_describe_column(stream, 1, &def);
    if (rc == 0)
        rc = ZE_stream_fetch(stream);
    if (rc == 0) {
        // The described column type picks the matching getter, as the count may arrive as an
        // integer or a double. With another type count stays 0.
        if (def.zel_type == ZE_INT32_TYPE) {
            LONG value = 0;
            if (ZE_stream_get_integer(stream, 1, &value) == 0)
                count = value;
        } else if (def.zel_type == ZE_FLOAT64_TYPE) {
            LFLOAT value = 0;
            if (ZE_stream_get_double(stream, 1, &value) == 0)
                count = static_cast<long>(value);
        }
    }
    ZE_stream_free(stream);
    return rc;
}
