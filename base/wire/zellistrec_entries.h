// The public entries of zellistrec.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zellistrec.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

ZEL_ENTRY(LONG, ZE_list_registration_list,
          (FILE * file, LONG count, const ZE_REGINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_metadata_list,
          (FILE * file, LONG count, const ZE_METADATAINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_registered_column_list,
          (FILE * file, SHORT count, const ZE_COLUMNINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_version_list,
          (FILE * file, LONG count, const ZE_VERSIONINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_state_list,
          (FILE * file, LONG count, const ZE_STATEINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(void, ZE_list_statecompressinfo,
          (FILE * file, const ZE_STATECOMPRESSINFO* info, const char* prefix), (file, info, prefix))
ZEL_ENTRY(LONG, ZE_list_layer_locks_list,
          (FILE * file, LONG count, const ZE_LAYER_LOCKS* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_table_lock_list,
          (FILE * file, LONG count, const ZE_TABLE_LOCK* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_version_lock_list,
          (FILE * file, LONG count, const ZE_VERSION_LOCK* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_object_lock_list,
          (FILE * file, LONG count, const ZE_OBJECTLOCKINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_instance_layer_lock_list,
          (FILE * file, LONG count, const ZE_INSTANCE_LOCK* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_instance_table_lock_list,
          (FILE * file, LONG count, const ZE_INSTANCE_TABLE_LOCK* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_instance_state_lock_list,
          (FILE * file, LONG count, const ZE_INSTANCE_STATE_LOCK* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_instance_version_lock_list,
          (FILE * file, LONG count, const ZE_INSTANCE_VERSION_LOCK* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_instance_user_list,
          (FILE * file, LONG count, const ZE_INSTANCE_USER* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(void, ZE_list_instance_status,
          (FILE * file, const ZE_INSTANCE_STATUS* status, const char* prefix),
          (file, status, prefix))
ZEL_ENTRY(LONG, ZE_list_instance_stats_lock_list,
          (FILE * file, LONG count, const ZE_INSTANCE_STATS* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_instance_list,
          (FILE * file, LONG count, const ZE_INSTANCEINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(void, ZE_list_layer_stats, (FILE * file, const ZE_LAYER_STATS* stats, const char* prefix),
          (file, stats, prefix))
ZEL_ENTRY(void, ZE_list_si_stats, (FILE * file, const ZE_SI_STATS* stats, const char* prefix),
          (file, stats, prefix))
ZEL_ENTRY(void, ZE_report_si_stats,
          (FILE * file, const ZE_SI_STATS* stats, const LFLOAT* grid_sizes, const char* prefix),
          (file, stats, grid_sizes, prefix))
ZEL_ENTRY(void, ZE_list_raster, (FILE * file, const ZE_RASTERINFO* raster, const char* prefix),
          (file, raster, prefix))
ZEL_ENTRY(void, ZE_list_rasconstraint,
          (FILE * file, const ZE_RASCONSTRAINT* constraint, const char* prefix),
          (file, constraint, prefix))
ZEL_ENTRY(LONG, ZE_list_spatialref_list,
          (FILE * file, LONG count, const ZE_SPATIALREFINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_rastercolumn_list,
          (FILE * file, LONG count, const ZE_RASCOLINFO* list, const char* prefix),
          (file, count, list, prefix))
