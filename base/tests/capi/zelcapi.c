/* A C program of the engine's public interface: it sees only include/zel,
 * links the shared library, and answers what a few entries give it. The
 * test program loads it and compares its answers with the same calls made
 * from C++. */
#include <string.h>

#include "zel.h"

/* Sizes and offsets of the public records as C lays them out, in the
 * order the test program lists them; zelcapi_layout copies at most room of
 * them and answers how many there are. */
static const size_t zelcapi_layout_items[] = {
#define ZELCAPI_ITEM(expression) expression,
#include "zelcapi_layout.inc"
#undef ZELCAPI_ITEM
};

__attribute__((visibility("default"))) size_t zelcapi_layout(size_t* out, size_t room) {
    const size_t count = sizeof zelcapi_layout_items / sizeof zelcapi_layout_items[0];
    memcpy(out, zelcapi_layout_items, (room < count ? room : count) * sizeof(size_t));
    return count;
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

/* Calls of the registration, storage-keyword, transformation, log-file,
 * layer, schema, data and stream areas the library refuses while no connection is open in it, or on a
 * null connection; the results in that order. */
__attribute__((visibility("default"))) void zelcapi_area_refusals(int* results) {
    ZE_REGINFO* reginfo = NULL;
    ZE_REGINFO** reg_list = NULL;
    LONG count = -1;
    LONG application_id = 0, flag1 = 0, flag2 = 0;
    ZE_DBTUNEKEYWORD** keywords = NULL;
    ZE_DBTUNEPARAM* parameter = NULL;
    ZE_TRANSFORMINFO transform = NULL;
    ZE_VLBTABLE_TIMESTAMPA timestamp;
    CHAR table[ZE_LOGFILE_NAME_UNITS] = "T";
    ZE_LOG log = 0;
    ZE_LAYERINFO layer = NULL;
    ZE_LAYER_STATS stats;
    ZE_COLUMNINFO* column = NULL;
    SHORT num_columns = -1;
    ZE_COLUMN_DEF* column_defs = NULL;
    ZE_QUERYINFO query = NULL;
    ZE_LOCATORINFO locator = NULL;
    ZE_STREAM stream = NULL;
    ZE_STREAM_SPEC spec;
    memset(&spec, 0, sizeof spec);
    memset(&stats, 0, sizeof stats);
    memset(&timestamp, 0, sizeof timestamp);
    results[0] = ZE_reginfo_create(&reginfo);
    results[1] = ZE_reginfo_get_application_id(reginfo, &application_id, &flag1, &flag2);
    results[2] = ZE_registration_get_difference_list(NULL, 1, 2, &reg_list, &count);
    results[3] = ZE_registration_get_info(NULL, "T", reginfo);
    results[4] = ZE_dbtunekeywordinfo_create_list(1, &keywords);
    results[5] = ZE_dbtuneparameterinfo_create(&parameter);
    results[6] = ZE_vlbtable_get_timestamp(NULL, &timestamp);
    results[7] = ZE_transforminfo_create(&transform, 0);
    results[8] = ZE_log_close(NULL, 1);
    results[9] = ZE_log_open(NULL, "L", table, 1, 1, &log);
    results[10] = ZE_layerinfo_create(NULL, &layer);
    results[11] = ZE_layer_get_info(NULL, "T", "SHAPE", layer);
    results[12] = ZE_layer_get_statistics(NULL, "T", "SHAPE", &stats);
    results[13] = ZE_columninfo_create(&column);
    results[14] = ZE_table_describe(NULL, "T", &num_columns, &column_defs);
    ZE_table_free_stats(NULL);
    results[15] = ZE_queryinfo_create(&query);
    results[16] = ZE_locatorinfo_create(&locator);
    results[17] = ZE_stream_create(NULL, &stream);
    results[18] = ZE_connection_get_stream_spec(NULL, &spec);
}

/* The three cell sizes the layer-grid estimator proposes for count
 * envelopes at xy_units, and its result. */
__attribute__((visibility("default"))) int zelcapi_layergrid(const ZE_ENVELOPE* envelopes, int count,
                                                             LFLOAT xy_units, LFLOAT* sizes) {
    ZE_LAYERGRID grid = NULL;
    int rc = ZE_layergrid_create(&grid, xy_units);
    for (int i = 0; rc == ZE_SUCCESS && i < count; i++)
        rc = ZE_layergrid_apply_envelope(grid, &envelopes[i]);
    if (rc == ZE_SUCCESS)
        rc = ZE_layergrid_get_grid_sizes(grid, &sizes[0], &sizes[1], &sizes[2]);
    ZE_layergrid_free(grid);
    return rc;
}

/* Reads a storage-keyword file (every keyword, or the one named): the
 * result and the number of keywords; the list is freed. */
__attribute__((visibility("default"))) int zelcapi_dbtune_file(const WCHAR* file_name,
                                                               const WCHAR* keyword, LONG* count) {
    ZE_DBTUNEKEYWORD** list = NULL;
    int rc = ZE_dbtuneinfo_read_fileW(file_name, keyword, count, &list);
    if (rc == ZE_SUCCESS)
        ZE_dbtunekeywordinfo_free_list(*count, list);
    return rc;
}

/* A log-file description made, named and made persistent from C: the
 * first failing result (0 when none), the name read back, the delete mode
 * and the persistence it reports; the description is freed. */
__attribute__((visibility("default"))) int zelcapi_loginfo(const CHAR* name, CHAR* name_back,
                                                           LONG* delete_mode, int* persistent) {
    ZE_LOGINFO loginfo = NULL;
    int rc = ZE_loginfo_create(&loginfo);
    if (rc == ZE_SUCCESS)
        rc = ZE_loginfo_set_name(loginfo, name);
    if (rc == ZE_SUCCESS)
        rc = ZE_loginfo_set_persistence(loginfo, 1);
    if (rc == ZE_SUCCESS)
        rc = ZE_loginfo_get_name(loginfo, name_back);
    if (rc == ZE_SUCCESS)
        rc = ZE_loginfo_get_delete_mode(loginfo, delete_mode);
    *persistent = ZE_loginfo_is_persistent(loginfo);
    ZE_loginfo_free(loginfo);
    return rc;
}
