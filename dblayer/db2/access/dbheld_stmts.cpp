// The statements a DB2 connection keeps between calls (dbheld_stmts.h) and
// their release at instance close.

#include "dbheld_stmts.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbs_generator.h"

namespace {

// The open test lets callers pass descriptors that were never used, such as those of a freshly
// zeroed holder.
void dhsFreeStatement(DB_CLI_DEF* def) {
    if (db_cli_is_open(def))
        db_cli_free(def);
}

} // namespace

DB_ScanHolder* db_scan_holder_get(_DB_ConnectionRecord* conn, DB_ScanHolderId id) {
    if (conn == nullptr || id < 0 || id >= DB_SCAN_HOLDERS)
        return nullptr;
    // A reference to the connection's slot, so the holder made on first use is stored there. If
    // the allocation fails, the slot stays null, the caller gets null, and the next call tries
    // again.
    DB_ScanHolder*& holder = conn->scan_holders[id];
    if (holder == nullptr)
        holder = static_cast<DB_ScanHolder*>(std::calloc(1, sizeof(DB_ScanHolder)));
    return holder;
}

// Empties the holder but keeps it in its slot for another scan. The pointers must be nulled, or a
// later reset or free would release the arrays twice.
void db_scan_holder_reset(DB_ScanHolder* holder) {
    for (DB_CLI_DEF& def : holder->stmt)
        dhsFreeStatement(&def);
    std::free(holder->rows);
    std::free(holder->lineage);
    holder->rows = nullptr;
    holder->lineage = nullptr;
    holder->rows_left = holder->next_row = 0;
    holder->total = 0;
    holder->at_end = 0;
    holder->active = 0;
}

void db_scan_holder_free(_DB_ConnectionRecord* conn, DB_ScanHolderId id) {
    if (conn == nullptr || id < 0 || id >= DB_SCAN_HOLDERS)
        return;
    DB_ScanHolder*& holder = conn->scan_holders[id];
    if (holder == nullptr)
        return;
    for (DB_CLI_DEF& def : holder->stmt)
        dhsFreeStatement(&def);
    std::free(holder->rows);
    std::free(holder->lineage);
    std::free(holder);
    // Clears the connection's slot through the reference, so the next db_scan_holder_get allocates
    // a new holder.
    holder = nullptr;
}

void db_held_query_free(DB_HeldQuery* query) {
    if (query == nullptr)
        return;
    // The descriptor is looked at only when in_use is set. Zeroing the query afterwards makes it
    // reusable and a second call harmless; the memory of the query itself stays with its owner.
    if (query->in_use)
        dhsFreeStatement(&query->def);
    std::free(query->values);
    std::memset(query, 0, sizeof *query);
}

// Closes only the first statement, and leaves the holder with its rows in place.
void db_close_state_parentage_scan(_DB_ConnectionRecord* conn) {
    DB_ScanHolder* holder = conn != nullptr ? conn->scan_holders[DB_SCAN_STATE_PARENTAGE] : nullptr;
    if (holder != nullptr && db_cli_is_open(&holder->stmt[0]))
        db_cli_close(&holder->stmt[0]);
}

void db_free_scan_holders(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    for (int i = 0; i < DB_SCAN_HOLDERS; ++i)
        db_scan_holder_free(conn, static_cast<DB_ScanHolderId>(i));
}

void db_free_mark_statements(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    if (conn->state_marked_prepared)
        dhsFreeStatement(&conn->state_marked);
    conn->state_marked_prepared = 0;
    // This query is allocated separately, unlike the others released here, which are part of the
    // connection record. Its contents go first, then its memory.
    if (conn->mark_modified != nullptr) {
        db_held_query_free(conn->mark_modified);
        std::free(conn->mark_modified);
        conn->mark_modified = nullptr;
    }
}

void S_free_states_queries(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    for (DB_HeldQuery& q : conn->states_queries)
        db_held_query_free(&q);
}

void S_free_state_lineages_query(_DB_ConnectionRecord* conn) {
    if (conn != nullptr)
        db_held_query_free(&conn->state_lineages_query);
}

void S_free_zel_tables_modified_queries(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    for (DB_HeldQuery& q : conn->tables_modified_queries)
        db_held_query_free(&q);
}

void db_free_statement_slots(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    for (DB_HeldQuery& q : conn->statement_slots)
        db_held_query_free(&q);
    db_generator_release(conn);
}
