// Socket forms of the schema and administration records: the server
// configuration as a sequence of values (or the oldest raw block), index
// definitions, XML tag arrays and XML index descriptions.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_records_route.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelintercept.h"
#include "zellist.h"
#include "zellistschema.h"
#include "zelschemawire.h"
#include "zelsock.h"

namespace {

// ---- Server configuration ----------------------------------------------------------------

enum SwKind { SW_LONG, SW_TEXT };
// One step of the server configuration message: where a member sits in _ZE_ServerInfoRecord and
// how it travels. CH_write_serverInfo and CH_read_serverInfo both walk the same table of these, so
// the two directions cannot drift apart in order or in field sizes.
struct SwItem {
    SwKind kind;
    size_t at;
    int units; // texts: the field's units
};
// The member must be a 4-byte integer, because the loops copy exactly 4 bytes at this offset
// whatever its declared type is.
#define SWL(member)                                                                                \
    SwItem {                                                                                       \
        SW_LONG, offsetof(_ZE_ServerInfoRecord, member), 0                                         \
    }
// The unit count comes from the member's own array size, so resizing a text field in the record
// changes both the write cut and the read bound without an edit here.
#define SWT(member)                                                                                \
    SwItem {                                                                                       \
        SW_TEXT, offsetof(_ZE_ServerInfoRecord, member),                                           \
            static_cast<int>(sizeof(_ZE_ServerInfoRecord::member) / sizeof(WCHAR))                 \
    }

// The main order; the last two items travel only to the releases that read
// them.
const SwItem kSwOrder[] = {
    SWL(max_connections),
    SWL(child_timeout),
    SWL(min_buf_size),
    SWL(max_buf_size),
    SWL(min_buf_objects),
    SWL(max_blob_size),
    SWL(blob_mem),
    SWL(autocommit),
    SWL(max_initial_feats),
    SWL(max_distinct),
    SWL(layer_autolocking),
    SWL(stream_pool_size),
    SWL(shape_pts_buf_size),
    SWL(attr_buf_size),
    SWL(raster_buf_size),
    SWL(max_array_size),
    SWL(max_array_bytes),
    SWL(max_time_diff),
    SWL(status),
    SWL(state_caching),
    SWL(tcp_keepalive),
    SWL(read_only),
    SWL(default_precision),
    SWL(tlm_interval),
    SWL(logfile_pool_size),
    SWL(min_standalone_logs),
    SWL(max_standalone_logs),
    SWL(allow_session_logfile),
    SWL(hold_logpool_tables),
    SWL(state_autolocking),
    SWT(log_path),
    SWT(temp_dir),
    SWT(home_path),
    SWL(client_count),
    SWL(dbms_id),
    SWL(dbms_properties),
    SWT(dbms_version),
    SWT(os_name),
    SWT(os_version),
    SWL(int64_types),
    SWL(large_id_block),
    SWL(small_id_block),
    SWL(errlog_mode),
    SWL(procstats),
    SWL(precision10),
    SWL(detect8x_null_shape),
    SWL(disable_autoreg),
    SWL(disable_dc),
    SWL(trim_locking),
    SWL(max_grids_per_feat),
};
// The table holds 50 items, and swItemsFor cuts from its end. A new item therefore belongs at the
// end together with a new form; inserted earlier, it would shift what existing peers read.
const size_t kSwItems = sizeof kSwOrder / sizeof kSwOrder[0];

// Turns a wire form into the number of leading table items that travel: 50 for form 3, 49 for form
// 2 (no max_grids_per_feat) and 48 for form 1 (no trim_locking either). Form 0 is handled before
// this is called, since it uses the raw block.
size_t swItemsFor(int form) {
    return form >= 3 ? kSwItems : form == 2 ? kSwItems - 1 : kSwItems - 2;
}

// Counterpart of swItemsFor on the reading side: the items a form leaves out get fixed values, so
// the caller doesn't see whatever the record held before. The tests must follow the item counts;
// form 1 fills both members, form 2 just the grid limit and form 3 nothing.
void swFillMissing(_ZE_ServerInfoRecord* info, int form) {
    if (form < 2)
        info->trim_locking = 1;
    if (form < 3)
        info->max_grids_per_feat = 8000;
}

// Lists the record to the channel's intercept file for the given direction bit, and does nothing
// when CH_intercept_file returns null. The flush after each record keeps the trace complete up to
// the last message if the process stops.
void swLog(ZES_CHANNEL* ch, unsigned bit, const char* dir, const _ZE_ServerInfoRecord* info) {
    if (FILE* f = CH_intercept_file(ch, bit)) {
        INTERCEPT_title(f, dir, "ServerConfig:", -1);
        ZE_list_svrInfo_list(f, 1, info, "\t");
        std::fflush(f);
    }
}

// ---- Index definitions ---------------------------------------------------------------------

void idxLog(ZES_CHANNEL* ch, unsigned bit, const char* dir, SHORT count,
            const ZE_INDEX_DEFW* defs) {
    if (FILE* f = CH_intercept_file(ch, bit)) {
        INTERCEPT_title(f, dir, "INDEX_Defines:  [%d]", count);
        // The title with the count is written even when there is nothing to list, so an empty or
        // negative count still shows up in the trace.
        if (count > 0 && defs != nullptr)
            ZE_list_index_defs(f, count, defs, "\t");
        std::fflush(f);
    }
}

// cut: units of the index name that travel (0: all).
int idxWrite(ZES_CHANNEL* ch, SHORT count, const ZE_INDEX_DEFW* defs, int cut) {
    // The XDR transport has its own encoder and takes the same cut, so both transports shorten the
    // index name for older peers in the same way.
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_index_def(x, count, defs, cut);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || (count > 0 && defs == nullptr))
        return -1;
    idxLog(ch, ZE_INTERCEPT_WRITE, "W", count, defs);
    if (SO_write_short(so, count) != 0)
        return -1;
    // Order for an index: column count, then name and ascending flag of each column in turn, then
    // the index name and the unique flag. CH_read_index_def reads in exactly this order.
    for (SHORT i = 0; i < count; ++i) {
        const ZE_INDEX_DEFW& d = defs[i];
        if (d.num_columns > 0 && (d.column_name == nullptr || d.ascending == nullptr))
            return ZE_INVALID_POINTER;
        if (SO_write_short(so, d.num_columns) != 0)
            return -1;
        for (SHORT k = 0; k < d.num_columns; ++k) {
            int rc = SO_write_string(so, d.column_name[k]);
            if (rc != 0)
                return rc;
            if (SO_write_long(so, d.ascending[k]) != 0)
                return -1;
        }
        // The name is copied to a local buffer so that it can be shortened without touching the
        // caller's const record. With a cut of 31, a 40-unit name travels as its first 31 units
        // with the terminator at name[31]; a shorter name stops at its own terminator. A cut must
        // stay below ZE_INDEX_NAME_LEN, or the copy would run past this buffer.
        WCHAR name[ZE_INDEX_NAME_LEN];
        int limit = cut > 0 ? cut : ZE_INDEX_NAME_LEN - 1;
        int n = 0;
        for (; n < limit && d.index_name[n] != 0; ++n)
            name[n] = d.index_name[n];
        name[n] = 0;
        int rc = SO_write_string(so, name);
        if (rc != 0)
            return rc;
        if (SO_write_long(so, d.unique) != 0)
            return -1;
    }
    return 0;
}

// A fixed text field as it travels: no further than its own size, the last
// unit always the terminator.
template <size_t N> struct SwField {
    WCHAR text[N];
    // The copy lets the terminator be forced without changing the caller's record. N is deduced
    // from the array passed in, so the constructor takes a real array member and not a pointer.
    explicit SwField(const WCHAR (&field)[N]) {
        std::memcpy(text, field, sizeof text);
        text[N - 1] = 0;
    }
};

// ---- XML tags --------------------------------------------------------------------------------

void tagLog(ZES_CHANNEL* ch, unsigned bit, const char* dir, const XMLTAG_INFO* tags, LONG count) {
    // The count comes from the caller because the tag array itself carries none. The readers call
    // this after the last tag has arrived, so a failed read leaves no listing.
    if (FILE* f = CH_intercept_file(ch, bit)) {
        INTERCEPT_title(f, dir, "XML tag array:", -1);
        ZE_list_xml_tag_array(f, count, tags, "\t");
        std::fflush(f);
    }
}

// Sends name, data type, alias, description and excluded flag, in the order tagReadOne expects.
// Text errors are passed on with their own code, while a failed long gives -1.
int tagWriteOne(SO_SOCKET* so, const XMLTAG_INFO& t) {
    // The temporary SwField lives until the end of the full expression, so its text stays valid
    // for the whole call. Keeping the pointer for a later statement would leave it dangling.
    int rc = SO_write_string(so, SwField(t.name).text);
    if (rc != 0)
        return rc;
    if (SO_write_long(so, t.data_type) != 0 || SO_write_long(so, t.alias) != 0)
        return -1;
    rc = SO_write_string(so, SwField(t.description).text);
    if (rc != 0)
        return rc;
    return SO_write_long(so, t.excluded) != 0 ? -1 : 0;
}

// Fills the tag in place and stops at the first failure, so on a nonzero result the fields after
// the failing one keep their earlier contents. The unit limits passed to SO_read_string must match
// the array sizes in XMLTAG_INFO.
int tagReadOne(SO_SOCKET* so, XMLTAG_INFO& t) {
    int rc = SO_read_string(so, t.name, ZE_XMLTAG_NAME_UNITS);
    if (rc != 0)
        return rc;
    if (SO_read_long(so, &t.data_type) != 0 || SO_read_long(so, &t.alias) != 0)
        return -1;
    rc = SO_read_string(so, t.description, ZE_XMLTAG_DESCRIPTION_UNITS);
    if (rc != 0)
        return rc;
    return SO_read_long(so, &t.excluded) != 0 ? -1 : 0;
}

#undef SWL
#undef SWT

} // namespace

// ---- Server configuration ----------------------------------------------------------------

int ZES_serverinfo_wire_form(LONG r) {
    if (r <= 89001)
        return 0;
    // This must come before the fallthrough to form 1, which takes what is left: 89002 to 89103
    // and 90000 to 92007.
    if (r > 92008 || (r >= 89105 && r <= 89999))
        return 3;
    if (r == 92008 || r == 89104)
        return 2;
    return 1;
}

// Picks the encoding in three steps: XDR when the channel has it, the raw block for form 0,
// otherwise the table-driven sequence. CH_read_serverInfo makes the same choice from the same
// release, which is what keeps both ends in step.
int CH_write_serverInfo(ZES_CHANNEL* ch, const _ZE_ServerInfoRecord* info) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_serverInfo(x, info);
    int form = ZES_serverinfo_wire_form(CH_get_release(ch));
    if (form == 0)
        return CH_write_serverInfo_TechPrv(ch, info);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || info == nullptr)
        return -1;
    swLog(ch, ZE_INTERCEPT_WRITE, "W", info);
    const unsigned char* base = reinterpret_cast<const unsigned char*>(info);
    size_t items = swItemsFor(form);
    for (size_t i = 0; i < items; ++i) {
        const SwItem& it = kSwOrder[i];
        if (it.kind == SW_LONG) {
            LONG v;
            // memcpy reads the member through its byte offset without an alignment or aliasing
            // assumption about the record.
            std::memcpy(&v, base + it.at, 4);
            if (SO_write_long(so, v) != 0)
                return -1;
        } else {
            // A field is sent only up to its own size.
            WCHAR text[ZE_SERVERINFO_PATH_UNITS];
            // The buffer is sized for a path, so no text item in the table may have more than
            // ZE_SERVERINFO_PATH_UNITS units. A longer field would overrun it here.
            std::memcpy(text, base + it.at, sizeof(WCHAR) * static_cast<size_t>(it.units));
            text[it.units - 1] = 0;
            int rc = SO_write_string(so, text);
            if (rc != 0)
                return rc;
        }
    }
    return 0;
}

// Writes straight into the caller's record, so a failure part way leaves the items read so far in
// place. The record should be used only when the result is 0.
int CH_read_serverInfo(ZES_CHANNEL* ch, _ZE_ServerInfoRecord* info) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_serverInfo(x, info);
    int form = ZES_serverinfo_wire_form(CH_get_release(ch));
    if (form == 0)
        return CH_read_serverInfo_TechPrv(ch, info);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || info == nullptr)
        return -1;
    unsigned char* base = reinterpret_cast<unsigned char*>(info);
    size_t items = swItemsFor(form);
    for (size_t i = 0; i < items; ++i) {
        const SwItem& it = kSwOrder[i];
        if (it.kind == SW_LONG) {
            LONG v = 0;
            if (SO_read_long(so, &v) != 0)
                return -1;
            std::memcpy(base + it.at, &v, 4);
        } else {
            int rc = SO_read_string(so, reinterpret_cast<WCHAR*>(base + it.at),
                                    static_cast<size_t>(it.units));
            if (rc != 0)
                return rc;
        }
    }
    // The missing items are filled before logging, so the trace shows the record as the caller
    // will see it and not just what was received.
    swFillMissing(info, form);
    swLog(ch, ZE_INTERCEPT_READ, "R", info);
    return 0;
}

// Builds the whole fixed-size block in memory and sends it with one call. The head is a run of
// 32-bit words and the three paths follow in 512-byte fields, at offsets 152, 664 and 1176.
int CH_write_serverInfo_TechPrv(ZES_CHANNEL* ch, const _ZE_ServerInfoRecord* info) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_serverInfo_TechPrv(x, info);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || info == nullptr)
        return -1;
    swLog(ch, ZE_INTERCEPT_WRITE, "W", info);
    // The zero fill matters: an empty path is skipped below and its field must then read as an
    // empty string, and bytes not written by this function must not carry stack contents.
    unsigned char b[ZE_SERVERINFO_TECHPRV_BYTES] = {};
    const unsigned char* base = reinterpret_cast<const unsigned char*>(info);
    // The words are taken from the start of the record by position, not by name. The first
    // ZE_SERVERINFO_HEAD_WORDS members must therefore stay 4 bytes wide, contiguous and in their
    // present order.
    for (int w = 0; w < ZE_SERVERINFO_HEAD_WORDS; ++w) {
        LONG v;
        std::memcpy(&v, base + 4 * w, 4);
        zwPutU32(b + 4 * w, static_cast<uint32_t>(v));
    }
    const WCHAR* paths[3] = {info->log_path, info->temp_dir, info->home_path};
    for (int p = 0; p < 3; ++p) {
        if (paths[p][0] == 0)
            continue;
        WCHAR copy[ZE_SERVERINFO_PATH_UNITS];
        std::memcpy(copy, paths[p], sizeof copy);
        copy[ZE_SERVERINFO_PATH_UNITS - 1] = 0;
        int len = 0;
        // The text is converted into the field with 512 bytes as the bound, so a path that does
        // not convert within it ends the write before anything has been sent.
        int rc = CH_encode_text(ch, reinterpret_cast<char*>(b + 152 + 512 * p), 512, copy, &len);
        if (rc != 0)
            return rc;
    }
    return SO_writen(so, b, sizeof b) == static_cast<long>(sizeof b) ? 0 : -1;
}

int CH_read_serverInfo_TechPrv(ZES_CHANNEL* ch, _ZE_ServerInfoRecord* info) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_serverInfo_TechPrv(x, info);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || info == nullptr)
        return -1;
    unsigned char b[ZE_SERVERINFO_TECHPRV_BYTES];
    // The block has a fixed length, so a short read is a failure and the record is left untouched
    // in that case.
    if (SO_readn(so, b, sizeof b) != static_cast<long>(sizeof b))
        return -1;
    unsigned char* base = reinterpret_cast<unsigned char*>(info);
    for (int w = 0; w < ZE_SERVERINFO_HEAD_WORDS; ++w) {
        LONG v = static_cast<LONG>(zwGetU32(b + 4 * w));
        std::memcpy(base + 4 * w, &v, 4);
    }
    WCHAR* paths[3] = {info->log_path, info->temp_dir, info->home_path};
    for (int p = 0; p < 3; ++p) {
        // The extra byte gives strlen an end even when a path fills all 512 bytes of its field
        // without a terminator.
        char field[513];
        std::memcpy(field, b + 152 + 512 * p, 512);
        field[512] = '\0';
        // The length handed to the decoder includes the terminator, so an empty field gives 1.
        // That case is settled here by storing an empty string, without calling the decoder.
        int len = static_cast<int>(std::strlen(field)) + 1;
        if (len == 1) {
            paths[p][0] = 0;
            continue;
        }
        int rc = CH_decode_text(ch, paths[p], ZE_SERVERINFO_PATH_UNITS, field, &len);
        if (rc != 0)
            return rc;
    }
    // Set after the head words so that it wins over anything copied from the block; 1 is the same
    // value swFillMissing gives to peers that don't send the item.
    info->trim_locking = 1;
    swLog(ch, ZE_INTERCEPT_READ, "R", info);
    return 0;
}

// ---- Index definitions ---------------------------------------------------------------------

int CH_write_index_def(ZES_CHANNEL* ch, SHORT count, const ZE_INDEX_DEFW* defs) {
    if (CH_use_older_form(ch))
        return CH_write_index_def_91(ch, count, defs);
    return idxWrite(ch, count, defs, 0);
}

int CH_write_index_def_91(ZES_CHANNEL* ch, SHORT count, const ZE_INDEX_DEFW* defs) {
    return idxWrite(ch, count, defs, 31);
}

// Allocates the array and hands it to the caller only on full success; on failures after the
// argument check the outputs stay 0 and null. Zero or negative counts are a valid empty result.
int CH_read_index_def(ZES_CHANNEL* ch, SHORT* count, ZE_INDEX_DEFW** defs) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_index_def(x, count, defs);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || count == nullptr || defs == nullptr)
        return -1;
    *count = 0;
    *defs = nullptr;
    SHORT n = 0;
    if (SO_read_short(so, &n) != 0)
        return -1;
    if (n <= 0)
        return 0;
    size_t limit = CH_get_wire_limit(ch);
    // The count comes from the peer, so the array's size is checked against the channel's wire
    // limit before memory is requested for it.
    if (static_cast<size_t>(n) * sizeof(ZE_INDEX_DEFW) > limit)
        return SO_fail(so);
    auto* out =
        static_cast<ZE_INDEX_DEFW*>(ZES_calloc(static_cast<size_t>(n), sizeof(ZE_INDEX_DEFW)));
    if (out == nullptr)
        return ZE_INTERNAL_NOMEM;
    int rc = 0;
    // Running total of memory for the whole message. Checking columns per index alone would let
    // many indexes, each within the limit, add up to far more than it.
    size_t used = static_cast<size_t>(n) * sizeof(ZE_INDEX_DEFW);
    for (SHORT i = 0; i < n && rc == 0; ++i) {
        ZE_INDEX_DEFW& d = out[i];
        SHORT k = 0;
        if (SO_read_short(so, &k) != 0) {
            rc = -1;
            break;
        }
        if (k < 0) {
            rc = SO_fail(so);
            break;
        }
        // Each column is charged for its name pointer, its name buffer and its ascending flag. The
        // sum is tested before the column arrays are allocated.
        used += static_cast<size_t>(k) *
                (sizeof(WCHAR*) + sizeof(WCHAR) * ZE_INDEX_DEF_COLUMN_UNITS + sizeof(BOOL));
        if (used > limit) {
            rc = SO_fail(so);
            break;
        }
        if (k > 0 && ZES_index_def_alloc_columns(&d, k) != 0) {
            rc = ZE_INTERNAL_NOMEM;
            break;
        }
        for (SHORT c = 0; c < k && rc == 0; ++c) {
            rc = SO_read_string(so, d.column_name[c], ZE_INDEX_DEF_COLUMN_UNITS);
            if (rc == 0 && SO_read_long(so, &d.ascending[c]) != 0)
                rc = -1;
        }
        if (rc == 0)
            rc = SO_read_string(so, d.index_name, ZE_INDEX_NAME_LEN);
        if (rc == 0 && SO_read_long(so, &d.unique) != 0)
            rc = -1;
    }
    if (rc != 0) {
        // All n entries are passed, including those not yet reached. They come from a zeroed
        // allocation, so their pointers are null and not indeterminate.
        ZE_table_free_index_descriptionsW_API(n, out);
        return rc;
    }
    idxLog(ch, ZE_INTERCEPT_READ, "R", n, out);
    *count = n;
    *defs = out;
    return 0;
}

// ---- XML records ----------------------------------------------------------------------------

int CH_write_xml_tag_array(ZES_CHANNEL* ch, const XMLTAG_INFO* tags, LONG count) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_write_xml_tag_array(x, tags, count);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || (count > 0 && tags == nullptr))
        return -1;
    tagLog(ch, ZE_INTERCEPT_WRITE, "W", tags, count);
    for (LONG i = 0; i < count; ++i) {
        int rc = tagWriteOne(so, tags[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The array must already have room for count tags. The caller checks the count against the wire
// limit and allocates, since this function cannot tell how large the array is.
int CH_read_xml_tag_array(ZES_CHANNEL* ch, XMLTAG_INFO* tags, LONG count) {
    if (XDR* x = CH_get_xdr(ch))
        return XDR_read_xml_tag_array(x, tags, count);
    SO_SOCKET* so = CH_get_socket(ch);
    if (so == nullptr || (count > 0 && tags == nullptr))
        return -1;
    for (LONG i = 0; i < count; ++i) {
        int rc = tagReadOne(so, tags[i]);
        if (rc != 0)
            return rc;
    }
    tagLog(ch, ZE_INTERCEPT_READ, "R", tags, count);
    return 0;
}

// Uses the channel-level calls and not the socket directly, so one body serves XDR and socket
// peers alike. The tag pointer is checked before the first write, so a bad record sends nothing.
int CH_write_xml_index(ZES_CHANNEL* ch, const _ZE_XmlIndexInfo* x) {
    if (x == nullptr)
        return -1;
    if (x->num_tags > 0 && x->tags == nullptr)
        return ZE_INVALID_POINTER;
    int rc = CH_write_long(ch, x->index_type);
    if (rc == 0)
        rc = CH_write_string(ch, SwField(x->owner).text);
    if (rc == 0)
        rc = CH_write_string(ch, SwField(x->name).text);
    if (rc == 0)
        rc = CH_write_string(ch, SwField(x->description).text);
    if (rc == 0)
        rc = CH_write_long(ch, x->num_tags);
    if (rc == 0 && x->num_tags > 0)
        rc = CH_write_xml_tag_array(ch, x->tags, x->num_tags);
    return rc;
}

int CH_read_xml_index(ZES_CHANNEL* ch, _ZE_XmlIndexInfo* x) {
    if (x == nullptr)
        return -1;
    // Old tags are released first so that a record can be read into repeatedly. The record must
    // therefore be zeroed or hold valid tags on entry, not be uninitialised memory.
    ZES_xmlindex_free_tags(x);
    int rc = CH_read_long(ch, &x->index_type);
    if (rc == 0)
        rc = CH_read_string(ch, x->owner, ZE_XMLINDEX_OWNER_UNITS);
    if (rc == 0)
        rc = CH_read_string(ch, x->name, ZE_XMLINDEX_NAME_UNITS);
    if (rc == 0)
        rc = CH_read_string(ch, x->description, ZE_XMLINDEX_DESCRIPTION_UNITS);
    LONG n = 0;
    if (rc == 0)
        rc = CH_read_long(ch, &n);
    if (rc != 0 || n <= 0)
        return rc;
    // Dividing the limit keeps the comparison free of overflow, whereas multiplying a large count
    // by the record size could wrap where size_t is narrow.
    if (static_cast<size_t>(n) > CH_get_wire_limit(ch) / sizeof(XMLTAG_INFO))
        return SO_fail(CH_get_socket(ch));
    auto* tags = static_cast<XMLTAG_INFO*>(ZES_calloc(static_cast<size_t>(n), sizeof(XMLTAG_INFO)));
    if (tags == nullptr)
        return ZE_INTERNAL_NOMEM;
    for (LONG i = 0; i < n; ++i)
        ZES_initialize_xmltag(&tags[i]);
    // The record takes ownership before the tags are read. If the read then fails, the array is
    // still reachable through x and goes with its next ZES_xmlindex_free_tags.
    x->tags = tags;
    x->num_tags = n;
    return CH_read_xml_tag_array(ch, tags, n);
}
