// The exported raster statistics and tile geometry calls, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// The header beside this list declares them from it; the library's
// exported-symbol list is made from it. (No include guard: it is meant to
// be read more than once.)
ZEL_ENTRY(int, ZES_rasattrstats_init, (ZES_RASATTRSTATS * stats, const ZE_RASTERATTR* rasterattr),
          (stats, rasterattr))
ZEL_ENTRY(int, ZES_rasattrstats_ok, (const ZES_RASATTRSTATS* stats), (stats))
ZEL_ENTRY(int, ZES_rasattrstats_update_tileinfo,
          (ZES_RASATTRSTATS * stats, const ZE_RASTILEINFO* tile), (stats, tile))
ZEL_ENTRY(int, ZES_rasattrstats_calculate, (ZES_RASATTRSTATS * stats), (stats))
ZEL_ENTRY(int, ZES_rascolstats_init, (ZES_RASCOLSTATS * stats, const ZE_RASCOLINFO* column),
          (stats, column))
ZEL_ENTRY(int, ZES_rascolstats_ok, (const ZES_RASCOLSTATS* stats), (stats))
ZEL_ENTRY(int, ZES_rascolstats_update_rasterattr,
          (ZES_RASCOLSTATS * stats, const ZE_RASTERATTR* rasterattr,
           const ZES_RASATTRSTATS* rasattr_stats, int is_null_image),
          (stats, rasterattr, rasattr_stats, is_null_image))
ZEL_ENTRY(int, ZES_rascolstats_calculate, (ZES_RASCOLSTATS * stats), (stats))
ZEL_ENTRY(int, ZES_rasterband_alloc, (int count, ZE_RASBANDINFO*** bands), (count, bands))
ZEL_ENTRY(int, ZES_rasterattr_set_info_from_rasterbands,
          (ZE_RASTERATTR * rasterattr, int keep_origins), (rasterattr, keep_origins))
ZEL_ENTRY(int, ZES_rasterattr_get_image_size_in_tile_by_level,
          (ZE_RASTERATTR * rasterattr, LONG* tiles_across, LONG* tiles_down, LONG level),
          (rasterattr, tiles_across, tiles_down, level))
ZEL_ENTRY(int, ZES_rasterattr_get_image_tile_offset_by_level,
          (ZE_RASTERATTR * rasterattr, ZE_INT64* column, ZE_INT64* row, LONG level),
          (rasterattr, column, row, level))
