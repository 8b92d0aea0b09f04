// The environment switches both layers look at on every statement's road
// (ZELPRETTYSQL, ZELNOFLAGGING), kept for the process: read at their first
// use and again at every connection's open and every shared state's open,
// so a switch set or cleared in the process counts from the next connect.
// The statement builders and the stamps then no longer search the
// environment several times a request.
#pragma once

// Whether ZELPRETTYSQL is set (to anything, empty included).
bool db_env_pretty_sql();
// Whether ZELNOFLAGGING is set (to anything, empty included).
bool db_env_no_flagging();
// Reads both switches from the environment again.
void db_env_flags_reread();
