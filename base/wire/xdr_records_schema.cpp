// XDR codecs of the schema and administration records: the server
// configuration in its four forms, the listener's instance configuration in
// its four forms, XML tags, and the message and request records.
#include <cstddef>
#include <cstring>

#include "zelschemawire.h"
#include "zelxdrrec.h"

namespace {

enum SxKind { SX_LONG, SX_ULONG, SX_INT, SX_BOOL, SX_TEXT, SX_ZERO };
struct SxField {
    SxKind kind;
    size_t at;
    int units; // texts: the field's capacity in units
};

// A text through the stream's coder, in the coder's form.
bool sxText(XDR* xdrs, WCHAR* field, int units) {
    auto* c = reinterpret_cast<ZES_XDR_TEXT*>(xdrs->x_public);
    if (c == nullptr)
        return false;
    return c->current ? xdr_STRING(xdrs, field, units) != 0
                      : xdr_STRING_91(xdrs, field, units) != 0;
}

bool sxWalk(XDR* xdrs, void* record, const SxField* fields, size_t count) {
    if (xdrs == nullptr || record == nullptr)
        return false;
    unsigned char* base = static_cast<unsigned char*>(record);
    for (size_t i = 0; i < count; ++i) {
        const SxField& f = fields[i];
        unsigned char* m = base + f.at;
        int32_t v;
        std::memcpy(&v, m, 4);
        bool ok = true;
        switch (f.kind) {
        case SX_LONG:
        case SX_INT:
            ok = xdr_int32_t(xdrs, &v) != 0;
            break;
        case SX_ULONG: {
            uint32_t u = static_cast<uint32_t>(v);
            ok = xdr_u_int32_t(xdrs, &u) != 0;
            v = static_cast<int32_t>(u);
            break;
        }
        case SX_BOOL: {
            bool_t b = v != 0;
            ok = xdr_bool(xdrs, &b) != 0;
            v = b ? 1 : 0;
            break;
        }
        case SX_TEXT:
            if (!sxText(xdrs, reinterpret_cast<WCHAR*>(m), f.units))
                return false;
            continue;
        case SX_ZERO:
            if (xdrs->x_op == XDR_DECODE)
                std::memset(m, 0, 4);
            continue;
        }
        if (!ok)
            return false;
        if (xdrs->x_op == XDR_DECODE)
            std::memcpy(m, &v, 4);
    }
    return true;
}

template <size_t N> bool sxCodec(XDR* xdrs, void* record, const SxField (&fields)[N]) {
    return sxWalk(xdrs, record, fields, N);
}

// One entry of a record's table.
#define SX_FIELD(kind, record, member, units)                                                      \
    SxField {                                                                                      \
        kind, offsetof(record, member), units                                                      \
    }

// ---- Server configuration ---------------------------------------------------------------

#define SVL(member) SX_FIELD(SX_LONG, _ZE_ServerInfoRecord, member, 0)
#define SVB(member) SX_FIELD(SX_BOOL, _ZE_ServerInfoRecord, member, 0)
#define SVT(member, n) SX_FIELD(SX_TEXT, _ZE_ServerInfoRecord, member, n)

const SxField kSxServerInfo91[] = {
    SVL(max_connections),
    SVL(child_timeout),
    SVL(min_buf_size),
    SVL(max_buf_size),
    SVL(min_buf_objects),
    SVL(max_blob_size),
    SVL(blob_mem),
    SVL(autocommit),
    SVL(max_initial_feats),
    SVL(max_distinct),
    SVB(layer_autolocking),
    SVL(stream_pool_size),
    SVL(shape_pts_buf_size),
    SVL(attr_buf_size),
    SVL(raster_buf_size),
    SVL(max_array_size),
    SVL(max_array_bytes),
    SVL(max_time_diff),
    SVL(status),
    SVB(state_caching),
    SVB(tcp_keepalive),
    SVB(read_only),
    SVL(default_precision),
    SVL(tlm_interval),
    SVL(logfile_pool_size),
    SVL(min_standalone_logs),
    SVL(max_standalone_logs),
    SVB(allow_session_logfile),
    SVB(hold_logpool_tables),
    SVB(state_autolocking),
    SVT(log_path, 512),
    SVT(temp_dir, 512),
    SVT(home_path, 512),
    SVL(client_count),
    SVL(dbms_id),
    SVL(dbms_properties),
    SVT(dbms_version, 128),
    SVT(os_name, 64),
    SVT(os_version, 128),
    SVB(int64_types),
    SVL(large_id_block),
    SVL(small_id_block),
    SVL(errlog_mode),
    SVL(procstats),
    SVB(precision10),
    SVB(detect8x_null_shape),
    SVB(disable_autoreg),
    SVB(disable_dc),
};

const SxField kSxServerInfoTechPrv[] = {
    SVL(max_connections),
    SVL(child_timeout),
    SVL(min_buf_size),
    SVL(max_buf_size),
    SVL(min_buf_objects),
    SVL(max_blob_size),
    SVL(blob_mem),
    SVL(autocommit),
    SVL(max_initial_feats),
    SVL(max_distinct),
    SVL(reserved68),
    SVL(stream_pool_size),
    SVL(shape_pts_buf_size),
    SVL(attr_buf_size),
    SVL(raster_buf_size),
    SVL(max_array_size),
    SVL(max_array_bytes),
    SVL(max_time_diff),
    SVL(status),
    SVB(state_caching),
    SVB(tcp_keepalive),
    SVB(read_only),
    SVL(default_precision),
    SVL(tlm_interval),
    SVB(state_autolocking),
    SVT(log_path, 512),
    SVT(temp_dir, 512),
    SVT(home_path, 512),
};

// ---- Instance configuration ------------------------------------------------------------

#define ICL(member) SX_FIELD(SX_LONG, ZE_INSTANCE_CONFIGW, member, 0)
#define ICI(member) SX_FIELD(SX_INT, ZE_INSTANCE_CONFIGW, member, 0)
#define ICZ(member) SX_FIELD(SX_ZERO, ZE_INSTANCE_CONFIGW, member, 0)
#define ICT(member) SX_FIELD(SX_TEXT, ZE_INSTANCE_CONFIGW, member, ZE_INSTANCE_CONFIG_PATH_LEN)

// The record's first 27 longs, the paths and what follows them (801).
const SxField kSxInstance801[] = {
    ICL(max_connections),
    ICL(max_locks),
    ICL(reserved8[0]),
    ICL(reserved8[1]),
    ICL(reserved8[2]),
    ICL(child_timeout),
    ICL(min_net_block_size),
    ICL(max_net_block_size),
    ICL(min_net_obj_count),
    ICL(max_mem_dissolve),
    ICL(max_blob_size),
    ICL(max_mem_blob),
    ICL(auto_commit_freq),
    ICL(max_init_feats),
    ICL(max_distinct),
    ICL(max_streams),
    ICL(reserved64),
    ICL(max_layers),
    ICL(max_registrations),
    ICL(reserved76),
    ICL(shape_point_buf_size),
    ICL(attribute_buf_size),
    ICL(blob_buf_size),
    ICL(reserved92),
    ICL(max_array_size),
    ICL(max_array_bytes),
    ICL(max_time_diff),
    ICT(home_path),
    ICT(log_path),
    ICT(tmp_path),
    ICL(dbms_id),
    ICL(client_count),
    ICL(reserved3184),
    ICI(state_caching),
    ICI(tcp_keepalive),
};
const SxField kSxInstance83Tail[] = {ICI(instance_read_only)};
const SxField kSxInstanceTail[] = {
    ICL(default_precision),
    SX_FIELD(SX_BOOL, ZE_INSTANCE_CONFIGW, state_autolocking, 0),
};
const SxField kSxInstance30[] = {
    ICL(max_connections),
    ICL(max_locks),
    ICZ(reserved8[0]),
    ICZ(reserved8[1]),
    ICL(child_timeout),
    ICL(min_net_block_size),
    ICL(max_net_block_size),
    ICL(min_net_obj_count),
    ICL(max_mem_dissolve),
    ICL(max_blob_size),
    ICL(max_mem_blob),
    ICL(auto_commit_freq),
    ICL(max_init_feats),
    ICL(max_distinct),
    ICL(max_streams),
    ICZ(reserved64),
    ICL(max_layers),
    ICZ(max_registrations),
    ICL(shape_point_buf_size),
    ICL(attribute_buf_size),
    ICL(blob_buf_size),
    ICL(max_array_size),
    ICL(max_array_bytes),
    ICL(max_time_diff),
    ICT(home_path),
    ICT(log_path),
    ICT(tmp_path),
    ICL(dbms_id),
    ICL(client_count),
};

// ---- XML tag -------------------------------------------------------------------------------

const SxField kSxXmlTag[] = {
    SX_FIELD(SX_TEXT, XMLTAG_INFO, name, ZE_XMLTAG_NAME_UNITS),
    SX_FIELD(SX_LONG, XMLTAG_INFO, data_type, 0),
    SX_FIELD(SX_LONG, XMLTAG_INFO, alias, 0),
    SX_FIELD(SX_TEXT, XMLTAG_INFO, description, ZE_XMLTAG_DESCRIPTION_UNITS),
    SX_FIELD(SX_BOOL, XMLTAG_INFO, excluded, 0),
};

// An inline text of at most max bytes in a field of max + 1 bytes.
bool sxInline(XDR* xdrs, char* field, u_int max) {
    if (xdrs->x_op == XDR_ENCODE)
        field[max] = '\0';
    char* p = field;
    if (!xdr_string(xdrs, &p, max))
        return false;
    return true;
}

// A 32-bit word of a record both ways.
bool sxLong(XDR* xdrs, LONG* value) {
    int32_t v = *value;
    if (!xdr_int32_t(xdrs, &v))
        return false;
    *value = v;
    return true;
}

} // namespace

bool_t xdr_ZE_XMLTAGINFO_RECORD(XDR* xdrs, XMLTAG_INFO* tag) {
    return sxCodec(xdrs, tag, kSxXmlTag);
}

bool_t xdr_SERVERINFO_91(XDR* xdrs, _ZE_ServerInfoRecord* info) {
    return sxCodec(xdrs, info, kSxServerInfo91);
}

bool_t xdr_SERVERINFO_92b1(XDR* xdrs, _ZE_ServerInfoRecord* info) {
    static const SxField tail[] = {SVL(trim_locking)};
    return xdr_SERVERINFO_91(xdrs, info) && sxCodec(xdrs, info, tail);
}

bool_t xdr_SERVERINFO(XDR* xdrs, _ZE_ServerInfoRecord* info) {
    static const SxField tail[] = {SVL(max_grids_per_feat)};
    return xdr_SERVERINFO_92b1(xdrs, info) && sxCodec(xdrs, info, tail);
}

bool_t xdr_SERVERINFO_TechPrv(XDR* xdrs, _ZE_ServerInfoRecord* info) {
    if (!sxCodec(xdrs, info, kSxServerInfoTechPrv))
        return false;
    if (xdrs->x_op == XDR_DECODE)
        info->trim_locking = 1;
    return true;
}

bool_t xdr_SERVERINFO_ByRelease(XDR* xdrs, _ZE_ServerInfoRecord* info, LONG release) {
    int form = ZES_serverinfo_wire_form(release);
    bool ok = form == 0   ? xdr_SERVERINFO_TechPrv(xdrs, info)
              : form == 1 ? xdr_SERVERINFO_91(xdrs, info)
              : form == 2 ? xdr_SERVERINFO_92b1(xdrs, info)
                          : xdr_SERVERINFO(xdrs, info);
    if (!ok)
        return false;
    if (xdrs->x_op == XDR_DECODE) {
        if (form == 1)
            info->trim_locking = 1;
        if (form == 1 || form == 2)
            info->max_grids_per_feat = 8000;
    }
    return true;
}

bool_t xdr_ZE_INSTANCE_CONFIG_801(XDR* xdrs, ZE_INSTANCE_CONFIGW* config) {
    return sxCodec(xdrs, config, kSxInstance801);
}

bool_t xdr_ZE_INSTANCE_CONFIG_83(XDR* xdrs, ZE_INSTANCE_CONFIGW* config) {
    return xdr_ZE_INSTANCE_CONFIG_801(xdrs, config) && sxCodec(xdrs, config, kSxInstance83Tail);
}

bool_t xdr_ZE_INSTANCE_CONFIG(XDR* xdrs, ZE_INSTANCE_CONFIGW* config) {
    return xdr_ZE_INSTANCE_CONFIG_83(xdrs, config) && sxCodec(xdrs, config, kSxInstanceTail);
}

bool_t xdr_ZE_INSTANCE_CONFIG_30(XDR* xdrs, ZE_INSTANCE_CONFIGW* config) {
    return sxCodec(xdrs, config, kSxInstance30);
}

bool_t xdr_MESSAGE(XDR* xdrs, ZES_XDR_MESSAGE* m) {
    if (xdrs == nullptr || m == nullptr)
        return false;
    if (!sxLong(xdrs, &m->code))
        return false;
    return sxInline(xdrs, m->text, ZES_XDR_MESSAGE_TEXT);
}

bool_t xdr_REQUEST(XDR* xdrs, ZES_XDR_REQUEST* r) {
    if (xdrs == nullptr || r == nullptr)
        return false;
    if (!sxLong(xdrs, &r->kind))
        return false;
    if (!sxInline(xdrs, r->text1, 64) || !sxInline(xdrs, r->text2, 32) ||
        !sxInline(xdrs, r->text3, 32) || !sxInline(xdrs, r->text4, 32) ||
        !sxInline(xdrs, r->text5, 32) || !sxInline(xdrs, r->text6, 10))
        return false;
    for (LONG& v : r->values)
        if (!sxLong(xdrs, &v))
            return false;
    return true;
}

#undef SX_FIELD
#undef SVL
#undef SVB
#undef SVT
#undef ICL
#undef ICI
#undef ICZ
#undef ICT
