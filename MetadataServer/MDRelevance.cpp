// The documents' relevance counters and the word query counter.

#include <cstdio>
#include <string>

#include "MDPublishKit.h"
#include "MetadataServer.h"

namespace {

// Adds a signed delta to the Relevance column of documents, by building an UPDATE statement as
// text and running it through runUpdate on the current catalogue's connection. Names placed
// between single quotes pass through quotedNarrow, which doubles each quote, so that O'Neil
// becomes O''Neil and stays one SQL literal.
std::string quotedNarrow(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += c;
    }
    return out;
}

} // namespace

// Prepares and executes one update statement; the execution holds the
// catalogue-write mutex.
static bool runUpdate(MetadataServer& server, ZE_CONNECTION connection, const std::string& sql) {
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(connection, &stream);
    if (rc != 0)
        return server.printError(rc, "ZE_stream_create", nullptr);
    rc = ZE_stream_prepare_sql(stream, sql.c_str());
    if (rc != 0)
        return server.printError(rc, "ZE_stream_prepare_sql", stream);
    rc = mdpublish::executeLocked(stream);
    // ZE_FINISHED is turned into -1 because printError treats that code as success: it would
    // return true and leave the stream allocated.
    if (rc != 0)
        return server.printError(rc == ZE_FINISHED ? -1 : rc, "ZE_stream_execute", stream);
    // The update has already run, so a failed free is only logged and the result stays true. The
    // stream is not passed on, since printError would free it again.
    rc = ZE_stream_free(stream);
    if (rc != 0)
        server.printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEUpdateMetadataRelevanceByName(COruUString& docUUID, long delta) {
    const std::string table = m_current->table(ORU_MD_SLOT_MAIN);
    const std::string uuid = quotedNarrow(mdNarrow(docUUID, m_current->codePage));
    const std::string sql = "UPDATE " + table + " SET Relevance = Relevance + " +
                            std::to_string(delta) + " WHERE DocUUID = '" + uuid + "'";
    return runUpdate(*this, m_current->connection, sql);
}

// With a log file name, docID is ignored and every document recorded in that log file is updated.
bool MetadataServer::ZEUpdateMetadataRelevanceByID(long docID, char* logfileName, long delta) {
    const std::string t = m_current->table(ORU_MD_SLOT_MAIN);
    std::string sql = "UPDATE " + t + " SET " + t + ".Relevance = " + t + ".Relevance + " +
                      std::to_string(delta) + " WHERE ";
    if (!logfileName || !*logfileName) {
        sql += "DocID = " + std::to_string(docID);
    } else {
        std::string name(logfileName);
        // Only what follows the first dot is compared with logfile_name: "a.b.c" is looked up as
        // "b.c", and a name without a dot is used whole.
        const size_t dot = name.find('.');
        if (dot != std::string::npos)
            name = name.substr(dot + 1);
        sql += t +
               ".DocID IN (SELECT ZEL_logfile_data.zel_row_id FROM ZEL_logfile_data, "
               "ZEL_logfiles WHERE ZEL_logfile_data.logfile_data_id = "
               "ZEL_logfiles.logfile_data_id AND ZEL_logfiles.logfile_name = '" +
               quotedNarrow(name) + "')";
    }
    return runUpdate(*this, m_current->connection, sql);
}

bool MetadataServer::ZEUpdateMetadataWordsNumQueries(COruUString& word) {
    // The word index keeps no query counts; the word is only made safe.
    (void)mdQuoted(word);
    return true;
}
