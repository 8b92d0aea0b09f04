// Listings of the server configuration, XML tag arrays, raster bands and
// raster attributes.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "zellistline.h"
#include "zellistschema.h"

namespace {

const char* lsPrecision(LONG p) {
    return p == 32 ? "Basic" : p == 64 ? "High" : "UNKNOWN";
}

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

struct LsNumber {
    const char* label;
    LONG value;
};

// Labelled numbers, one line each.
void lsNumbers(FILE* f, const char* prefix, int width, std::initializer_list<LsNumber> numbers) {
    for (const LsNumber& n : numbers)
        zlist::line(f, prefix, width, n.label, zlist::format("%d", n.value));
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
        lsNumbers(f, prefix, w,
                  {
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
                  });
        zlist::line(f, prefix, w, "Default_precision", lsPrecision(s.default_precision));
        zlist::line(f, prefix, w, "log_path", zlist::text(s.log_path, true));
        zlist::line(f, prefix, w, "tmp_path", zlist::text(s.temp_dir, true));
        zlist::line(f, prefix, w, "home_path", zlist::text(s.home_path, true));
        lsNumbers(f, prefix, w,
                  {
                      {"Tlm_interval", s.tlm_interval},
                      {"Logfile_pool_size", s.logfile_pool_size},
                      {"Max_standalone_logs", s.max_standalone_logs},
                      {"Allow_session_logfile", s.allow_session_logfile},
                      {"Hold_log_pool_tables", s.hold_logpool_tables},
                      {"dbms_id", s.dbms_id},
                      {"dbms_properties", s.dbms_properties},
                  });
        zlist::line(f, prefix, w, "dbms_version", zlist::text(s.dbms_version, true));
        zlist::line(f, prefix, w, "OS_name", zlist::text(s.os_name, true));
        zlist::line(f, prefix, w, "OS_version", zlist::text(s.os_version, true));
        lsNumbers(f, prefix, w,
                  {
                      {"LargeIdBlock", s.large_id_block},
                      {"SmallIdBlock", s.small_id_block},
                      {"Procstats", s.procstats},
                      {"Precision10", s.precision10},
                      {"Detect8XNullShape", s.detect8x_null_shape},
                      {"DisableAutoReg", s.disable_autoreg},
                      {"DisableDC", s.disable_dc},
                  });
        zlist::line(f, prefix, w, "TrimLockingType", lsTrimLocking(s.trim_locking));
        zlist::line(f, prefix, w, "MaxGridsPerFeat", zlist::format("%d", s.max_grids_per_feat));
    }
    return count;
}

LONG ZE_list_xml_tag_array(FILE* f, LONG count, const XMLTAG_INFO* tags, const char* prefix) {
    if (f == nullptr || tags == nullptr)
        return count;
    const int w = 16;
    for (LONG i = 0; i < count; ++i) {
        const XMLTAG_INFO& t = tags[i];
        zlist::line(f, prefix, w, "Data Type", zlist::format("%d", t.data_type));
        zlist::line(f, prefix, w, "Name", zlist::text(t.name, true));
        zlist::line(f, prefix, w, "Alias", zlist::format("%d", t.alias));
        zlist::line(f, prefix, w, "Description", zlist::text(t.description, true));
        zlist::line(f, prefix, w, "Is Excluded", zlist::format("%d", t.excluded));
    }
    return count;
}

LONG ZE_list_rasterband_list(FILE* f, LONG count, const ZE_RASBANDINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    std::string deeper = zlist::deeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_RASBANDINFO& b = list[i];
        if (i > 0)
            std::fputc('\n', f);
        zlist::line(f, prefix, w, "RasterBand ID", zlist::format("%d", b.values[ZE_RASBAND_ID]));
        zlist::line(f, prefix, w, "SequenceNumber",
                    zlist::format("%d", b.values[ZE_RASBAND_SEQUENCE]));
        zlist::line(f, prefix, w, "Raster ID", zlist::format("%d", b.raster_id));
        zlist::line(f, prefix, w, "RasterColumn ID", zlist::format("%d", b.column_id));
        zlist::line(f, prefix, w, "Update Mask", zlist::format("%u", b.update_mask));
        zlist::line(f, prefix, w, "BandWidth", zlist::format("%d", b.values[ZE_RASBAND_WIDTH]));
        zlist::line(f, prefix, w, "BandHeight", zlist::format("%d", b.values[ZE_RASBAND_HEIGHT]));
        zlist::line(f, prefix, w, "BlockWidth",
                    zlist::format("%d", b.values[ZE_RASBAND_BLOCK_WIDTH]));
        zlist::line(f, prefix, w, "BlockHeight",
                    zlist::format("%d", b.values[ZE_RASBAND_BLOCK_HEIGHT]));
        zlist::line(f, prefix, w, "BlockOriginX", zlist::format("%9.3f", b.origin_x));
        zlist::line(f, prefix, w, "BlockOriginY", zlist::format("%9.3f", b.origin_y));
        zlist::line(f, prefix, w, "Creation Date", zlist::timeText(b.values[ZE_RASBAND_CREATED]));
        zlist::line(f, prefix, w, "Last Modified", zlist::timeText(b.values[ZE_RASBAND_MODIFIED]));
        ZE_list_raster_band_types(f, b.values[ZE_RASBAND_TYPES], 1, prefix);
        ZE_list_raster_band_flags(f, b.values[ZE_RASBAND_FLAGS], 1, prefix);
        std::fprintf(f, "%sEnvelope:\n", zlist::prefixOf(prefix));
        ZE_list_envelope(f, &b.envelope, 0, deeper.c_str());
    }
    return count;
}

void ZE_list_rasterattr(FILE* f, const ZE_RASTERATTR* a, const char* prefix) {
    if (f == nullptr || a == nullptr)
        return;
    const int w = 18;
    std::fprintf(f, "%sRaster Attribute Record:\n", zlist::prefixOf(prefix));
    zlist::line(f, prefix, w, "Raster ID", zlist::format("%d", a->raster_id));
    zlist::line(f, prefix, w, "Raster Column ID", zlist::format("%d", a->column_id));
    zlist::line(f, prefix, w, "Num Bands", zlist::format("%d", a->bands));
    zlist::line(f, prefix, w, "BandWidth", zlist::format("%d", a->image_width));
    zlist::line(f, prefix, w, "BandHeight", zlist::format("%d", a->image_height));
    zlist::line(f, prefix, w, "tileOriginX", zlist::format("%9.3f", a->origin_x));
    zlist::line(f, prefix, w, "tileOriginY", zlist::format("%9.3f", a->origin_y));
    zlist::line(f, prefix, w, "pixelType",
                std::string(ZES_get_pixel_type_str(a->pixel_type)) + " ");
    zlist::line(f, prefix, w, "Compression", zlist::format("%d", a->compression));
    zlist::line(f, prefix, w, "Max Level", zlist::format("%d", a->max_level));
    zlist::line(f, prefix, w, "SkipLevelOne", (a->flags & 1) != 0 ? "Yes" : "No");
    zlist::line(f, prefix, w, "Interpolation", ZES_get_interpolation_type_str(a->interpolation));
    if (a->mosaic != 0)
        zlist::line(f, prefix, w, "Mosaic Mode",
                    a->mosaic == 1   ? "merge"
                    : a->mosaic == 2 ? "delete"
                                     : "?");
    std::fprintf(f, "%sRaster Envelope:\n", zlist::prefixOf(prefix));
    ZE_list_envelope(f, &a->envelope, 1, prefix);
}
