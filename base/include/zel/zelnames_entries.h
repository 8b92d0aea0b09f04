// The public name texts the library fills when the first connection is made,
// one line each:
//   ZEL_NAME_ENTRY(public name, size in UTF-16 units, text)
// zel_conn.h declares them, connect.cpp defines and fills them, and the
// exported-symbol test of the library reads the same list.
// (No include guard: it is meant to be read more than once.)

ZEL_NAME_ENTRY(ZE_ROW_IDW, 16, "ZE_ROW_ID")
ZEL_NAME_ENTRY(ZE_DEFAULT_VERSION_NAMEW, 16, "DEFAULT")
ZEL_NAME_ENTRY(ZE_QUALIFIED_DEFAULT_VERSION_NAMEW, 16, "zel.DEFAULT")
ZEL_NAME_ENTRY(ZE_PDQ_ZEL_ADDS_ROW_IDW, 24, "ZEL_ADDS_ROW_ID")
ZEL_NAME_ENTRY(ZE_PDQ_COUNT_ROW_IDW, 16, "COUNT_ROW_ID")
ZEL_NAME_ENTRY(ZE_PDQ_MIN_ZEL_STATE_IDW, 24, "MIN_ZEL_STATE_ID")
ZEL_NAME_ENTRY(ZE_PDQ_MAX_ZEL_STATE_IDW, 24, "MAX_ZEL_STATE_ID")
ZEL_NAME_ENTRY(ZE_PDQ_ZEL_DELETES_ROW_IDW, 24, "ZEL_DELETES_ROW_ID")
ZEL_NAME_ENTRY(ZE_PDQ_MIN_DELETED_ATW, 24, "MIN_DELETED_AT")
ZEL_NAME_ENTRY(ZE_PDQ_MAX_DELETED_ATW, 24, "MAX_DELETED_AT")
