// The geocoding rule files of the instance: rows of the administrator's
// table "GCDRULES" (STYLE, TYPE and DATA), moved to and from files through
// the public stream calls. Not traced themselves (the stream and query calls
// they make are). One line each in the form zelentry.h describes; the
// public header zel_gcdrule.h declares them, clgcdrule.cpp defines them.
// (No include guard: it is meant to be read more than once.)

// The rule named rule_name ("us_addr.stn": style and type, any case) into
// directory/rule_name; -360 when that file exists and force_overwrite is 0.
ZEL_API_ENTRY(int, ZE_connection_export_gcdrule_fileW,
              (ZE_CONNECTION connection, const WCHAR* rule_name, const WCHAR* directory,
               BOOL force_overwrite),
              (connection, rule_name, directory, force_overwrite))
// The file at path into the table under its name's style and type; -363
// when the rule exists and force_overwrite is 0.
ZEL_API_ENTRY(int, ZE_connection_import_gcdrule_fileW,
              (ZE_CONNECTION connection, const WCHAR* path, BOOL force_overwrite),
              (connection, path, force_overwrite))
// The rule of path's style and type out of the table; -362 when there is none.
ZEL_API_ENTRY(int, ZE_connection_delete_gcdrule_fileW,
              (ZE_CONNECTION connection, const WCHAR* path), (connection, path))
// Narrow forms: texts in the connection's code page.
ZEL_API_ENTRY(int, ZE_connection_export_gcdrule_file,
              (ZE_CONNECTION connection, const CHAR* rule_name, const CHAR* directory,
               BOOL force_overwrite),
              (connection, rule_name, directory, force_overwrite))
ZEL_API_ENTRY(int, ZE_connection_import_gcdrule_file,
              (ZE_CONNECTION connection, const CHAR* path, BOOL force_overwrite),
              (connection, path, force_overwrite))
ZEL_API_ENTRY(int, ZE_connection_delete_gcdrule_file, (ZE_CONNECTION connection, const CHAR* path),
              (connection, path))
// The rule of rule_path handed to writer(data, 1, size, context), which
// answers size when it took it all.
ZEL_ENTRY(int, ZES_connection_export_gcdrule_file_proc,
          (ZE_CONNECTION connection, const WCHAR* rule_path, ZES_GCDRULE_WRITER writer,
           void* context),
          (connection, rule_path, writer, context))
// The rule table's qualified name (room for 226 units).
ZEL_ENTRY(int, ZES_connection_get_gcdrule_table_name, (ZE_CONNECTION connection, WCHAR* table),
          (connection, table))
