// The entry list of locating through the server-side locator application
// ("locssa"): describing a locator's output, input fields and geometry,
// locating single records and tables on a stream, re-running a table's
// locate, and a locator's refresh. One line per entry (zelentry.h).
// (No include guard: it is meant to be read more than once.)

// The output columns the locator makes (free the array with
// ZE_locator_free_descriptionsW); a missing output answers -271.
ZEL_TRACED_ENTRY(int, ZE_locator_describe_outputW, ZE_locator_describe_outputW_API,
                 "ZE_locator_describe_output",
                 (ZE_CONNECTION handle, ZE_LOCATORINFO locator, SHORT* num_columns,
                  ZE_COLUMN_DEFW** column_defs),
                 (handle, locator, num_columns, column_defs),
                 (ZT_OPAQUE("ZE_CONNECTION", "handle", handle, "A/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/"),
                  ZT(short, "num_columns", num_columns, "/v")))
ZEL_TRACED_ENTRY(void, ZE_locator_free_descriptionsW, ZE_locator_free_descriptionsW_API,
                 "ZE_locator_free_descriptions", (ZE_COLUMN_DEFW * column_defs), (column_defs),
                 (ZT_OPAQUE("ZE_COLUMN_DEF", "column_defs", column_defs, "A/")))
// Locates the rows of a table (where clause or null) on the caller's
// stream; the located records are then fetched from it.
ZEL_TRACED_ENTRY(int, ZE_stream_locate_tableW, ZE_stream_locate_tableW_API,
                 "ZE_stream_locate_table",
                 (ZE_STREAM stream, const WCHAR* table, const WCHAR* where, ZE_LOCATORINFO locator),
                 (stream, table, where, locator),
                 (ZT(string, "table", table, "V/"), ZT(string, "where", where, "V/"),
                  ZT_OPAQUE("ZE_LOCATORINFO", "locator", locator, "A/")))
// Locates the records given as values on the caller's stream; the
// candidates are then fetched from it.
ZEL_API_ENTRY(int, ZE_stream_locate_single,
              (ZE_STREAM stream, ZE_LOCATORINFO locator, SHORT num_values,
               const ZE_INPUT_DESC* value_descriptors, void** values),
              (stream, locator, num_values, value_descriptors, values))
// The locator's input fields: per field a name (first_texts, 32 units), two
// numbers and a second text (fourth_texts, 32 units); free them with
// ZE_locator_free_input_descriptionsW.
ZEL_API_ENTRY(int, ZE_locator_describe_inputsW,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, LONG* count, WCHAR*** first_texts,
               WCHAR*** fourth_texts, LONG** second_values, LONG** third_values),
              (handle, locator, count, first_texts, fourth_texts, second_values, third_values))
ZEL_API_ENTRY(void, ZE_locator_free_input_descriptionsW,
              (LONG count, WCHAR** first_texts, WCHAR** fourth_texts, LONG* second_values,
               LONG* third_values),
              (count, first_texts, fourth_texts, second_values, third_values))
// The geometry the locator makes: a layer shape-type mask, its coordinate
// reference (into coordref) and whether it has z values and measures.
ZEL_API_ENTRY(int, ZE_locator_describe_shape,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, LONG* shape_types,
               ZE_COORDREF coordref, BOOL* is_3d, BOOL* is_measured),
              (handle, locator, shape_types, coordref, is_3d, is_measured))
// Runs the locate of a table again (a null locator: the one locator
// attached to the table).
ZEL_API_ENTRY(int, ZE_table_rematchW,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, const WCHAR* table,
               const WCHAR* where_clause),
              (handle, locator, table, where_clause))
// The locator's refresh step with a text (null: empty).
ZEL_API_ENTRY(int, ZE_locator_refreshW,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, const WCHAR* text),
              (handle, locator, text))
ZEL_API_ENTRY(int, ZE_locator_refresh,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, const CHAR* text),
              (handle, locator, text))
// Locates a table into a new output table (and a layer when the locator
// makes a geometry) and attaches the locator to it for later rematches.
ZEL_API_ENTRY(int, ZE_table_locateW,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, const WCHAR* in_table,
               const WCHAR* where_clause, LONG num_in_columns, WCHAR** in_columns,
               LONG num_key_columns, WCHAR** key_columns, LONG num_extra_key_columns,
               WCHAR** extra_key_columns, const WCHAR* out_table, const WCHAR* config_keyword),
              (handle, locator, in_table, where_clause, num_in_columns, in_columns, num_key_columns,
               key_columns, num_extra_key_columns, extra_key_columns, out_table, config_keyword))
// The 8-bit forms, through the connection's code page. The output columns
// are freed with ZE_table_free_descriptions, the input fields with
// ZE_locator_free_input_descriptions.
ZEL_API_ENTRY(int, ZE_locator_describe_output,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, SHORT* num_columns,
               ZE_COLUMN_DEF** column_defs),
              (handle, locator, num_columns, column_defs))
ZEL_API_ENTRY(int, ZE_locator_describe_inputs,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, LONG* count, CHAR*** first_texts,
               CHAR*** fourth_texts, LONG** second_values, LONG** third_values),
              (handle, locator, count, first_texts, fourth_texts, second_values, third_values))
ZEL_API_ENTRY(void, ZE_locator_free_input_descriptions,
              (LONG count, CHAR** first_texts, CHAR** fourth_texts, LONG* second_values,
               LONG* third_values),
              (count, first_texts, fourth_texts, second_values, third_values))
ZEL_API_ENTRY(int, ZE_stream_locate_table,
              (ZE_STREAM stream, const CHAR* table, const CHAR* where, ZE_LOCATORINFO locator),
              (stream, table, where, locator))
ZEL_API_ENTRY(int, ZE_table_rematch,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, const CHAR* table,
               const CHAR* where_clause),
              (handle, locator, table, where_clause))
ZEL_API_ENTRY(int, ZE_table_locate,
              (ZE_CONNECTION handle, ZE_LOCATORINFO locator, const CHAR* in_table,
               const CHAR* where_clause, LONG num_in_columns, CHAR** in_columns,
               LONG num_key_columns, CHAR** key_columns, LONG num_extra_key_columns,
               CHAR** extra_key_columns, const CHAR* out_table, const CHAR* config_keyword),
              (handle, locator, in_table, where_clause, num_in_columns, in_columns, num_key_columns,
               key_columns, num_extra_key_columns, extra_key_columns, out_table, config_keyword))
