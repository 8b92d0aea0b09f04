#pragma once

// The message outputs the engine's stored procedures return after their
// other parameters: msgCode, and the message text. Internal to the layer.

#include <cstdint>

#include "dbcli.h"

struct DB_SpMessage {
    enum { kUnits = DB_CLI_SP_MSG_BYTES / 2 };
    int32_t code = 0;
    WCHAR text[kUnits] = {0};
    db2cli::SQLLEN code_ind = 0, text_ind = 0;

    // A msgCode that is neither null nor 0.
    bool failed() const { return code_ind != db2cli::SQL_NULL_DATA && code != 0; }
    // The message text, or none when it is null.
    const WCHAR* textOr(const WCHAR* none) const {
        return text_ind == db2cli::SQL_NULL_DATA ? none : text;
    }
};

// Binds the message outputs after the call's other parameters (rc is the
// answer of their binding): 0 or the failure.
inline int db_sp_bind_message(DB_CLI_DEF* def, int rc, DB_SpMessage* msg) {
    using namespace db2cli;
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &msg->code, 0,
                                       &msg->code_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, DB_SpMessage::kUnits - 1,
                                       msg->text, DB_SpMessage::kUnits, &msg->text_ind);
    return rc;
}
