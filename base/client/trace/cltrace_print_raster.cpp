// Printers of the call trace for the raster records: band, raster column,
// raster query constraint, raster, raster attribute and tile descriptions.
// Each field is its label, one blank and the value, nine blanks in.
#include <cstring>

#include "cltrace_print.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

const int kIndent = 9;

void rpInt(const char* label, long long value) {
    ZES_trace_field(kIndent, static_cast<int>(std::strlen(label)) + 1, label, "%lld", value);
}
void rpDouble(const char* label, double value) {
    ZES_trace_field(kIndent, static_cast<int>(std::strlen(label)) + 1, label, "%f", value);
}
void rpBool(const char* label, long value, int width = 0) {
    ZES_trace_field(kIndent, width > 0 ? width : static_cast<int>(std::strlen(label)) + 1, label,
                    "%s", ZES_trace_bool(value));
}
template <size_t N> void rpText(const char* label, const WCHAR (&slot)[N]) {
    ZES_trace_slot_field(kIndent, static_cast<int>(std::strlen(label)) + 1, label, slot, N);
}

} // namespace

void ZES_apitrace_rasterband(const char* label, const ZE_RASBANDINFO* b, int io) {
    if (!ZES_trace_head(label, "ZE_RASBANDINFO", b, io, true))
        return;
    rpInt("rasterband id:", b->values[ZE_RASBAND_ID]);
    rpInt("sequence number:", b->values[ZE_RASBAND_SEQUENCE]);
    rpText("Band Name:", b->name);
    rpInt("rasterid:", b->raster_id);
    rpInt("rastercolumn id:", b->column_id);
    rpInt("Creation Date:", b->values[ZE_RASBAND_CREATED]);
    rpInt("Last Mod. Date:", b->values[ZE_RASBAND_MODIFIED]);
    rpInt("Band Flags:", b->values[ZE_RASBAND_FLAGS]);
    rpInt("Band Types:", b->values[ZE_RASBAND_TYPES]);
    rpInt("Band Width:", b->values[ZE_RASBAND_WIDTH]);
    rpInt("Band Height:", b->values[ZE_RASBAND_HEIGHT]);
    rpInt("Tile Width:", b->values[ZE_RASBAND_BLOCK_WIDTH]);
    rpInt("Tile Height:", b->values[ZE_RASBAND_BLOCK_HEIGHT]);
    rpInt("Update Mask:", b->update_mask);
    rpDouble("X coord block Org:", b->origin_x);
    rpDouble("Y coord block Org:", b->origin_y);
    rpInt("Update Mask:", b->update_mask);
    ZES_trace_field(kIndent, 18, "envelope minx:", "%.5f", b->envelope.minx);
    ZES_trace_field(kIndent, 18, "envelope miny:", "%.5f", b->envelope.miny);
    ZES_trace_field(kIndent, 18, "envelope maxx:", "%.5f", b->envelope.maxx);
    ZES_trace_field(kIndent, 18, "envelope maxy:", "%.5f", b->envelope.maxy);
    ZES_trace_field(kIndent, 12, "connection:", "%#llx", ZES_trace_address(b->connection));
}

void ZES_apitrace_rastercolumn(const char* label, const ZE_RASCOLINFO* c, int io) {
    if (!ZES_trace_head(label, "ZE_RASCOLINFO", c, io, true))
        return;
    rpInt("rastercolumn id:", c->id);
    rpInt("base rastercolumn id:", c->base_id);
    rpText("Column Description:", c->description);
    rpText("Business Tab owner:", c->owner);
    rpText("Table Name:", c->table);
    rpText("Raster Column:", c->column);
    rpInt("Creation Date:", c->creation_date);
    rpInt("Privileges:", c->privileges);
    rpText("Config keyword:", c->config_keyword);
    ZES_trace_field(kIndent, 18, "Minimum Image ID:", "%u", static_cast<unsigned>(c->minimum_id));
    rpInt("Column Mask:", c->mask);
}

void ZES_apitrace_rasterconstraint(const char* label, const ZE_RASCONSTRAINT* c, int io) {
    if (!ZES_trace_head(label, "ZE_RASCONSTRAINT", c, io, true))
        return;
    rpInt("number of bands:", c->band_count);
    rpInt("scaling factor:", c->level);
    rpInt("band number:", c->bands != nullptr && c->band_count > 0 ? c->bands[0] : 0);
    rpInt("minx:", c->min_column);
    rpInt("miny:", c->min_row);
    rpInt("maxx:", c->max_column);
    rpInt("maxy:", c->max_row);
    rpBool("has_envelope:", c->envelope_given, 18);
}

void ZES_apitrace_rasterinfo(const char* label, const ZE_RASTERINFO* r, int io) {
    if (!ZES_trace_head(label, "ZE_RASTERINFO", r, io, true))
        return;
    rpInt("Raster Number:", r->raster_id);
    rpInt("Raster Column Number:", r->column_id);
    rpText("Raster Description:", r->description);
}

void ZES_apitrace_rasterattr(const char* label, const ZE_RASTERATTR* a, int io) {
    if (!ZES_trace_head(label, "ZE_RASTERATTR", a, io, true))
        return;
    rpInt("raster id:", a->raster_id);
    rpInt("raster column id:", a->column_id);
    rpInt("tile width:", a->tile_width);
    rpInt("tile height:", a->tile_height);
    rpInt("band width:", a->image_width);
    rpInt("band height:", a->image_height);
    rpInt("num bands:", a->bands);
    rpInt("pixel type:", a->pixel_type);
    rpInt("compression:", a->compression);
    rpInt("max level:", a->max_level);
    rpInt("flags:", a->flags);
    rpInt("colormap length:", a->colormap_length);
    rpDouble("tile origin x:", a->origin_x);
    rpDouble("tile origin y:", a->origin_y);
    rpBool("input mode:", a->input_mode);
    rpBool("mosaic mode:", a->mosaic);
    rpBool("mask mode:", a->mask_mode);
    rpBool("import mode:", a->import_mode);
    rpBool("skip level1:", static_cast<long>(a->flags & 1u));
    rpBool("set null data:", a->set_null_data);
    rpBool("is_max_level_set:", a->max_level_set, 18);
    rpBool("refreshed:", a->refreshed);
}

void ZES_apitrace_rastertile(const char* label, const ZE_RASTILEINFO* t, int io) {
    if (!ZES_trace_head(label, "ZE_RASTILEINFO", t, io, true))
        return;
    rpInt("rasterband id:", t->band_id);
    rpInt("band types:", t->types);
    rpInt("row:", t->row);
    rpInt("column:", t->column);
    rpInt("scale factor:", t->level);
    rpInt("data length:", t->length);
    rpInt("number of pixels:", t->num_pixels);
}
