// Printers of the call trace for layer records: layer descriptions, layer
// and spatial-index statistics and layer locks.
#include <cstdio>
#include <ctime>

#include "cltrace_print.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

void lpEnvelope(int indent, int width, const ZE_ENVELOPE& e) {
    ZES_trace_field(indent, width, "minx:", "%.5f", e.minx);
    ZES_trace_field(indent, width, "miny:", "%.5f", e.miny);
    ZES_trace_field(indent, width, "maxx:", "%.5f", e.maxx);
    ZES_trace_field(indent, width, "maxy:", "%.5f", e.maxy);
}

} // namespace

void ZES_apitrace_layerinfo(const char* label, const _ZE_LayerRecord* l, int io) {
    if (!ZES_trace_head(label, "ZE_LAYERINFO", l, io, true))
        return;
    char list[64];
    ZES_trace_field(24, 23, "layer_id:", "%d", l->layer_id);
    ZES_trace_slot_field(24, 23, "description:", l->description, ZE_LAYER_DESCRIPTION_LEN);
    ZES_trace_field(24, 23, "privileges:", "%s",
                    ZES_trace_privileges(static_cast<ULONG>(l->privileges), list, sizeof list));
    ZES_trace_field(24, 23, "optimal array size:", "%d", l->optimal_array_size);
    ZES_trace_field(24, 23, "coordref:", "%p", static_cast<const void*>(l->coordref));
    ZES_trace_field(24, 23, "envelope:", "%s", "");
    ZES_trace_field(28, 19, "minx:", "%.5f ", l->envelope.minx);
    ZES_trace_field(28, 19, "miny:", "%.5f ", l->envelope.miny);
    ZES_trace_field(28, 19, "maxx:", "%.5f ", l->envelope.maxx);
    ZES_trace_field(28, 19, "maxy:", "%.5f ", l->envelope.maxy);
    ZES_trace_field(24, 23, "grid_sizes:", "%.5f %.5f %.5f", l->grid[0], l->grid[1], l->grid[2]);
    ZES_trace_field(24, 23, "sparse grids:", "%s",
                    (l->layer_flags & ZE_LAYER_SPARSE_GRID) != 0 ? "Yes" : "No");
    ZES_trace_field(24, 23, "minimum_id:", "%u", l->minimum_id);
    ZES_trace_field(24, 23, "shape_types:", "%s",
                    ZES_trace_layer_shape_types(l->eflags, list, sizeof list));
    ZES_trace_field(24, 23, "eflags:", "0x%8x", l->eflags);
    ZES_trace_slot_field(24, 23, "table:", l->table, ZE_LAYER_TABLE_LEN);
    ZES_trace_slot_field(24, 23, "spatial_column:", l->spatial_column, ZE_LAYER_NAME_LEN);
    ZES_trace_field(24, 23, "secondary_coordref:", "%p",
                    static_cast<const void*>(l->secondary_coordref));
}

void ZES_apitrace_layer_stats(const char* label, const ZE_LAYER_STATS* s, int io) {
    if (!ZES_trace_head(label, "ZE_LAYER_STATS", s, io, true))
        return;
    static const char* const kCounts[] = {
        "layer_id:", "NILs:",       "POINTs:",       "MultiPOINTs:",
        "LINEs:",    "MultiLINEs:", "SIMPLE_LINEs:", "MultiSIMPLE_LINEs:",
        "AREAs:",    "MultiAREAs:", "TotalFeatures:"};
    for (int i = 0; i < 11; ++i)
        ZES_trace_field(24, 22, kCounts[i], "%d", s->counts[i]);
    ZES_trace_field(24, 22, "bounds:", "%s", "");
    lpEnvelope(28, 18, s->envelope);
    ZES_trace_field(24, 22, "lastModified:", "%d", s->last_modified);
    static const char* const kExtremes[] = {"minFid:", "maxFid:", "minPoints:", "maxPoints:"};
    for (int i = 0; i < 4; ++i)
        ZES_trace_field(24, 22, kExtremes[i], "%d", s->extremes[i]);
    static const char* const kMeasures[] = {
        "minArea:",       "maxArea:",     "minLength:",    "maxLength:",
        "averagePoints:", "averageArea:", "averageLength:"};
    for (int i = 0; i < 7; ++i)
        ZES_trace_field(24, 22, kMeasures[i], "%.5f", s->measures[i]);
}

void ZES_apitrace_si_stats(const char* label, const ZE_SI_STATS* s, int io) {
    if (!ZES_trace_head(label, "ZE_SI_STATS", s, io, true))
        return;
    ZES_trace_slot_field(24, 20, "table:", s->table, 226);
    ZES_trace_slot_field(24, 20, "column:", s->column, 32);
    ZES_trace_field(24, 20, "nGrids:", "%d", s->grids);
    // Always the three levels, whatever the count of grids says.
    FILE* f = ZES_Trace.file;
    for (int g = 0; g < 3; ++g) {
        const LONG* v = s->levels[g].values;
        std::fprintf(f, "%*sgrids[%d]:     \n", 24, "", g);
        ZES_trace_field(28, 20, "features:", "%d", v[0]);
        ZES_trace_field(28, 20, "indexRecords:", "%d", v[1]);
        ZES_trace_field(28, 20, "groupCounts:", "%s", "");
        for (int c = 0; c < 8; ++c)
            std::fprintf(f, "%48s%d\n", "", v[2 + c]);
        ZES_trace_field(28, 20, "maxFPG:", "%d", v[10]);
        ZES_trace_field(28, 20, "gridCells:", "%d", v[11]);
        ZES_trace_field(28, 20, "featuresInside1:", "%d", v[12]);
    }
}

void ZES_apitrace_layer_locks(const char* label, const ZE_LAYER_LOCKS* l, int io) {
    if (!ZES_trace_head(label, "ZE_LAYER_LOCKS", l, io, true))
        return;
    ZES_trace_slot_field(24, 14, "username:", l->user, 36);
    ZES_trace_field(24, 14, "lock_type:", "%s",
                    l->lock_type == 1   ? "ZE_WRITE_LOCK"
                    : l->lock_type == 2 ? "ZE_READ_LOCK"
                                        : "UNKNOWN");
    ZES_trace_field(24, 14, "bounds:", "%s", "");
    lpEnvelope(28, 10, l->envelope);
}

void ZES_apitrace_byte(const char* label, const unsigned char* value, int io) {
    ULONG wide = value != nullptr ? *value : 0;
    ZES_apitrace_ulong(label, value != nullptr ? &wide : nullptr, io);
}

void ZES_apitrace_vlbtable_timestamp_list(const char* label, const ZE_VLBTABLE_TIMESTAMP* first,
                                          LONG count, int io) {
    if (!ZES_trace_head(label, "ZE_VLBTABLE_TIMESTAMP", first, io, true))
        return;
    for (LONG i = 0; i < count; ++i) {
        ZES_trace_slot_field(24, 23, "table_name:", first[i].table_name, ZE_VLBTABLE_NAME_LEN);
        ZES_trace_field(24, 23, "last_modified_count:", "%u",
                        static_cast<unsigned>(first[i].last_modified_count));
    }
}

void ZES_apitrace_reginfo(const char* label, const ZE_REGINFO* r, int io) {
    if (!ZES_trace_head(label, "ZE_REGINFO", r, io, true))
        return;
    // "owner.table" as the registration names its table.
    WCHAR table[sizeof r->owner / sizeof(WCHAR) + sizeof r->table / sizeof(WCHAR) + 1] = {0};
    size_t n = 0;
    for (size_t i = 0; i < sizeof r->owner / sizeof(WCHAR) && r->owner[i] != 0; ++i)
        table[n++] = r->owner[i];
    if (n > 0)
        table[n++] = u'.';
    for (size_t i = 0; i < sizeof r->table / sizeof(WCHAR) && r->table[i] != 0; ++i)
        table[n++] = r->table[i];
    ZES_trace_slot_field(24, 21, "table_name:", table, n + 1);
    ZES_trace_field(24, 21, "privileges:", "%d", r->privileges);
    ZES_trace_slot_field(24, 21, "config_keyword:", r->config_keyword,
                         sizeof r->config_keyword / sizeof(WCHAR));
    ZES_trace_slot_field(24, 21, "description:", r->description,
                         sizeof r->description / sizeof(WCHAR));
    ZES_trace_field(24, 21, "reg_id:", "%d", r->id);
    ZES_trace_field(24, 21, "minimum_id:", "%d", r->minimum_id);
    ZES_trace_time_block(24, 22, "registration_date:", r->registration_date, 28, 17);
    ZES_trace_slot_field(22, 21, "rowid_column:", r->rowid_column,
                         sizeof r->rowid_column / sizeof(WCHAR));
    ZES_trace_slot_field(22, 22, "imv_view_name:", r->view_name,
                         sizeof r->view_name / sizeof(WCHAR));
}
