// The public entries of zellistdata.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zellistdata.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

// count filters one after the other; returns count.
ZEL_ENTRY(LONG, ZE_list_filter_array,
          (FILE * file, LONG count, const ZE_FILTER* filters, const char* prefix),
          (file, count, filters, prefix))
ZEL_ENTRY(void, ZE_list_query_info,
          (FILE * file, const _ZE_QueryInfo* queryinfo, const char* prefix),
          (file, queryinfo, prefix))
ZEL_ENTRY(LONG, ZE_list_logfile_list,
          (FILE * file, LONG count, const _ZE_LogFile* list, const char* prefix),
          (file, count, list, prefix))
// An empty line between locators.
ZEL_ENTRY(LONG, ZE_list_locator_list,
          (FILE * file, LONG count, const ZE_LOCATORINFO_REC* list, const char* prefix),
          (file, count, list, prefix))
