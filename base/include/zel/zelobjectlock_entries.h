// The public entries of object locks, one line each, in the form zelentry.h
// describes: the descriptions' calls and the locks on the server. The public
// header zel_objectlock.h declares the public entries (C linkage),
// zelobjectlock.h also the implementations; clobjectlock.cpp defines both.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Descriptions (client memory only)
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_create, ZE_objectlockinfo_create_API, "ZE_objectlockinfo_create", (ZE_OBJECTLOCKINFO** objectlock), (objectlock), (ZT_OPAQUE("ZE_OBJECTLOCKINFO", "objectlock", objectlock, "A/"), ZT_NEW(objectlockinfo, "*objectlock", objectlock, "/av")))
// Copies the whole description over the target.
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_duplicate, ZE_objectlockinfo_duplicate_API, "ZE_objectlockinfo_duplicate", (const ZE_OBJECTLOCKINFO* src_objectlock, ZE_OBJECTLOCKINFO* tgt_objectlock), (src_objectlock, tgt_objectlock), (ZT(objectlockinfo, "src_objectlock", src_objectlock, "V/"), ZT(objectlockinfo, "tgt_objectlock", tgt_objectlock, "A/v")))
ZEL_TRACED_ENTRY(void, ZE_objectlockinfo_free, ZE_objectlockinfo_free_API, "ZE_objectlockinfo_free", (ZE_OBJECTLOCKINFO* objectlock), (objectlock), (ZT(objectlockinfo, "objectlock", objectlock, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_get_lock_mode, ZE_objectlockinfo_get_lock_mode_API, "ZE_objectlockinfo_get_lock_mode", (const ZE_OBJECTLOCKINFO* objectlock, LONG* lock_mode), (objectlock, lock_mode), (ZT(objectlockinfo, "objectlock", objectlock, "A/"), ZT_OK(long, "lock_mode", lock_mode, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_get_object_id, ZE_objectlockinfo_get_object_id_API, "ZE_objectlockinfo_get_object_id", (const ZE_OBJECTLOCKINFO* objectlock, LONG* object_id), (objectlock, object_id), (ZT(objectlockinfo, "objectlock", objectlock, "A/"), ZT_OK(long, "object_id", object_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_get_object_type, ZE_objectlockinfo_get_object_type_API, "ZE_objectlockinfo_get_object_type", (const ZE_OBJECTLOCKINFO* objectlock, LONG* object_type), (objectlock, object_type), (ZT(objectlockinfo, "objectlock", objectlock, "A/"), ZT_OK(long, "object_type", object_type, "A/v")))
// owner: room for ZE_OBJECTLOCK_OWNER_LEN units; svrpid: the holder's server.
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_get_ownerW, ZE_objectlockinfo_get_ownerW_API, "ZE_objectlockinfo_get_owner", (const ZE_OBJECTLOCKINFO* objectlock, WCHAR* owner, LONG* svrpid), (objectlock, owner, svrpid), (ZT(objectlockinfo, "objectlock", objectlock, "A/"), ZT_OK(string, "owner", owner, "A/v"), ZT_OK(long, "svrpid", svrpid, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_set_object_id, ZE_objectlockinfo_set_object_id_API, "ZE_objectlockinfo_set_object_id", (ZE_OBJECTLOCKINFO* objectlock, LONG object_id), (objectlock, object_id), (ZT(objectlockinfo, "objectlock", objectlock, "A/"), ZT(long, "object_id", &object_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_objectlockinfo_set_object_type, ZE_objectlockinfo_set_object_type_API, "ZE_objectlockinfo_set_object_type", (ZE_OBJECTLOCKINFO* objectlock, LONG object_type), (objectlock, object_type), (ZT(objectlockinfo, "objectlock", objectlock, "A/"), ZT(long, "object_type", &object_type, "V/")))

// Locks on the server. A lock mode is 0 (shared) or 1 (exclusive); the list
// holds the locks matching the example's non-zero object id, type and
// application (every lock for a null example); free it with
// ZE_objectlock_free_list.
ZEL_TRACED_ENTRY(int, ZE_objectlock_lock, ZE_objectlock_lock_API, "ZE_objectlock_lock", (ZE_CONNECTION handle, const ZE_OBJECTLOCKINFO* objectlock, LONG lock_mode), (handle, objectlock, lock_mode), (ZT(connection, "handle", handle, "A/"), ZT(objectlockinfo, "objectlock", objectlock, "V/"), ZT(long, "lock_mode", &lock_mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_objectlock_free_lock, ZE_objectlock_free_lock_API, "ZE_objectlock_free_lock", (ZE_CONNECTION handle, const ZE_OBJECTLOCKINFO* objectlock), (handle, objectlock), (ZT(connection, "handle", handle, "A/"), ZT(objectlockinfo, "objectlock", objectlock, "V/")))
ZEL_TRACED_ENTRY(int, ZE_objectlock_get_list, ZE_objectlock_get_list_API, "ZE_objectlock_get_list", (ZE_CONNECTION handle, const ZE_OBJECTLOCKINFO* example, ZE_OBJECTLOCKINFO*** lock_list, LONG* count), (handle, example, lock_list, count), (ZT(connection, "handle", handle, "A/"), ZT(objectlockinfo, "example", example, "V/"), ZT_OPAQUE("ZE_OBJECTLOCKINFO", "lock_list", lock_list, "A/"), ZT_OK(long, "count", count, "A/v")))
ZEL_TRACED_ENTRY(void, ZE_objectlock_free_list, ZE_objectlock_free_list_API, "ZE_objectlock_free_list", (LONG count, ZE_OBJECTLOCKINFO** objectlock_list), (count, objectlock_list), (ZT(long, "count", &count, "V/"), ZT_OPAQUE("ZE_OBJECTLOCKINFO", "objectlock_list", objectlock_list, "A/"), ZT_NO_RETURN))

// Untraced: the application of a description (1 on creation), and the
// narrow form of the holder's name (32 bytes, the process's code page).
ZEL_ENTRY(int, ZE_objectlockinfo_get_application_id, (const ZE_OBJECTLOCKINFO* objectlock, LONG* application_id), (objectlock, application_id))
ZEL_ENTRY(int, ZE_objectlockinfo_set_application_id, (ZE_OBJECTLOCKINFO* objectlock, LONG application_id), (objectlock, application_id))
ZEL_ENTRY(int, ZE_objectlockinfo_get_owner, (const ZE_OBJECTLOCKINFO* objectlock, CHAR* owner, LONG* svrpid), (objectlock, owner, svrpid))
