// Listings and checks of the schema, administration, version and raster
// records.
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "zelerror.h"
#include "zellistline.h"
#include "zellistrec.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// A line whose label is followed by exactly one blank.
void zrTight(FILE* f, const char* prefix, const char* label, const std::string& value) {
    std::fprintf(f, "%s%s: %s\n", zlist::prefixOf(prefix), label, value.c_str());
}

void zrBlank(FILE* f) {
    std::fputc('\n', f);
}

std::string zrRowIdType(LONG flags) {
    return (flags & 2) ? "ZEL Maintained " : "User Maintained ";
}

} // namespace

int ZES_verify_registration(const ZE_REGINFO* r) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    if (r->table[0] == 0)
        return ZE_TABLE_NOEXIST;
    if ((r->flags & 1) && r->rowid_column[0] == 0)
        return ZE_ATTR_NOEXIST;
    return 0;
}

int ZES_verify_version(const ZE_VERSIONINFO* v) {
    if (v == nullptr)
        return ZE_INVALID_POINTER;
    if (v->name[0] == 0)
        return ZE_INVALID_VERSION_NAME;
    if (v->state_id < 0)
        return ZE_INVALID_STATEID;
    return 0;
}

int ZES_verify_raster(const ZE_RASTERINFO* r) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    if (r->raster_id <= 0)
        return ZE_RASTER_OUT_OF_RANGE;
    if (r->column_id <= 0)
        return ZE_RASTERCOLUMN_OUT_OF_RANGE;
    return 0;
}

LONG ZE_list_registration_list(FILE* f, LONG count, const ZE_REGINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    char text[64];
    for (LONG i = 0; i < count; ++i) {
        const ZE_REGINFO& r = list[i];
        const bool has_view = r.view_name[0] != 0;
        zlist::line(f, prefix, w, "DataBaseName", zlist::text(r.database, false));
        zlist::line(f, prefix, w, "Owner", zlist::text(r.owner, false));
        zlist::line(f, prefix, w, "TableName", zlist::text(r.table, true));
        zlist::line(f, prefix, w, "Registration ID", zlist::format("%d", r.id));
        zlist::line(f, prefix, w, "RowIdColumn", zlist::text(r.rowid_column, true));
        if (r.flags & 1) {
            zlist::line(f, prefix, w, "RowIdType", zrRowIdType(r.flags));
            zlist::line(f, prefix, w, "Row Lock", (r.flags & 0x20) ? "Enable " : "Not Enable ");
            zlist::line(f, prefix, w, "Minimum_ID", zlist::format("%d", r.minimum_id));
        }
        std::string kinds;
        auto add = [&kinds](const char* k) {
            if (!kinds.empty())
                kinds += ", ";
            kinds += k;
        };
        if (r.flags & 0x4)
            add("Layer");
        if ((r.flags & 0x8) && (r.flags & 0x8000) && (r.flags & 0x10000)) {
            add(has_view ? "Hybrid Table, IMV View" : "Hybrid Table");
        } else if (r.flags & 0x8) {
            std::string mv =
                (r.flags & 0x8000) ? "Interior Editable Multiversion Table" : "Multiversion Table";
            if (has_view)
                mv += ", MultiVersion View";
            add(mv.c_str());
        }
        if (r.flags & 0x40)
            add("Image");
        if (r.flags & 0x80)
            add("View");
        if (r.flags & 0x100)
            add("Locator");
        if (r.flags & 0x2000)
            add("XML");
        if (kinds.empty())
            kinds = "None";
        zlist::line(f, prefix, w, "Dependent_Obj", kinds);
        if ((r.flags & 0x8) && has_view)
            zlist::line(f, prefix, w, "IMVViewName", zlist::text(r.view_name, true));
        zlist::line(f, prefix, w, "RegistrationDate", zlist::timeText(r.registration_date));
        zlist::line(f, prefix, w, "Privileges", ZES_decode_privileges(r.privileges, text));
        zlist::line(f, prefix, w, "ConfigKeyword", zlist::text(r.config_keyword, true));
        zlist::line(f, prefix, w, "Description", zlist::text(r.description, false));
        zrBlank(f);
    }
    return count;
}

LONG ZE_list_metadata_list(FILE* f, LONG count, const ZE_METADATAINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    for (LONG i = 0; i < count; ++i) {
        const ZE_METADATAINFO& m = list[i];
        zlist::line(f, prefix, w, "Record ID", zlist::format("%d", m.id));
        zlist::line(f, prefix, w, "ObjectName", zlist::text(m.object_name, true));
        zlist::line(f, prefix, w, "ObjectOwner", zlist::text(m.object_owner, true));
        zlist::line(f, prefix, w, "ObjectType", zlist::format("%d", m.object_type));
        zlist::line(f, prefix, w, "ClassName", zlist::text(m.class_name, true));
        zlist::line(f, prefix, w, "Property", zlist::text(m.property, true));
        zlist::line(f, prefix, w, "Value", zlist::text(m.value, true));
        zlist::line(f, prefix, w, "Description", zlist::text(m.description, true));
        zlist::line(f, prefix, w, "Date modified", zlist::timeText(m.date_modified));
        zrBlank(f);
    }
    return count;
}

LONG ZE_list_registered_column_list(FILE* f, SHORT count, const ZE_COLUMNINFO* list,
                                    const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    for (SHORT i = 0; i < count; ++i) {
        const ZE_COLUMNINFO& c = list[i];
        zlist::line(f, prefix, w, "DataBaseName", zlist::text(c.database, true));
        zlist::line(f, prefix, w, "Owner", zlist::text(c.owner, true));
        zlist::line(f, prefix, w, "TableName", zlist::text(c.table, true));
        zlist::line(f, prefix, w, "ColumnName", zlist::text(c.column, true));
        zlist::line(f, prefix, w, "ZelType", ZES_get_col_type_str(c.column_type));
        zlist::line(f, prefix, w, "Size", zlist::format("%d", c.size));
        zlist::line(f, prefix, w, "DecimalDigits", zlist::format("%d", c.decimal_digits));
        if (c.flags & 1)
            zlist::line(f, prefix, w, "RowIdType", zrRowIdType(c.flags));
        zlist::line(f, prefix, w, "AllowsNulls", (c.flags & 4) ? "Yes " : "No ");
        if (c.flags & 0xf00)
            zlist::line(f, prefix, w, "VLBFlags", zlist::format("%d ", (c.flags >> 8) & 0xf));
        zlist::line(f, prefix, w, "Description", zlist::text(c.description, false));
        zrBlank(f);
    }
    return count;
}

LONG ZE_list_version_list(FILE* f, LONG count, const ZE_VERSIONINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 16;
    for (LONG i = 0; i < count; ++i) {
        const ZE_VERSIONINFO& v = list[i];
        zlist::line(f, prefix, w, "Name", zlist::text(v.name, false));
        zlist::line(f, prefix, w, "Owner", zlist::text(v.owner, false));
        zlist::line(f, prefix, w, "Version ID", zlist::format("%d", v.id));
        zlist::line(f, prefix, w, "Status",
                    v.access == 1 ? "Public" : (v.access == 2 ? "Protected" : "Private"));
        zlist::line(f, prefix, w, "State ID",
                    zlist::format("%" PRId64, static_cast<int64_t>(v.state_id)));
        zlist::line(f, prefix, w, "Description", zlist::text(v.description, false));
        zlist::line(f, prefix, w, "Parent Name", zlist::text(v.parent_name, false));
        zlist::line(f, prefix, w, "Parent Owner", zlist::text(v.parent_owner, false));
        std::fprintf(f, "%sParent Version ID:%d\n", zlist::prefixOf(prefix), v.parent_id);
        zlist::line(f, prefix, w, "Creation Time", zlist::timeText(v.creation_time));
    }
    return count;
}

LONG ZE_list_state_list(FILE* f, LONG count, const ZE_STATEINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 16;
    for (LONG i = 0; i < count; ++i) {
        const ZE_STATEINFO& s = list[i];
        zlist::line(f, prefix, w, "State ID",
                    zlist::format("%" PRId64, static_cast<int64_t>(s.state_id)));
        zlist::line(f, prefix, w, "Owner", zlist::text(s.owner, false));
        zlist::line(f, prefix, w, "Status", s.closing_time != 0 ? "Closed" : "Open");
        zlist::line(f, prefix, w, "CreationTime", zlist::timeText(s.creation_time));
        if (s.closing_time != 0)
            zlist::line(f, prefix, w, "ClosingTime", zlist::timeText(s.closing_time));
        zlist::line(f, prefix, w, "Lineage Name",
                    zlist::format("%" PRId64, static_cast<int64_t>(s.lineage_name)));
        zlist::line(f, prefix, w, "LineageLength", zlist::format("%d", s.lineage_length));
        std::string ids;
        if (s.lineage == nullptr) {
            ids = "<null>";
        } else {
            // The block: a byte count, then that many bytes of ids; nothing is
            // read past either.
            LONG bytes = 0;
            const unsigned char* p = ZES_decode_varLONG_bounded(s.lineage, s.lineage + 5, &bytes);
            const unsigned char* end = p != nullptr && bytes > 0 ? p + bytes : p;
            for (LONG k = 0; p != nullptr && p < end && k < s.lineage_length; ++k) {
                ZE_INT64 id = 0;
                p = ZES_decode_varINT64_bounded(p, end, &id);
                if (p == nullptr)
                    break;
                if (!ids.empty())
                    ids += ", ";
                ids += zlist::format("%" PRId64, static_cast<int64_t>(id));
            }
        }
        zlist::line(f, prefix, w, "Lineage", ids);
    }
    return count;
}

void ZE_list_statecompressinfo(FILE* f, const ZE_STATECOMPRESSINFO* c, const char* prefix) {
    if (f == nullptr || c == nullptr)
        return;
    const int w = 16;
    auto when = [](ZE_INT64 t) { return t > 0 ? zlist::timeText(t) : std::string(); };
    zlist::line(f, prefix, w, "ZEL_ID",
                zlist::format("%" PRId64, static_cast<int64_t>(c->engine_id)));
    zlist::line(f, prefix, w, "SERVER_ID",
                zlist::format("%" PRId64, static_cast<int64_t>(c->server_id)));
    zlist::line(f, prefix, w, "DirectConnect", c->direct_connect ? "Yes " : "No ");
    zlist::line(f, prefix, w, "CompressStart", when(c->start_time));
    zlist::line(f, prefix, w, "Start_StateCnt",
                zlist::format("%" PRId64, static_cast<int64_t>(c->start_count)));
    zlist::line(f, prefix, w, "CompressEnd", when(c->end_time));
    zlist::line(f, prefix, w, "Start_StateCnt",
                zlist::format("%" PRId64, static_cast<int64_t>(c->end_count)));
    zlist::line(f, prefix, w, "CompressStatus", zlist::text(c->status, false));
}

LONG ZE_list_layer_locks_list(FILE* f, LONG count, const ZE_LAYER_LOCKS* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    std::string deeper = zlist::deeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        zlist::line(f, prefix, 12, "User Name", zlist::text(list[i].user, false));
        zlist::line(f, prefix, 12, "Lock Type", zlist::format("%d", list[i].lock_type));
        std::fprintf(f, "%sLock Envelope:\n", zlist::prefixOf(prefix));
        ZE_list_envelope(f, &list[i].envelope, 0, deeper.c_str());
    }
    return count;
}

LONG ZE_list_table_lock_list(FILE* f, LONG count, const ZE_TABLE_LOCK* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zlist::line(f, prefix, 12, "User Name", zlist::text(list[i].user, false));
        zlist::line(f, prefix, 12, "Lock Type", zlist::format("%d", list[i].lock_type));
    }
    return count;
}

LONG ZE_list_version_lock_list(FILE* f, LONG count, const ZE_VERSION_LOCK* list,
                               const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zlist::line(f, prefix, 12, "User Name", zlist::text(list[i].user, false));
        zlist::line(f, prefix, 12, "Lock Mode", zlist::format("%d", list[i].lock_mode));
    }
    return count;
}

LONG ZE_list_object_lock_list(FILE* f, LONG count, const ZE_OBJECTLOCKINFO* list,
                              const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 15;
    for (LONG i = 0; i < count; ++i) {
        const ZE_OBJECTLOCKINFO& o = list[i];
        zlist::line(f, prefix, w, "Server pid", zlist::format("%d", o.pid));
        zlist::line(f, prefix, w, "Owner", zlist::text(o.owner, false));
        zlist::line(f, prefix, w, "Object Id", zlist::format("%d", o.object_id));
        zlist::line(f, prefix, w, "Object Type", zlist::format("%d", o.object_type));
        const char* app = o.application == 1      ? "User"
                          : o.application == 999  ? "VelZEL Internal"
                          : o.application == 1001 ? "Velstore"
                                                  : "Other";
        zlist::line(f, prefix, w, "Application",
                    zlist::format("%s (%ld)", app, static_cast<long>(o.application)));
        zlist::line(f, prefix, w, "Lock Type", zlist::format("%d", o.lock_type));
    }
    return count;
}

LONG ZE_list_instance_layer_lock_list(FILE* f, LONG count, const ZE_INSTANCE_LOCK* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Process ID", zlist::format("%d", list[i].pid));
        zrTight(f, prefix, "Layer ID", zlist::format("%d", list[i].layer_id));
        zrTight(f, prefix, "Lock Type", zlist::format("%d", list[i].lock_type));
    }
    return count;
}

LONG ZE_list_instance_table_lock_list(FILE* f, LONG count, const ZE_INSTANCE_TABLE_LOCK* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Tarnex process id", zlist::format("%d", list[i].pid));
        zrTight(f, prefix, "Table registration ID", zlist::format("%d", list[i].registration_id));
        zrTight(f, prefix, "Lock Type", zlist::format("%d", list[i].lock_type));
    }
    return count;
}

LONG ZE_list_instance_state_lock_list(FILE* f, LONG count, const ZE_INSTANCE_STATE_LOCK* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Tarnex process id", zlist::format("%d", list[i].pid));
        zrTight(f, prefix, "State ID",
                zlist::format("%" PRId64, static_cast<int64_t>(list[i].state_id)));
        zrTight(f, prefix, "Lock Type", zlist::format("%d", list[i].lock_type));
    }
    return count;
}

LONG ZE_list_instance_version_lock_list(FILE* f, LONG count, const ZE_INSTANCE_VERSION_LOCK* list,
                                        const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    for (LONG i = 0; i < count; ++i) {
        zrTight(f, prefix, "Tarnex process id", zlist::format("%d", list[i].pid));
        zrTight(f, prefix, "Version ID", zlist::format("%d", list[i].version_id));
        std::fprintf(f, "%sLock Mode:  %d\n", zlist::prefixOf(prefix), list[i].lock_mode);
    }
    return count;
}

LONG ZE_list_instance_user_list(FILE* f, LONG count, const ZE_INSTANCE_USER* list,
                                const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const char* p = zlist::prefixOf(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_INSTANCE_USER& u = list[i];
        zrTight(f, prefix, "Server Task process id", zlist::format("%d", u.pid));
        zrTight(f, prefix, "Connection Start time", zlist::timeText(u.start_time));
        std::fprintf(f, "%s%sXdr Needed: %s\n", p, p, u.xdr_needed ? "TRUE" : "FALSE");
        std::fprintf(f, "%sClient OS Name:  %s\n", p, zlist::text(u.os_name, true).c_str());
        std::fprintf(f, "%sClient Host Node Name:  %s\n", p,
                     zlist::text(u.host_name, true).c_str());
        std::fprintf(f, "%sUser Name:  %s\n", p, zlist::text(u.user_name, true).c_str());
    }
    return count;
}

void ZE_list_instance_status(FILE* f, const ZE_INSTANCE_STATUS* s, const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    ZE_list_release(f, &s->release, prefix);
    std::fprintf(f, "%sNumber of current connections: %d\n", zlist::prefixOf(prefix),
                 s->connections);
    std::fprintf(f, "%sSystem mode (Accepting connections or not): %d\n", zlist::prefixOf(prefix),
                 s->system_mode);
}

LONG ZE_list_instance_stats_lock_list(FILE* f, LONG count, const ZE_INSTANCE_STATS* list,
                                      const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    static const char* const labels[9] = {"Process id",
                                          "Tot. num of reads by process",
                                          "Tot. num of writes by process",
                                          "Tot. num of operations by process",
                                          "Tot. num of locks held by process",
                                          "Tot. num of partial shapes shipped by process",
                                          "Tot. num of buffers loaded by process",
                                          "Tot. num of shapes buffered by process",
                                          "Tot. num of 1k bytes buffered data by process"};
    for (LONG i = 0; i < count; ++i)
        for (int k = 0; k < 9; ++k)
            zrTight(f, prefix, labels[k], zlist::format("%d", list[i].values[k]));
    return count;
}

LONG ZE_list_instance_list(FILE* f, LONG count, const ZE_INSTANCEINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const char* p = zlist::prefixOf(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_INSTANCEINFO& in = list[i];
        std::fprintf(f, "%sInstance Id:    %d\n", p, in.id);
        std::fprintf(f, "%sInstance Name:         %s\n", p, zlist::text(in.name, false).c_str());
        std::fprintf(f, "%sOwner:     %s\n", p, zlist::text(in.owner, false).c_str());
        std::fprintf(f, "%sDatabase:   %s\n", p, zlist::text(in.database, false).c_str());
        std::fprintf(f, "%sCreation Date:    %s\n", p, zlist::timeText(in.creation_date).c_str());
        std::fprintf(f, "%sStatus:     %d\n", p, in.status);
    }
    return count;
}

void ZE_list_layer_stats(FILE* f, const ZE_LAYER_STATS* s, const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    const int w = 20;
    static const char* const counts[11] = {
        "Layer ID", "# NILs",       "# Points",        "# MultiPoints",
        "# Lines",  "# MultiLines", "# SimpleLines",   "# MultiSimpleLines",
        "# Areas",  "# MultiAreas", "# Total Features"};
    for (int k = 0; k < 11; ++k)
        zlist::line(f, prefix, w, counts[k], zlist::format("%d", s->counts[k]));
    zlist::line(f, prefix, w, "Last Modified", zlist::timeText(s->last_modified));
    static const char* const extremes[4] = {"Min FID", "Max FID", "Min Points", "Max Points"};
    for (int k = 0; k < 4; ++k)
        zlist::line(f, prefix, w, extremes[k], zlist::format("%d", s->extremes[k]));
    static const char* const measures[7] = {"Min Area",    "Max Area",  "Min Length", "Max Length",
                                            "Avg. Points", "Avg. Area", "Avg. Length"};
    for (int k = 0; k < 7; ++k)
        zlist::line(f, prefix, w, measures[k], zlist::format("%15.5f", s->measures[k]));
    std::fprintf(f, "%sLayer Envelope:\n", zlist::prefixOf(prefix));
    ZE_list_envelope(f, &s->envelope, 0, zlist::deeper(prefix).c_str());
}

namespace {

// A level's values: features, index records, eight group counts, most
// features per grid, grid cells, features inside one cell.
enum {
    kZrFeatures = 0,
    kZrRecords = 1,
    kZrGroups = 2,
    kZrMaxFpg = 10,
    kZrCells = 11,
    kZrInside = 12
};

} // namespace

void ZE_list_si_stats(FILE* f, const ZE_SI_STATS* s, const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    const int w = 14;
    zlist::line(f, prefix, w, "Table", zlist::text(s->table, false));
    zlist::line(f, prefix, w, "Column", zlist::text(s->column, false));
    zlist::line(f, prefix, w, "nSpIdxGrids", zlist::format("%d", s->grids));
    std::string deeper = zlist::deeper(prefix);
    for (int level = 0; level < 3; ++level) {
        const LONG* v = s->levels[level].values;
        zlist::line(f, prefix, w, "Level", zlist::format("%1u", static_cast<unsigned>(level + 1)));
        zlist::line(f, deeper.c_str(), w, "IndexRecords", zlist::format("%d", v[kZrRecords]));
        zlist::line(f, deeper.c_str(), w, "Features", zlist::format("%d", v[kZrFeatures]));
        zlist::line(f, deeper.c_str(), w, "Max FPG", zlist::format("%d", v[kZrMaxFpg]));
        zlist::line(f, deeper.c_str(), w, "Grid Cells", zlist::format("%d", v[kZrCells]));
        zlist::line(f, deeper.c_str(), w, "FeasInside", zlist::format("%d", v[kZrInside]));
        std::string groups;
        for (int g = 0; g < 8; ++g)
            groups += zlist::format("%6d", v[kZrGroups + g]);
        zlist::line(f, deeper.c_str(), w, "GroupCounts", groups);
    }
}

void ZE_report_si_stats(FILE* f, const ZE_SI_STATS* s, const LFLOAT* grid_sizes,
                        const char* prefix) {
    if (f == nullptr || s == nullptr)
        return;
    const char* p = zlist::prefixOf(prefix);
    const int w = 14;
    zlist::line(f, prefix, w, "Table", zlist::text(s->table, false));
    zlist::line(f, prefix, w, "Column", zlist::text(s->column, false));
    zlist::line(f, prefix, w, "nSpIdxGrids", zlist::format("%d", s->grids));
    const std::string rule(67, '-');
    for (int level = 0; level < 3; ++level) {
        LFLOAT size = grid_sizes != nullptr ? grid_sizes[level] : 0;
        if (size == 0)
            continue;
        const LONG* v = s->levels[level].values;
        std::fprintf(f, "%sLevel %1u,   Grid Size %0.*g\n", p, static_cast<unsigned>(level + 1), 15,
                     size);
        std::fprintf(f, "%s%s\n", p, rule.c_str());
        const double features = v[kZrFeatures];
        std::fprintf(f, "%sGrid Records:           %-7d\n", p, v[kZrRecords]);
        std::fprintf(f, "%sFeature Records:        %-7d\n", p, v[kZrFeatures]);
        std::fprintf(f, "%sGrids/Feature Ratio:    %5.2f\n", p,
                     features != 0 ? v[kZrRecords] / features : 0.0);
        std::fprintf(f, "%sAvg. Features per Grid: %5.2f\n", p,
                     v[kZrCells] != 0 ? static_cast<double>(v[kZrRecords]) / v[kZrCells] : 0.0);
        std::fprintf(f, "%sMax. Features per Grid: %-5d\n", p, v[kZrMaxFpg]);
        std::fprintf(f, "%s%% of Features Wholly Inside 1 Grid: %5.2f\n", p,
                     features != 0 ? v[kZrInside] * 100.0 / features : 0.0);
        std::fprintf(f, "%s%s\n", p, rule.c_str());
        std::fprintf(f, "%s              Spatial Index Record Count By Group                  \n",
                     p);
        std::fprintf(f, "%sGrids:      <=4    >4    >10    >25    >50    >100   >250   >500   \n",
                     p);
        std::fprintf(f, "%s------      ---    --    ---    ---    ---    ----   ----   ----   \n",
                     p);
        std::fprintf(f, "%sFeatures: %6d %6d %6d %6d %6d %6d %6d %6d \n", p, v[2], v[3], v[4], v[5],
                     v[6], v[7], v[8], v[9]);
        const LONG total = v[kZrFeatures] != 0 ? v[kZrFeatures] : 1;
        int pct[8];
        for (int g = 0; g < 8; ++g)
            pct[g] = static_cast<int>(static_cast<long long>(v[kZrGroups + g]) * 100 / total);
        std::fprintf(f, "%s%% Total:  %6d%%%6d%%%6d%%%6d%%%6d%%%6d%%%6d%%%6d%% \n", p, pct[0],
                     pct[1], pct[2], pct[3], pct[4], pct[5], pct[6], pct[7]);
        std::fprintf(f, "%s%s\n\n", p, rule.c_str());
    }
}

void ZE_list_raster(FILE* f, const ZE_RASTERINFO* r, const char* prefix) {
    if (f == nullptr || r == nullptr)
        return;
    const int w = 18;
    zlist::line(f, prefix, w, "Raster ID", zlist::format("%d", r->raster_id));
    zlist::line(f, prefix, w, "RasterColumn ID", zlist::format("%d", r->column_id));
    zlist::line(f, prefix, w, "Description", zlist::text(r->description, true));
    zrBlank(f);
}

int ZES_verify_rastercolumn(const ZE_RASCOLINFO* c) {
    if (c == nullptr)
        return ZE_INVALID_POINTER;
    if (c->table[0] == 0)
        return ZE_TABLE_NOEXIST;
    if (c->column[0] == 0)
        return ZE_ATTR_NOEXIST;
    // A reference the library cannot read is not active.
    if (c->coordref != nullptr) {
        double x = 0, y = 0, units = 0;
        if (SgCoordRefGetXY(c->coordref, &x, &y, &units) != 0 || !(units > 0))
            return ZE_INVALID_COORDREF;
    }
    return 0;
}

LONG ZE_list_spatialref_list(FILE* f, LONG count, const ZE_SPATIALREFINFO* list,
                             const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 23;
    std::string deeper = zlist::deeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_SPATIALREFINFO& s = list[i];
        zlist::line(f, prefix, w, "Spatial Ref ID", zlist::format("%d", s.srid));
        zlist::line(f, prefix, w, "Description", zlist::text(s.description, false));
        zlist::line(f, prefix, w, "Authority Name", zlist::text(s.auth_name, true));
        zlist::line(f, prefix, w, "Authority SRID", zlist::format("%d", s.auth_srid));
        std::fprintf(f, "%sCoordRef:\n", zlist::prefixOf(prefix));
        ZE_list_coord_ref(f, s.coordref, deeper.c_str());
    }
    return count;
}

LONG ZE_list_rastercolumn_list(FILE* f, LONG count, const ZE_RASCOLINFO* list, const char* prefix) {
    if (f == nullptr || list == nullptr)
        return count;
    const int w = 18;
    char text[64];
    std::string deeper = zlist::deeper(prefix);
    for (LONG i = 0; i < count; ++i) {
        const ZE_RASCOLINFO& c = list[i];
        zlist::line(f, prefix, w, "RasterColumn ID", zlist::format("%d", c.id));
        zlist::line(f, prefix, w, "Description", zlist::text(c.description, false));
        zlist::line(f, prefix, w, "DataBaseName", zlist::text(c.database, false));
        zlist::line(f, prefix, w, "Owner", zlist::text(c.owner, false));
        zlist::line(f, prefix, w, "TableName", zlist::text(c.table, false));
        zlist::line(f, prefix, w, "RasterColumnName", zlist::text(c.column, true));
        zlist::line(f, prefix, w, "MinimumRasterID", zlist::format("%d", c.minimum_id));
        zlist::line(f, prefix, w, "BaseRasterColID", zlist::format("%d", c.base_id));
        zlist::line(f, prefix, w, "RasterColumnMask",
                    zlist::format("%8.8xx", static_cast<unsigned>(c.mask)));
        zlist::line(f, prefix, w, "Creation Date", zlist::timeText(c.creation_date));
        zlist::line(f, prefix, w, "Privileges", ZES_decode_privileges(c.privileges, text));
        zlist::line(f, prefix, w, "ConfigKeyword", zlist::text(c.config_keyword, true));
        std::fprintf(f, "%sCoordRef:\n", zlist::prefixOf(prefix));
        ZE_list_coord_ref(f, c.coordref, deeper.c_str());
        zrBlank(f);
    }
    return count;
}

void ZE_list_rasconstraint(FILE* f, const ZE_RASCONSTRAINT* c, const char* prefix) {
    if (f == nullptr || c == nullptr)
        return;
    const int w = 18;
    zlist::line(f, prefix, w, "Level of Detail", zlist::format("%d", c->level));
    zlist::line(f, prefix, w, "Number of Bands", zlist::format("%d", c->band_count));
    for (LONG i = 0; c->bands != nullptr && i < c->band_count; ++i)
        zlist::line(f, prefix, w, i == 0 ? "Band Number" : nullptr,
                    zlist::format("%d", c->bands[i]));
    zlist::line(f, prefix, w, "Min Column", zlist::format("%d", c->min_column));
    zlist::line(f, prefix, w, "Min Row", zlist::format("%d", c->min_row));
    zlist::line(f, prefix, w, "Max Column", zlist::format("%d", c->max_column));
    zlist::line(f, prefix, w, "Max Row", zlist::format("%d", c->max_row));
    zlist::line(f, prefix, w, "Interleave", zlist::format("%d", c->interleave));
}
