// The public entries of zellistschema.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zellistschema.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

// count server configurations, an empty line between them; returns count.
ZEL_ENTRY(LONG, ZE_list_svrInfo_list,
          (FILE * file, LONG count, const _ZE_ServerInfoRecord* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(LONG, ZE_list_xml_tag_array,
          (FILE * file, LONG count, const XMLTAG_INFO* tags, const char* prefix),
          (file, count, tags, prefix))
ZEL_ENTRY(LONG, ZE_list_rasterband_list,
          (FILE * file, LONG count, const ZE_RASBANDINFO* list, const char* prefix),
          (file, count, list, prefix))
ZEL_ENTRY(void, ZE_list_rasterattr, (FILE * file, const ZE_RASTERATTR* attr, const char* prefix),
          (file, attr, prefix))
