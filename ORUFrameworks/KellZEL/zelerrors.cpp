/*
 * Turns engine status codes into text: the engine's own wording is looked up and put behind a
 * prefix that names the code and the failing call, and the line is logged or handed back. Status
 * -42 gets a message about the SQL instead, and a few statuses can be replaced by the database's
 * own message.
 */
#include "zelerrors.h"

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "kellutil.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zelstream.h"

COruUString zelErrorText(long code) {
    // One unit more than the engine's limit, so a text of full length still ends in a zero.
    WCHAR text[ZE_ERR_MSG1_LEN + 1] = {0};
    if (ZE_error_get_stringW(static_cast<LONG>(code), text) != 0)
        return COruUString();
    text[ZE_ERR_MSG1_LEN] = 0;
    return COruUString(text);
}

namespace {

// "engine error <code> from <call> : <text>"
COruUString zelErrorLine(const char* name, long code) {
    COruUString line;
    Formattable a(static_cast<int32_t>(code));
    // Without a usable bundle entry the prefix is built here: -409 gives "Engine error -409 from
    // ".
    if (!getMsg(line, "kellzel", "msgZELERROR", &a) || line.isEmpty()) {
        line = COruUString("Engine error ");
        line.append(COruUString(std::to_string(code).c_str()));
        line.append(u" from ");
    }
    line.append(COruUString(name ? name : ""));
    line.append(u" : ");
    line.append(zelErrorText(code));
    return line;
}

} // namespace

extern "C" void printZELError(const char* name, long code) {
    printMsg(ORU_LEVEL_ERROR, zelErrorLine(name, code));
}

extern "C" bool isZELErrorFatal(long code) {
    return code == -10 || code == -92 || code == -409;
}

void getZELErrorMsg(const char* name, long code, COruUString& text) {
    if (code == -42) {
        // The parameter takes the SQL before text, both input and output here, is overwritten.
        Formattable sql(text);
        COruUString message;
        if (getMsg(message, "kellzel", "msgINVALIDSQL", &sql) && !message.isEmpty()) {
            text = message;
        } else {
            message = COruUString("The where clause is not valid SQL: ");
            message.append(text);
            text = message;
        }
        return;
    }
    text = zelErrorLine(name, code);
}

void getExtendedZELerror(long code, COruUString& text, ZE_CONNECTION connection, ZE_STREAM stream) {
    if (code != -188 && code != -42 && code != -51)
        return;
    ZE_ERRORW error{};
    const int rc = connection ? ZE_connection_get_ext_errorW(connection, &error)
                              : ZE_stream_get_ext_errorW(stream, &error);
    if (rc != 0)
        return;
    error.err_msg1[ZE_ERR_MSG1_LEN - 1] = 0;
    text = COruUString(error.err_msg1);
}
