#pragma once

struct _ZE_ClientRecord;
struct _ZE_StreamRecord;
typedef _ZE_ClientRecord* ZE_CONNECTION;
typedef _ZE_StreamRecord* ZE_STREAM;

class COruUString;

// Engine status codes turned into log lines and texts, and the test of
// whether a status means that the connection is lost. The first two are
// found by name by other libraries.
extern "C" {
// Logs "engine error <code> from <call> : <the engine's text>" at level
// ERROR.
void printZELError(const char* name, long code);
// True for the codes that mean the connection to the engine or its database
// is lost (-10, -92, -409).
bool isZELErrorFatal(long code);
}

// The text printZELError would log, into `text`; for -42 (invalid SQL) the
// message names the SQL text that `text` held on entry instead.
void getZELErrorMsg(const char* name, long code, COruUString& text);
// For -188, -42 and -51 the database's own message read from the connection
// (or, without one, from the stream) replaces `text`; otherwise, or when it
// cannot be read, `text` stays as it was.
void getExtendedZELerror(long code, COruUString& text, ZE_CONNECTION connection, ZE_STREAM stream);

// The engine's fixed text of a status code (empty for codes it does not
// know).
COruUString zelErrorText(long code);
