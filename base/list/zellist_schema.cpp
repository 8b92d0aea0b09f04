// Listings of the server configuration, XML tag arrays, raster bands and
// raster attributes.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "zellistschema.h"

namespace {

// Writes server configuration records, XML tags, raster bands and a raster attribute record to an
// open stream as lines of label, padding and value. The entry points format each field with
// lsFormat, lsText or lsTime, or name it through a small lookup, and lsLine puts the prefix in
// front and aligns the value. Parts with a layout of their own, such as envelopes and band types,
// are left to other listing functions on the same stream, so the order of the calls is the order
// of the output. A null stream or record pointer prints nothing; the array listings still return
// count.
const char* lsPrefix(const char* prefix) {
    return prefix != nullptr ? prefix : "";
}

// The padding is counted from the label with its colon and leaves the prefix out, so values line
// up within one prefix. "Alias:" at width 16 gets 10 blanks. A label with colon of width or more
// characters gets none.
void lsLine(FILE* f, const char* prefix, int width, const char* label, const std::string& value) {
    std::string head = std::string(label) + ":";
    std::fputs(lsPrefix(prefix), f);
    std::fputs(head.c_str(), f);
    for (int i = static_cast<int>(head.size()); i < width; ++i)
        std::fputc(' ', f);
    std::fputs(value.c_str(), f);
    std::fputc('\n', f);
}

std::string lsFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is a copy of a 256-byte stack buffer, cut at 255 characters. That is ample for the
// single numbers formatted here; text fields go through lsText instead, which has no such limit.
std::string lsFormat(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// Takes the array by reference so that N comes from the field's type; a plain pointer would not
// compile here. The copy gets a zero after the last unit, because a full field need not carry one.
template <size_t N> std::string lsText(const WCHAR (&field)[N], bool quoted) {
    WCHAR copy[N + 1];
    std::memcpy(copy, field, sizeof field);
    copy[N] = 0;
    return quoted ? ZES_sstr(copy) : SSTR(copy);
}

// The buffer starts out as an empty string, so the result is empty if ZES_timestr writes nothing
// into it.
std::string lsTime(LONG seconds) {
    char text[128] = "";
    ZES_timestr(static_cast<time_t>(seconds), text, sizeof text, "%c");
    return text;
}

// The buffer grows with the prefix, 8 bytes for each character plus 16, because S_mk_indent
// receives only its address. An empty prefix still leaves 16 bytes.
std::string lsDeeper(const char* prefix) {
    std::string p = lsPrefix(prefix);
    std::vector<char> out(p.size() * 8 + 16, '\0');
    S_mk_indent(p.c_str(), out.data(), 2);
    return out.data();
}

// Only 32 and 64 have names; 0 or any other number prints as UNKNOWN.
const char* lsPrecision(LONG p) {
    return p == 32 ? "Basic" : p == 64 ? "High" : "UNKNOWN";
}

// The names start at 1, so a record left at zero shows Unknown and not None.
const char* lsTrimLocking(LONG t) {
    switch (t) {
    case 1:
        return "None";
    case 2:
        return "All";
    case 3:
        return "Compress";
    default:
        return "Unknown";
    }
}

} // namespace

LONG ZE_list_svrInfo_list(FILE* f, LONG count, const _ZE_ServerInfoRecord* list,
                          const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 21;
    for (LONG i = 0; i < count; ++i) {
        const _ZE_ServerInfoRecord& s = list[i];
        if (i > 0)
            std::fputc('\n', f);
        // The label and value pairs are printed in array order, so a row's place here is its place
        // in the listing. The array is rebuilt for each record because it copies that record's
        // values.
        struct {
            const char* label;
            LONG value;
        } head[] = {
            {"Max_connections", s.max_connections},
            {"Child_timeout", s.child_timeout},
            {"Min_net_block_size", s.min_buf_size},
            {"Max_net_block_size", s.max_buf_size},
            {"Min_net_obj_count", s.min_buf_objects},
            {"Max_blob_size", s.max_blob_size},
            {"Max_mem_blob", s.blob_mem},
            {"Auto_commit_freq", s.autocommit},
            {"Max_init_feats", s.max_initial_feats},
            {"Max_distinct", s.max_distinct},
            {"Stream_pool_size", s.stream_pool_size},
            {"ShPts_buf_size", s.shape_pts_buf_size},
            {"Attr_buf_size", s.attr_buf_size},
            {"Raster_buf_size", s.raster_buf_size},
            {"Max_array_size", s.max_array_size},
            {"Max_array_bytes", s.max_array_bytes},
            {"Max_time_diff", s.max_time_diff},
            {"State_caching", s.state_caching},
            {"State_autolocking", s.state_autolocking},
            {"Layer_autolocking", s.layer_autolocking},
            {"Status", s.status},
            {"TCP_keepalive", s.tcp_keepalive},
            {"Instance_read_only", s.read_only},
        };
        for (const auto& h : head)
            lsLine(f, prefix, w, h.label, lsFormat("%d", h.value));
        lsLine(f, prefix, w, "Default_precision", lsPrecision(s.default_precision));
        lsLine(f, prefix, w, "log_path", lsText(s.log_path, true));
        lsLine(f, prefix, w, "tmp_path", lsText(s.temp_dir, true));
        lsLine(f, prefix, w, "home_path", lsText(s.home_path, true));
        // A second table, and a third below, because text lines stand between the runs of numbers.
        // Merging them would change the order of the output.
        struct {
            const char* label;
            LONG value;
        } logs[] = {
            {"Tlm_interval", s.tlm_interval},
            {"Logfile_pool_size", s.logfile_pool_size},
            {"Max_standalone_logs", s.max_standalone_logs},
            {"Allow_session_logfile", s.allow_session_logfile},
            {"Hold_log_pool_tables", s.hold_logpool_tables},
            {"dbms_id", s.dbms_id},
            {"dbms_properties", s.dbms_properties},
        };
        for (const auto& h : logs)
            lsLine(f, prefix, w, h.label, lsFormat("%d", h.value));
        lsLine(f, prefix, w, "dbms_version", lsText(s.dbms_version, true));
        lsLine(f, prefix, w, "OS_name", lsText(s.os_name, true));
        lsLine(f, prefix, w, "OS_version", lsText(s.os_version, true));
        struct {
            const char* label;
            LONG value;
        } tail[] = {
            {"LargeIdBlock", s.large_id_block},
            {"SmallIdBlock", s.small_id_block},
            {"Procstats", s.procstats},
            {"Precision10", s.precision10},
            {"Detect8XNullShape", s.detect8x_null_shape},
            {"DisableAutoReg", s.disable_autoreg},
            {"DisableDC", s.disable_dc},
        };
        for (const auto& h : tail)
            lsLine(f, prefix, w, h.label, lsFormat("%d", h.value));
        // This number is shown by name only, so an unlisted value cannot be told from the output.
        lsLine(f, prefix, w, "TrimLockingType", lsTrimLocking(s.trim_locking));
        lsLine(f, prefix, w, "MaxGridsPerFeat", lsFormat("%d", s.max_grids_per_feat));
    }
    return count;
}

LONG ZE_list_xml_tag_array(FILE* f, LONG count, const XMLTAG_INFO* tags, const char* prefix) {
    if (f == nullptr || tags == nullptr)
        return count;
    const int w = 16;
    for (LONG i = 0; i < count; ++i) {
        const XMLTAG_INFO& t = tags[i];
        lsLine(f, prefix, w, "Data Type", lsFormat("%d", t.data_type));
        lsLine(f, prefix, w, "Name", lsText(t.name, true));
        lsLine(f, prefix, w, "Alias", lsFormat("%d", t.alias));
        lsLine(f, prefix, w, "Description", lsText(t.description, true));
        lsLine(f, prefix, w, "Is Excluded", lsFormat("%d", t.excluded));
    }
    return count;
}

LONG ZE_list_rasterband_list(FILE* f, LONG count, const ZE_RASBANDINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    std::string deeper = lsDeeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_RASBANDINFO& b = list[i];
        // The blank line goes before every record but the first, so the listing does not end with
        // one.
        if (i > 0)
            std::fputc('\n', f);
        // Part of the record sits in the values array under ZE_RASBAND_ indexes and part in fields
        // of its own, so the printed order follows neither.
        lsLine(f, prefix, w, "RasterBand ID", lsFormat("%d", b.values[ZE_RASBAND_ID]));
        lsLine(f, prefix, w, "SequenceNumber", lsFormat("%d", b.values[ZE_RASBAND_SEQUENCE]));
        lsLine(f, prefix, w, "Raster ID", lsFormat("%d", b.raster_id));
        lsLine(f, prefix, w, "RasterColumn ID", lsFormat("%d", b.column_id));
        lsLine(f, prefix, w, "Update Mask", lsFormat("%u", b.update_mask));
        lsLine(f, prefix, w, "BandWidth", lsFormat("%d", b.values[ZE_RASBAND_WIDTH]));
        lsLine(f, prefix, w, "BandHeight", lsFormat("%d", b.values[ZE_RASBAND_HEIGHT]));
        lsLine(f, prefix, w, "BlockWidth", lsFormat("%d", b.values[ZE_RASBAND_BLOCK_WIDTH]));
        lsLine(f, prefix, w, "BlockHeight", lsFormat("%d", b.values[ZE_RASBAND_BLOCK_HEIGHT]));
        // At least 9 characters with 3 decimals: 12.5 prints as three blanks and 12.500, which
        // keeps the two origins aligned up to 99999.999.
        lsLine(f, prefix, w, "BlockOriginX", lsFormat("%9.3f", b.origin_x));
        lsLine(f, prefix, w, "BlockOriginY", lsFormat("%9.3f", b.origin_y));
        lsLine(f, prefix, w, "Creation Date", lsTime(b.values[ZE_RASBAND_CREATED]));
        lsLine(f, prefix, w, "Last Modified", lsTime(b.values[ZE_RASBAND_MODIFIED]));
        ZE_list_raster_band_types(f, b.values[ZE_RASBAND_TYPES], 1, prefix);
        ZE_list_raster_band_flags(f, b.values[ZE_RASBAND_FLAGS], 1, prefix);
        // The heading keeps the caller's prefix and the envelope goes one step deeper, so it reads
        // as part of this band.
        std::fprintf(f, "%sEnvelope:\n", lsPrefix(prefix));
        ZE_list_envelope(f, &b.envelope, 0, deeper.c_str());
    }
    return count;
}

// Takes one record and no count, so there is no result to return. Unlike the band listing it opens
// with a title line.
void ZE_list_rasterattr(FILE* f, const ZE_RASTERATTR* a, const char* prefix) {
    if (f == nullptr || a == nullptr)
        return;
    const int w = 18;
    std::fprintf(f, "%sRaster Attribute Record:\n", lsPrefix(prefix));
    lsLine(f, prefix, w, "Raster ID", lsFormat("%d", a->raster_id));
    lsLine(f, prefix, w, "Raster Column ID", lsFormat("%d", a->column_id));
    lsLine(f, prefix, w, "Num Bands", lsFormat("%d", a->bands));
    lsLine(f, prefix, w, "BandWidth", lsFormat("%d", a->image_width));
    lsLine(f, prefix, w, "BandHeight", lsFormat("%d", a->image_height));
    lsLine(f, prefix, w, "tileOriginX", lsFormat("%9.3f", a->origin_x));
    lsLine(f, prefix, w, "tileOriginY", lsFormat("%9.3f", a->origin_y));
    // The name is made a std::string first because two plain character pointers cannot be added.
    // The blank after it is part of the printed line.
    lsLine(f, prefix, w, "pixelType", std::string(ZES_get_pixel_type_str(a->pixel_type)) + " ");
    lsLine(f, prefix, w, "Compression", lsFormat("%d", a->compression));
    lsLine(f, prefix, w, "Max Level", lsFormat("%d", a->max_level));
    // Only the lowest bit of the first flag entry counts: 3 gives Yes, 2 gives No.
    lsLine(f, prefix, w, "SkipLevelOne", (a->flags[0] & 1) != 0 ? "Yes" : "No");
    lsLine(f, prefix, w, "Interpolation", ZES_get_interpolation_type_str(a->interpolation));
    // Mode 0 prints no line at all. 1 and 2 are named, and another number shows as a question
    // mark.
    if (a->mosaic != 0)
        lsLine(f, prefix, w, "Mosaic Mode",
               a->mosaic == 1   ? "merge"
               : a->mosaic == 2 ? "delete"
                                : "?");
    std::fprintf(f, "%sRaster Envelope:\n", lsPrefix(prefix));
    // This envelope is written with the caller's own prefix, not a deeper one, and with 1 as its
    // third argument where the bands pass 0.
    ZE_list_envelope(f, &a->envelope, 1, prefix);
}
