/* A C program of the engine's public interface: it sees only include/zel,
 * links the shared library, and answers what a few entries give it. The
 * test program loads it and compares its answers with the same calls made
 * from C++. */
#include <string.h>

#include "zel.h"

/* Sizes and offsets of the public records as C lays them out. */
enum {
    ZELCAPI_SIZE_ERROR,
    ZELCAPI_SIZE_ERRORW,
    ZELCAPI_SIZE_RELEASEW,
    ZELCAPI_SIZE_ENVELOPE,
    ZELCAPI_SIZE_SQL_CONSTRUCT,
    ZELCAPI_SIZE_SNAPPED_POINT,
    ZELCAPI_OFFSET_ERRORW_MSG2,
    ZELCAPI_OFFSET_RELEASEW_RELEASE,
    ZELCAPI_LAYOUT_COUNT
};

__attribute__((visibility("default"))) void zelcapi_layout(size_t* out) {
    out[ZELCAPI_SIZE_ERROR] = sizeof(ZE_ERROR);
    out[ZELCAPI_SIZE_ERRORW] = sizeof(ZE_ERRORW);
    out[ZELCAPI_SIZE_RELEASEW] = sizeof(ZE_RELEASEW);
    out[ZELCAPI_SIZE_ENVELOPE] = sizeof(ZE_ENVELOPE);
    out[ZELCAPI_SIZE_SQL_CONSTRUCT] = sizeof(ZE_SQL_CONSTRUCT);
    out[ZELCAPI_SIZE_SNAPPED_POINT] = sizeof(ZE_SNAPPED_POINT);
    out[ZELCAPI_OFFSET_ERRORW_MSG2] = offsetof(ZE_ERRORW, err_msg2);
    out[ZELCAPI_OFFSET_RELEASEW_RELEASE] = offsetof(ZE_RELEASEW, release);
}

/* The narrow and wide texts of an error code and their results. */
__attribute__((visibility("default"))) int zelcapi_error_texts(LONG code, CHAR* text, WCHAR* wide,
                                                               int* wide_result) {
    *wide_result = ZE_error_get_stringW(code, wide);
    return ZE_error_get_string(code, text);
}

/* The text of a code through a null connection. */
__attribute__((visibility("default"))) int zelcapi_connection_error_text(LONG code, CHAR* text) {
    return ZE_connection_get_error_string(NULL, code, text);
}

/* Calls the library refuses: a coordinate reference, an SQL construct and
 * a shape while no connection is open in it, calls on a null connection; the
 * results in that order. Freeing a null point table does nothing. */
__attribute__((visibility("default"))) void zelcapi_refusals(int* results) {
    ZE_COORDREF coordref = NULL;
    ZE_SQL_CONSTRUCT* construct = NULL;
    ZE_SHAPE shape = NULL;
    ZE_ERROR error;
    ZE_RELEASE release;
    results[0] = ZE_coordref_create(&coordref);
    results[1] = ZE_sql_construct_alloc(2, &construct);
    results[2] = ZE_connection_get_release(NULL, &release);
    results[3] = ZE_connection_get_ext_error(NULL, &error);
    results[4] = ZE_connection_set_concurrency(NULL, ZE_LOCK_POLICY);
    results[5] = ZE_trace_off();
    results[6] = ZE_shape_create(coordref, &shape);
    ZE_ptable_free(NULL);
}
