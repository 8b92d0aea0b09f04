// The steps the layer operations share (svr_layer_ops.cpp).
#pragma once

#include "svr_layer.h"

struct ZE_REGINFO;
struct ZES_CHANNEL;

namespace svlayer {

// The database layer's extended error (or the code alone) kept for the
// client.
void keepXerr(srvr_info* handle, int rc);
void keepCode(srvr_info* handle, int rc);
// The connection's update unit, unless a client transaction is open.
int start(srvr_info* handle);
int commit(srvr_info* handle);
void rollback(srvr_info* handle);
// The connected user as the database keeps it (DB_NAME_OUT_UNITS units).
bool currentUser(srvr_info* handle, WCHAR* user);
// The cached layer of a table and spatial column (-20 for none).
int findLayer(srvr_info* handle, const WCHAR* table, const WCHAR* column, _ZE_LayerRecord** out);
// "OWNER.TABLE" of a layer (DB_NAME_OUT_UNITS units).
void qualifiedName(srvr_info* handle, const _ZE_LayerRecord& layer, WCHAR* out);
// The registration of a table, zeroed for an unregistered one.
int registrationOf(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg);
bool inverted(const ZE_ENVELOPE& e);
// The registration's layer mark set (has_layer) or cleared, then committed:
// 0 (also for an unregistered table) or the failure.
int svMarkRegistration(srvr_info* handle, const WCHAR* table, bool has_layer);
// A construct's texts take their place in a statement: its tables and
// where clause checked before any SQL runs (null passes): 0 or -42.
int checkConstruct(const ZE_SQL_CONSTRUCTW* construct);
// A construct read from the channel, released on every way out.
struct OwnedConstruct {
    ZE_SQL_CONSTRUCTW c;
    OwnedConstruct();
    ~OwnedConstruct();
    OwnedConstruct(const OwnedConstruct&) = delete;
    OwnedConstruct& operator=(const OwnedConstruct&) = delete;
};
// The status, then on 0 the envelope and the two further values: true
// when everything went out.
bool sendEnvelope(ZES_CHANNEL* ch, int rc, const LFLOAT envelope[4], LFLOAT first, LFLOAT second);

} // namespace svlayer
