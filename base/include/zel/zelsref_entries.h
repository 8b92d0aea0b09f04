// The public entries of spatial references, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for an entry whose public form writes the call
// trace around its implementation, ZEL_API_ENTRY for one passing to its
// implementation (name with _API added); both public forms are made in
// clcoordref_public.cpp. The public header zel_coordref.h declares the public entries
// from this list (C linkage), zelsref.h also the implementations; the
// library exports exactly these names, and its exported-symbol test reads
// the same list. Define the forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

// ---- Records (client memory only).
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_create, ZE_spatialrefinfo_create_API,
                 "ZE_spatialrefinfo_create", (ZE_SPATIALREF * spatialrefinfo), (spatialrefinfo),
                 (ZT_OPAQUE("ZE_SPATIALREFINFO", "spatialrefinfo", spatialrefinfo, "A/"),
                  ZT_NEW(spatialref, "spatialrefinfo", spatialrefinfo, "/v")))
// The target keeps its own coordinate reference, given the source's contents.
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_duplicate, ZE_spatialrefinfo_duplicate_API,
                 "ZE_spatialrefinfo_duplicate",
                 (ZE_SPATIALREF src_spatialrefinfo, ZE_SPATIALREF tgt_spatialrefinfo),
                 (src_spatialrefinfo, tgt_spatialrefinfo),
                 (ZT(spatialref, "src_spatialrefinfo", src_spatialrefinfo, "V/"),
                  ZT_OK(spatialref, "tgt_spatialrefinfo", tgt_spatialrefinfo, "A/v")))
ZEL_TRACED_ENTRY(void, ZE_spatialrefinfo_free, ZE_spatialrefinfo_free_API, "ZE_spatialrefinfo_free",
                 (ZE_SPATIALREF spatialrefinfo), (spatialrefinfo),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_get_srid, ZE_spatialrefinfo_get_srid_API,
                 "ZE_spatialrefinfo_get_srid", (ZE_SPATIALREF spatialrefinfo, LONG* srid),
                 (spatialrefinfo, srid),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT_OK(long, "srid", srid, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_get_auth_srid, ZE_spatialrefinfo_get_auth_srid_API,
                 "ZE_spatialrefinfo_get_auth_srid", (ZE_SPATIALREF spatialrefinfo, LONG* auth_srid),
                 (spatialrefinfo, auth_srid),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT_OK(long, "auth_srid", auth_srid, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_set_auth_srid, ZE_spatialrefinfo_set_auth_srid_API,
                 "ZE_spatialrefinfo_set_auth_srid", (ZE_SPATIALREF spatialrefinfo, LONG auth_srid),
                 (spatialrefinfo, auth_srid),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT(long, "auth_srid", &auth_srid, "V/")))
// auth_name holds 256 units (1 to 255 set).
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_get_auth_nameW, ZE_spatialrefinfo_get_auth_nameW_API,
                 "ZE_spatialrefinfo_get_auth_name",
                 (ZE_SPATIALREF spatialrefinfo, WCHAR* auth_name), (spatialrefinfo, auth_name),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT_OK(string, "auth_name", auth_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_set_auth_nameW, ZE_spatialrefinfo_set_auth_nameW_API,
                 "ZE_spatialrefinfo_set_auth_name",
                 (ZE_SPATIALREF spatialrefinfo, const WCHAR* auth_name),
                 (spatialrefinfo, auth_name),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT(string, "auth_name", auth_name, "V/")))
// description holds 64 units (1 to 63 set).
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_get_descriptionW, ZE_spatialrefinfo_get_descriptionW_API,
                 "ZE_spatialrefinfo_get_description",
                 (ZE_SPATIALREF spatialrefinfo, WCHAR* description), (spatialrefinfo, description),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_set_descriptionW, ZE_spatialrefinfo_set_descriptionW_API,
                 "ZE_spatialrefinfo_set_description",
                 (ZE_SPATIALREF spatialrefinfo, const WCHAR* description),
                 (spatialrefinfo, description),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT(string, "description", description, "V/")))
// Copies the record's reference into the caller's existing one.
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_get_coordref, ZE_spatialrefinfo_get_coordref_API,
                 "ZE_spatialrefinfo_get_coordref",
                 (ZE_SPATIALREF spatialrefinfo, ZE_COORDREF coordref), (spatialrefinfo, coordref),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT_OK(coordref, "coordref", coordref, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_spatialrefinfo_set_coordref, ZE_spatialrefinfo_set_coordref_API,
                 "ZE_spatialrefinfo_set_coordref",
                 (ZE_SPATIALREF spatialrefinfo, ZE_COORDREF coordref), (spatialrefinfo, coordref),
                 (ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/"),
                  ZT(coordref, "coordref", coordref, "V/")))

// ---- Entries on the server.
// The entry made, or the equal one that exists, is read back into the record
// (its srid set); -1017 warns that the server keeps no cluster tolerances.
ZEL_TRACED_ENTRY(int, ZE_spatialref_create, ZE_spatialref_create_API, "ZE_spatialref_create",
                 (ZE_CONNECTION handle, ZE_SPATIALREF spatialrefinfo), (handle, spatialrefinfo),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/v")))
ZEL_TRACED_ENTRY(int, ZE_spatialref_alter, ZE_spatialref_alter_API, "ZE_spatialref_alter",
                 (ZE_CONNECTION handle, ZE_SPATIALREF spatialrefinfo), (handle, spatialrefinfo),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(spatialref, "spatialrefinfo", spatialrefinfo, "V/v")))
ZEL_TRACED_ENTRY(int, ZE_spatialref_delete, ZE_spatialref_delete_API, "ZE_spatialref_delete",
                 (ZE_CONNECTION handle, LONG srid), (handle, srid),
                 (ZT(connection, "handle", handle, "A/"), ZT(long, "srid", &srid, "V/")))
ZEL_TRACED_ENTRY(int, ZE_spatialref_get_info, ZE_spatialref_get_info_API, "ZE_spatialref_get_info",
                 (ZE_CONNECTION handle, LONG srid, ZE_SPATIALREF spatialrefinfo),
                 (handle, srid, spatialrefinfo),
                 (ZT(connection, "handle", handle, "A/"), ZT(long, "srid", &srid, "V/"),
                  ZT_OK(spatialref, "spatialrefinfo", spatialrefinfo, "A/v")))
// Every entry (free with ZE_spatialref_free_info_list).
ZEL_TRACED_ENTRY(int, ZE_spatialref_get_info_list, ZE_spatialref_get_info_list_API,
                 "ZE_spatialref_get_info_list",
                 (ZE_CONNECTION handle, ZE_SPATIALREF** spatialrefinfo_list_addr, LONG* count_addr),
                 (handle, spatialrefinfo_list_addr, count_addr),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(void, "spatialrefinfo_list_addr", spatialrefinfo_list_addr, "A/"),
                  ZT_OK(long, "count_addr", count_addr, "A/v"),
                  ZT_EACH(spatialref, "spatialrefinfo[%d]",
                          ZES_trace_out_count(count_addr, spatialrefinfo_list_addr),
                          (*spatialrefinfo_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_spatialref_free_info_list, ZE_spatialref_free_info_list_API,
                 "ZE_spatialref_free_info_list", (LONG count, ZE_SPATIALREF* spatialrefinfo),
                 (count, spatialrefinfo),
                 (ZT(long, "count", &count, "V/"), ZT(void, "spatialrefinfo", spatialrefinfo, "A/"),
                  ZT_NO_RETURN))

// ---- Narrow forms of the record's texts, in the process's default code page
// (buffers of 256 bytes for the authority name, 64 for the description);
// each calls its UTF-16 entry, so the call is traced once.
ZEL_ENTRY(int, ZE_spatialrefinfo_get_auth_name, (ZE_SPATIALREF spatialrefinfo, CHAR* auth_name),
          (spatialrefinfo, auth_name))
ZEL_ENTRY(int, ZE_spatialrefinfo_set_auth_name,
          (ZE_SPATIALREF spatialrefinfo, const CHAR* auth_name), (spatialrefinfo, auth_name))
ZEL_ENTRY(int, ZE_spatialrefinfo_get_description, (ZE_SPATIALREF spatialrefinfo, CHAR* description),
          (spatialrefinfo, description))
ZEL_ENTRY(int, ZE_spatialrefinfo_set_description,
          (ZE_SPATIALREF spatialrefinfo, const CHAR* description), (spatialrefinfo, description))
