// Printers of the call trace for geometry and query records: envelopes,
// points, spatial filters, the shape search table, shapes and coordinate
// references (their derived values asked of the shape-geometry library
// through the engine's getters), and query descriptions with their select,
// from and where parts, constraints and shape sources.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "cltrace_print.h"
#include "projeng.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelshapeapi.h"
#include "zelstable.h"

namespace {

// Lines of named doubles ("%.5f"), as envelopes and points print them.
void gNumbers(int indent, int width, std::initializer_list<std::pair<const char*, double>> lines) {
    // The lines come out in the order of the list, so callers fix the layout by the order in which
    // they write the pairs.
    for (const auto& l : lines)
        ZES_trace_field(indent, width, l.first, "%.5f", l.second);
}

// Indent and width belong to the caller, since the same four lines stand alone at 24 or are nested
// under a heading at 28, as in the shape and stable printers.
void gEnvelope(int indent, int width, const ZE_ENVELOPE& e) {
    gNumbers(indent, width,
             {{"minx:", e.minx}, {"miny:", e.miny}, {"maxx:", e.maxx}, {"maxy:", e.maxy}});
}

} // namespace

void ZES_apitrace_envelope(const char* label, const ZE_ENVELOPE* e, int io) {
    // The record may be dereferenced only after a true answer; for a null pointer the head has
    // already written the line.
    if (ZES_trace_head(label, "ZE_ENVELOPE", e, io, true))
        gEnvelope(24, 9, *e);
}

void ZES_apitrace_point(const char* label, const ZE_POINT* p, int io) {
    if (ZES_trace_head(label, "ZE_POINT", p, io, true))
        gNumbers(24, 6, {{"x:", p->x}, {"y:", p->y}});
}

void ZES_apitrace_zelpoint(const char* label, const ZE_ZELPOINT* p, int io) {
    if (ZES_trace_head(label, "ZE_ZELPOINT", p, io, true))
        gNumbers(24, 6, {{"x:", p->x}, {"y:", p->y}, {"z:", p->z}, {"m:", p->m}});
}

void ZES_apitrace_filter(const char* label, const ZE_FILTER* f, int io) {
    if (!ZES_trace_head(label, "ZE_FILTER", f, io, true))
        return;
    ZES_trace_slot_field(24, 11, "table:", f->table, ZE_FILTER_TABLE_UNITS);
    ZES_trace_slot_field(24, 11, "column:", f->column, ZE_FILTER_COLUMN_UNITS);
    // The filter type decides which of the remaining fields has a meaning, so only those are
    // printed: a shape filter shows its shape, an id filter its id and the table of that id. With
    // another type neither is touched, and the method and truth lines still follow.
    if (f->filter_type == ZE_SHAPE_FILTER) {
        ZES_trace_field(24, 11, "type:", "%s", "ZE_SHAPE_FILTER");
        // Only the address of the shape is written; its contents are not expanded here.
        ZES_trace_field(24, 11, "shape:", "%#llx", ZES_trace_address(f->shape));
    } else if (f->filter_type == ZE_ID_FILTER) {
        ZES_trace_field(24, 11, "type:", "%s", "ZE_ID_FILTER");
        ZES_trace_field(24, 11, "id:", "%d", f->id);
        // This second "table:" line names the table of the id and appears only for id filters; the
        // first one names the filter's own table.
        ZES_trace_slot_field(24, 11, "table:", f->id_table, ZE_FILTER_TABLE_UNITS);
    } else {
        ZES_trace_field(24, 11, "type:", "%s", "UNKNOWN");
    }
    ZES_trace_field(24, 11, "method:", "%s", ZES_trace_method(f->method));
    ZES_trace_field(24, 11, "truth:", "%s", ZES_trace_bool(f->truth));
}

void ZES_apitrace_stable(const char* label, const _ZE_STableRecord* t, int io) {
    if (!ZES_trace_head(label, "ZE_STABLE", t, io, true))
        return;
    ZE_ENVELOPE extent = {0, 0, 0, 0};
    LONG count = 0, policy = 0;
    // The record's layout is not used here; the view function fills the three locals. They start
    // at zero so that defined values are printed in any case.
    ZES_stable_trace_view(t, &extent, &count, &policy);
    ZES_trace_field(24, 0, "extent:", "%s", "");
    // The extent has its own heading line, so its four corners are set four columns further in
    // than the fields around them.
    gEnvelope(28, 12, extent);
    ZES_trace_field(24, 16, "num_shapes:", "%d", count);
    ZES_trace_field(24, 16, "concurrency:", "%s", ZES_trace_concurrency(policy));
}

void ZES_apitrace_anno(const char* label, const _ZE_AnnoRecord* a, int io) {
    static const ZesTraceName justifications[] = {
        {1, "ZE_ANNO_UPPER_LEFT"},    {2, "ZE_ANNO_UPPER_CENTER"},
        {3, "ZE_ANNO_UPPER_RIGHT"},   {4, "ZE_ANNO_CENTER_LEFT"},
        {5, "ZE_ANNO_CENTER_CENTER"}, {6, "ZE_ANNO_CENTER_RIGHT"},
        {7, "ZE_ANNO_LOWER_LEFT"},    {8, "ZE_ANNO_LOWER_CENTER"},
        {9, "ZE_ANNO_LOWER_RIGHT"},   {0, nullptr}};
    if (!ZES_trace_head(label, "ZE_ANNO", a, io, true))
        return;
    const char* justification = "UNKNOWN";
    // The table is searched up to its null name and the preset "UNKNOWN" stays when no code
    // matches. Code 5 gives ZE_ANNO_CENTER_CENTER, while 0 stops at the last entry without being
    // compared.
    for (const ZesTraceName* j = justifications; j->name != nullptr; ++j)
        if (j->code == a->justification)
            justification = j->name;
    // A missing shape is written as the word NULL, so that a reader does not have to tell a zero
    // address from a real one.
    auto address = [](const void* p, const char* name) {
        if (p == nullptr)
            ZES_trace_field(24, 18, name, "%s", "NULL");
        else
            ZES_trace_field(24, 18, name, "%#llx", ZES_trace_address(p));
    };
    ZES_trace_field(24, 18, "justification:", "%s", justification);
    address(a->leader_line, "leader_line:");
    ZES_trace_field(24, 18, "level:", "%d", a->level);
    ZES_trace_field(24, 18, "x_offset:", "%.5f", a->x_offset);
    ZES_trace_field(24, 18, "y_offset:", "%.5f", a->y_offset);
    address(a->placement, "placement:");
    ZES_trace_field(24, 18, "symbol:", "%d", a->symbol);
    // An empty text is spelled out as "empty string", which keeps it apart from a text made of
    // blanks. Otherwise the read is bounded by the slot length.
    if (a->text[0] == 0)
        ZES_trace_field(24, 18, "text:", "%s", "empty string");
    else
        ZES_trace_slot_field(24, 18, "text:", a->text, ZE_ANNO_TEXT_LEN);
    ZES_trace_field(24, 18, "height:", "%.5f", a->height);
    ZES_trace_field(24, 18, "gap_ratio:", "%.5f", a->gap_ratio);
    ZES_trace_field(24, 18, "level:", "%d", a->level);
}

void ZES_apitrace_cad(const char* label, const _ZE_CadRecord* c, int io) {
    // The answer of the head is ignored on purpose of output: no field of this record is printed,
    // so a value code gives the header line alone.
    ZES_trace_head(label, "ZE_CAD", c, io, true);
}

void ZES_apitrace_shape(const char* label, const _ZE_ShapeRecord* s, int io) {
    if (!ZES_trace_head(label, "ZE_SHAPE", s, io, true))
        return;
    // The getters take a handle that is not const, so the const of the parameter is cast away for
    // them; they are used here only to ask for values.
    ZE_SHAPE shape = const_cast<ZE_SHAPE>(s);
    const int in = 24, w = 18;
    ZES_trace_field(in, w, "anno:", "%#llx", ZES_trace_address(s->anno));
    // These two are reused by several getters below. That works because they are printed only
    // right after a getter has answered 0, so a number left by an earlier call is not shown under
    // another label.
    LFLOAT v = 0, v2 = 0;
    // An answer of 0 means success. A failed getter puts an error text in place of its value and
    // the printer goes on, so one property that cannot be computed does not hide the rest of the
    // shape.
    if (ZE_shape_get_area_API(shape, 0, &v) == 0)
        ZES_trace_field(in, w, "area:", "%.5f", v);
    else
        ZES_trace_field(in, w, "area:", "%s", "Error - could not get area");
    ZES_trace_field(in, w, "cad:", "%#llx", ZES_trace_address(s->cad));
    ZES_trace_field(in, w, "coordref:", "%#llx", ZES_trace_address(s->coordref));
    ZE_ENVELOPE e;
    // The envelope is not initialised, so it may be read only in the branch where the getter
    // succeeded.
    if (ZE_shape_get_extent_API(shape, 0, &e) == 0) {
        ZES_trace_field(in, w, "extent:", "%s", "");
        gEnvelope(28, 14, e);
    } else {
        ZES_trace_field(in, w, "extent:", "%s", "Error - could not get extent");
    }
    if (ZE_shape_get_length_API(shape, 0, &v) == 0)
        ZES_trace_field(in, w, "length:", "%.5f", v);
    else
        ZES_trace_field(in, w, "length:", "%s", "Error - could not get length");
    // A failure here leaves the value blank, with no error text, unlike the plain length above.
    if (ZE_shape_get_3D_length_API(shape, 0, &v) == 0)
        ZES_trace_field(in, w, "3D_length:", "%.5f", v);
    else
        ZES_trace_field(in, w, "3D_length:", "%s", "");
    // The heading is written before the getter is asked, so it stays in the trace alone when the
    // shape yields no measure range. The height range further down does the opposite and chooses
    // its heading line by the result.
    ZES_trace_field(in, 0, "Mrange:", "%s", "");
    if (ZE_shape_get_Mrange_API(shape, 0, &v, &v2) == 0) {
        gNumbers(28, 14, {{"mmin:", v}, {"mmax:", v2}});
    }
    // One call yields both counts, so the two lines succeed or fail together.
    LONG parts = 0, subparts = 0;
    if (ZE_shape_get_num_parts_API(shape, &parts, &subparts) == 0) {
        ZES_trace_field(in, w, "num_parts:", "%d", parts);
        ZES_trace_field(in, w, "num_subparts:", "%d", subparts);
    } else {
        ZES_trace_field(in, w, "num_parts:", "%s", "Error - could not get num_parts");
        ZES_trace_field(in, w, "num_subparts:", "%s", "Error - could not get num_subparts");
    }
    // The same variable takes the point count, the type code and the text size in turn; each is
    // printed before the next call overwrites it.
    LONG n = 0;
    if (ZE_shape_get_num_points_API(shape, 0, 0, &n) == 0)
        ZES_trace_field(in, w, "num_pts:", "%d", n);
    else
        ZES_trace_field(in, w, "num_pts:", "%s", "Error - could not get num_pts");
    // The getter yields a code, which the shared helper turns into a name before it is printed.
    if (ZE_shape_get_type_API(shape, &n) == 0)
        ZES_trace_field(in, w, "shape_type:", "%s", ZES_trace_shape_type(n));
    else
        ZES_trace_field(in, w, "shape_type:", "%s", "Error - could not get shape_type");
    if (ZE_shape_get_text_size_API(shape, &n) == 0)
        ZES_trace_field(in, w, "text_size:", "%d", n);
    else
        ZES_trace_field(in, w, "text_size:", "%s", "Error - could not get text_size");
    if (ZE_shape_get_Zrange_API(shape, 0, &v, &v2) == 0) {
        ZES_trace_field(in, w, "Zrange:", "%s", "");
        gNumbers(28, 14, {{"zmin:", v}, {"zmax:", v2}});
    } else {
        ZES_trace_field(in, w, "Zrange:", "%s", "Error - could not get Zrange");
    }
}

void ZES_apitrace_cbm_info(const char* label, const ZE_CBM_INFO* c, int io) {
    if (!ZES_trace_head(label, "ZE_CBM_INFO", c, io, true))
        return;
    ZES_trace_field(24, 24, "primary_entity_type:", "%s",
                    ZES_trace_shape_type(c->primary_entity_type));
    ZES_trace_field(24, 24, "secondary_entity_type:", "%s",
                    ZES_trace_shape_type(c->secondary_entity_type));
    ZES_trace_field(24, 24, "mask:", "%d", c->mask);
    // The matrix is written row by row, nine lines in all, with the first index changing slowest:
    // sectdims[0][0], sectdims[0][1], sectdims[0][2], sectdims[1][0] and so on.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The label is built for each element; snprintf cuts it to the buffer if the wording
            // is ever made longer.
            char name[40];
            std::snprintf(name, sizeof name, "sectdims[%d][%d]:", i, j);
            ZES_trace_field(24, 24, name, "%d", c->sectdims[i][j]);
        }
}

namespace {

// A height or measure range: minimum z, minimum m, maximum z, maximum m.
void gRange(const char* label, const char* type_word, const LFLOAT* r, int io) {
    // The stored order differs from the printed one, hence the indexes 0, 2, 1, 3. An array of 0,
    // 1, 50, 9 prints minz 0, maxz 50, minm 1 and maxm 9. The caller's pointer must lead to four
    // doubles.
    if (ZES_trace_head(label, type_word, r, io, true))
        gNumbers(24, 9, {{"minz:", r[0]}, {"maxz:", r[2]}, {"minm:", r[1]}, {"maxm:", r[3]}});
}

} // namespace

// Prints all four values, measures included, exactly as ZES_apitrace_Mrange does; the two differ
// only in the type word of the header.
void ZES_apitrace_Zrange(const char* label, const LFLOAT* r, int io) {
    gRange(label, "Zrange", r, io);
}

void ZES_apitrace_Mrange(const char* label, const LFLOAT* r, int io) {
    gRange(label, "Mrange", r, io);
}

void ZES_apitrace_snapped_point(const char* label, const ZE_SNAPPED_POINT* p, int io) {
    if (!ZES_trace_head(label, "ZE_SNAPPED_POINT", p, io, true))
        return;
    gNumbers(24, 9, {{"x:", p->x}, {"y:", p->y}, {"z:", p->z}});
    // The mask is shown unsigned, so a set top bit does not turn it into a negative number.
    ZES_trace_field(24, 9, "mask:", "%u", static_cast<unsigned>(p->mask));
}

void ZES_apitrace_ptable(const char* label, const _ZE_PTableRecord* t, int io) {
    if (!ZES_trace_head(label, "ZE_PTABLE", t, io, true))
        return;
    ZE_ENVELOPE window = {0, 0, 0, 0};
    LONG policy = 0;
    const void* coordref = nullptr;
    // As with the shape search table, the values come through a view function into locals set
    // beforehand. The coordinate reference is received as an untyped pointer, because only its
    // address is printed.
    ZES_ptable_trace_view(t, &window, &policy, &coordref);
    ZES_trace_field(24, 16, "concurrency:", "%s", ZES_trace_concurrency(policy));
    ZES_trace_field(24, 0, "window:", "%s", "");
    gEnvelope(28, 13, window);
    ZES_trace_field(24, 17, "coordref:", "%#llx", ZES_trace_address(coordref));
}

// Objects of the projection engine print their names.
void ZES_apitrace_coordsys(const char* label, const pe_object* cs, int io) {
    if (!ZES_trace_head(label, "PE_COORDSYS", cs, io, true))
        return;
    // The buffer has room for the longest name and its ending zero, and it starts filled with
    // zeros, so an empty name is printed if the library writes nothing.
    char name[PE_NAME_LEN + 1] = {};
    PE_COORDSYS c = const_cast<pe_object*>(cs);
    // The name function must fit the kind of object, so the kind is tested first. Projected and
    // geographic systems are recognised; anything else is taken to be a vertical one without a
    // further test.
    if (pe_projcs_p(c))
        pe_projcs_name(c, name);
    else if (pe_geogcs_p(c))
        pe_geogcs_name(c, name);
    else
        pe_vertcs_name(c, name);
    ZES_trace_field(24, 15, "name:", "%s", name);
}

void ZES_apitrace_geogtran(const char* label, const pe_object* gt, int io) {
    if (!ZES_trace_head(label, "PE_GEOGTRAN", gt, io, true))
        return;
    char name[PE_NAME_LEN + 1] = {};
    // No kind is tested here: the caller must pass a geographic transformation. The const is cast
    // away because the library's interface takes a plain pointer.
    pe_geogtran_name(const_cast<pe_object*>(gt), name);
    ZES_trace_field(24, 15, "name:", "%s", name);
}

namespace {

// One value of a coordinate reference: the value, or the error text.
void crLine(int rc, const char* name, double value, const char* what) {
    // Callers pass the result of one getter to several of these calls, so a failed getter gives an
    // error line for each value it should have filled. The value itself is ignored then, and may
    // be left over from an earlier getter.
    if (rc == 0)
        ZES_trace_field(24, 16, name, "%.5f", value);
    else
        ZES_trace_field(24, 16, name, "Error - could not get %s", what);
}

// A cluster tolerance: no line when none is stored.
void crTolerance(int rc, const char* name, double value, const char* what) {
    // This one warning means that no tolerance is stored, which is an ordinary state. Any other
    // nonzero answer still reaches crLine and is reported as an error.
    if (rc == ZE_NO_CLUSTER_TOLERANCE_WARNING)
        return;
    crLine(rc, name, value, what);
}

} // namespace

void ZES_apitrace_coordref(const char* label, const SgCoordRefRec* c, int io) {
    if (!ZES_trace_head(label, "ZE_COORDREF", c, io, true))
        return;
    ZE_COORDREF r = const_cast<ZE_COORDREF>(c);
    // The description getter writes into this buffer without being told its size, so the array has
    // to hold the longest description; the extra units leave some room beyond it.
    WCHAR text[ZE_COORDREF_DESCRIPTION_LEN + 8] = {};
    if (ZE_coordref_get_descriptionW_API(r, text) == 0)
        ZES_trace_text_field(24, 16, "description:", text);
    else
        ZES_trace_field(24, 16, "description:", "%s", "Error - could not get description");
    // The id, the spatial reference id and the precision are fetched into this one variable in
    // turn, each printed at once.
    LONG id = 0;
    if (ZE_coordref_get_id_API(r, &id) == 0)
        ZES_trace_field(24, 16, "id:", "%d", id);
    else
        ZES_trace_field(24, 16, "id:", "%s", "Error - could not get id");
    // Shared by all the getters below. The lines of one getter must be written before the next is
    // called, since the next overwrites both the values and rc.
    LFLOAT a = 0, b = 0, d = 0;
    // One call fills the offset and the units, and its single result decides both lines.
    int rc = ZE_coordref_get_m_API(r, &a, &b);
    crLine(rc, "falsem:", a, "false m");
    crLine(rc, "munits:", b, "m units");
    rc = ZE_coordref_get_m_range_API(r, &a, &b);
    crLine(rc, "mmin:", a, "min m");
    crLine(rc, "mmax:", b, "max m");
    // The tolerance line follows its own group and is left out when none is stored, so the number
    // of lines of this record varies from one reference to another.
    rc = ZE_coordref_get_m_cluster_tol_API(r, &a);
    crTolerance(rc, "mClusterTol:", a, "m cluster tolerance");
    // The plane offsets and their common scale come from one call, so a failure gives three error
    // lines.
    rc = ZE_coordref_get_xy_API(r, &a, &b, &d);
    crLine(rc, "falsex:", a, "false x");
    crLine(rc, "falsey:", b, "false y");
    crLine(rc, "xyunits:", d, "xy units");
    rc = ZE_coordref_get_xy_cluster_tol_API(r, &a);
    crTolerance(rc, "xyClusterTol:", a, "xy cluster tolerance");
    rc = ZE_coordref_get_z_API(r, &a, &b);
    crLine(rc, "falsez:", a, "false z");
    crLine(rc, "zunits:", b, "z units");
    rc = ZE_coordref_get_z_cluster_tol_API(r, &a);
    crTolerance(rc, "zClusterTol:", a, "z cluster tolerance");
    if (ZE_coordref_get_srid_API(r, &id) == 0)
        ZES_trace_field(24, 16, "Spatial Ref id:", "%d", id);
    else
        ZES_trace_field(24, 16, "Spatial Ref id:", "%s", "Error - could not get id");
    if (ZE_coordref_get_precision_API(r, &id) == 0)
        ZES_trace_field(24, 16, "Precision:", "%d", id);
    else
        ZES_trace_field(24, 16, "Precision:", "%s", "Error - could not get precision");
}

// ---- Query descriptions -------------------------------------------------------------

namespace {

// The query printers write many lines whose layout ZES_trace_field does not produce, so they print
// straight to the trace's stream. It is fetched at each use and not kept.
FILE* qFile() {
    return ZES_Trace.file;
}

// A text field of a query description: the value at full width, or the
// label alone at the narrower width when there is none.
void qOptional(const char* name, int width, int empty_width, const WCHAR* text) {
    // The null test also protects the conversion. A logfile name is padded to width 19 when
    // present, while the bare label gets 15, so the two forms differ in trailing blanks.
    if (text != nullptr)
        ZES_trace_field(28, width, name, "%s", ZES_trace_toansi(text));
    else
        ZES_trace_field(28, empty_width, name, "%s", "");
}

void qList(LONG count, WCHAR* const* texts) {
    // A missing list prints nothing, whatever the count says. A null entry is skipped without a
    // blank line, so the position of a line in the trace is not always its index in the list.
    for (LONG i = 0; texts != nullptr && i < count; ++i)
        if (texts[i] != nullptr)
            std::fprintf(qFile(), "%31s%s\n", "", ZES_trace_toansi(texts[i]));
}

// Turns a missing text into an empty one, because handing a null pointer to %s is undefined.
const char* qText(const WCHAR* text) {
    return text == nullptr ? "" : ZES_trace_toansi(text);
}

} // namespace

// The select, from and where parts are members of the record and not pointers. They are passed
// with an address code, which by the rule of ZES_trace_head gives their address line and no
// fields; to see their contents they have to be traced with a value code.
void ZES_apitrace_query_info(const char* label, const _ZE_QueryInfo* q, int io) {
    if (!ZES_trace_head(label, "ZE_QUERYINFO", q, io, true))
        return;
    FILE* f = qFile();
    qOptional("logfile:", 19, 15, q->logfile);
    qOptional("groupby:", 19, 15, q->groupby);
    qOptional("having:", 18, 14, q->having);
    qOptional("orderby:", 19, 15, q->orderby);
    ZES_apitrace_query_select("select_info", &q->select_info, ZES_IO_INPUT_ADDRESS);
    ZES_apitrace_query_from("from_info", &q->from_info, ZES_IO_INPUT_ADDRESS);
    ZES_apitrace_query_where("where_info", &q->where_info, ZES_IO_INPUT_ADDRESS);
    ZES_trace_field(28, 19, "num_columns:", "%d", q->num_columns);
    ZES_trace_field(28, 18, "columns:", "%s", "");
    qList(q->num_columns, q->columns);
    ZES_trace_field(28, 19, "construct:", "%s", "");
    // The construct part is optional: without it the label above stands alone. The shared helper
    // takes untyped pointers because it serves narrow and wide records alike, and the last
    // argument tells it that these texts are wide.
    if (q->construct != nullptr)
        ZES_trace_construct_lines(q->construct->num_tables,
                                  reinterpret_cast<const void* const*>(q->construct->tables),
                                  q->construct->where, false);
    ZES_trace_field(28, 19, "query_type:", "%s", ZES_trace_query_type(q->query_type));
    ZES_trace_field(28, 13, "by_clause:", "%s", qText(q->by_clause));
    ZES_trace_field(28, 19, "num_hints:", "%d", q->num_hints);
    ZES_trace_field(28, 12, "hints:", "%s", "");
    qList(q->num_hints, q->hints);
    qOptional("logfile:", 19, 15, q->logfile);
    ZES_trace_field(28, 19, "num_xpath_exprs:", "%d", q->num_xpath_exprs);
    // Each of the three lists may be missing as a whole or have a null entry; both cases print the
    // label alone, so the lines of one expression stay together in threes.
    auto xpath = [&](const char* name, WCHAR* const* list, LONG i) {
        if (list != nullptr && list[i] != nullptr)
            ZES_trace_field(25, 21, name, "%s", ZES_trace_toansi(list[i]));
        else
            ZES_trace_field(25, 18, name, "%s", "");
    };
    // The three lists run in parallel and are printed interleaved: expression, table and column of
    // entry 0, then those of entry 1.
    for (LONG i = 0; i < q->num_xpath_exprs; ++i) {
        xpath("xpath_exprs:", q->xpath_exprs, i);
        xpath("xpath_tables:", q->xpath_tables, i);
        xpath("xpath_columns:", q->xpath_columns, i);
    }
    (void)f;
}

void ZES_apitrace_query_select(const char* label, const _ZE_QuerySelect* s, int io) {
    if (!ZES_trace_head(label, "ZE_QUERYSELECT", s, io, true))
        return;
    FILE* f = qFile();
    std::fprintf(f, "    num_columns:    %d\n", s->num_columns);
    std::fprintf(f, "    column_name:\n");
    // The count is already written at this point, so a record that claims columns but has no array
    // shows both facts. Returning here also keeps the loop from indexing a null pointer.
    if (s->columns == nullptr) {
        std::fprintf(f, "    NULL\n");
        return;
    }
    // A column without a name still gets a line, left blank, so the lines match the column
    // indexes, unlike those of qList.
    for (LONG i = 0; i < s->num_columns; ++i)
        std::fprintf(f, "     %s\n", qText(s->columns[i].name));
}

void ZES_apitrace_query_column(const char* label, const _ZE_QueryColumn* c, int io) {
    if (!ZES_trace_head(label, "ZE_QUERYCOLUMN", c, io, true))
        return;
    std::fprintf(qFile(), "                      name:           %s\n", qText(c->name));
}

void ZES_apitrace_query_table(const char* label, const _ZE_QueryTable* t, int io) {
    // The last argument is false, so no header line is written and the name and alias follow
    // directly when the value is asked for.
    if (!ZES_trace_head(label, "ZE_QUERYTABLE", t, io, false))
        return;
    // Name and alias are written by two separate calls. The converted text is valid only until the
    // next conversion, so a single call with both would risk printing one of them twice.
    std::fprintf(qFile(), "             Name:        %s\n",
                 ZES_trace_slot_text(t->name, ZE_QUERYTABLE_NAME_UNITS));
    std::fprintf(qFile(), "             Alias:        %s\n",
                 ZES_trace_slot_text(t->alias, ZE_QUERYTABLE_ALIAS_UNITS));
}

void ZES_apitrace_query_from(const char* label, const _ZE_QueryFrom* from, int io) {
    if (!ZES_trace_head(label, "ZE_QUERYFROM", from, io, true))
        return;
    FILE* f = qFile();
    std::fprintf(f, "         Join mode:       %d\n", from->join_mode);
    std::fprintf(f, "Number of elements:       %d\n", from->num_elements);
    std::fprintf(f, "             Joins:         \n");
    // A missing join array ends the loop at once, though the count above has been printed.
    for (LONG i = 0; from->joins != nullptr && i < from->num_elements; ++i) {
        const ZE_QUERYJOIN& j = from->joins[i];
        std::fprintf(f, "            Left table:      \n");
        // The heading is written even when the side is missing, so a join keeps its shape in the
        // trace. A table that is present is passed with an address code and so gives its address,
        // not its name.
        if (j.left != nullptr)
            ZES_apitrace_query_table("query_table", j.left, ZES_IO_INPUT_ADDRESS);
        // Join and constraint types are written as plain numbers; no name table is applied to
        // them.
        std::fprintf(f, "              Join type:    %d\n", j.join_type);
        std::fprintf(f, "        Constraint_type:    %d\n", j.constraint_type);
        // The join condition is optional and a null one must not reach the conversion.
        if (j.constraint_spec != nullptr)
            std::fprintf(f, "         Join condition:    %s\n",
                         ZES_trace_toansi(j.constraint_spec));
        else
            std::fprintf(f, "         Join condition:     \n");
        std::fprintf(f, "             Right table:      \n");
        if (j.right != nullptr)
            ZES_apitrace_query_table("query_table", j.right, ZES_IO_INPUT_ADDRESS);
    }
}

void ZES_apitrace_query_where(const char* label, const _ZE_QueryWhere* w, int io) {
    if (!ZES_trace_head(label, "ZE_QUERYWHERE", w, io, false))
        return;
    FILE* f = qFile();
    std::fprintf(f, "     num_constraints: %d\n", w->num_constraints);
    for (LONG i = 0; w->constraints != nullptr && i < w->num_constraints; ++i) {
        const ZE_QUERYCONSTRAINT& c = w->constraints[i];
        std::fprintf(f, "      constraint_type:    %d\n", c.constraint_type);
        // The type says which member of the union is in use, so it must be tested before any
        // member is passed on. The number has been printed already, which means an unlisted type
        // still leaves a trace of itself.
        switch (c.constraint_type) {
        case ZE_CONSTRAINT_ATTRIBUTE:
            ZES_apitrace_attributeconstraint("attribute_constraint", &c.u.attribute,
                                             ZES_IO_INPUT_ADDRESS);
            break;
        case ZE_CONSTRAINT_SPATIAL:
            ZES_apitrace_spatialconstraint("spatial_constraint", &c.u.spatial,
                                           ZES_IO_INPUT_ADDRESS);
            break;
        case ZE_CONSTRAINT_RASTER:
            // The raster constraint has no field printer here, so it goes to the opaque printer
            // with its type word and the address of the union, which is also the address of each
            // of its members.
            ZES_apitrace_opaque("raster_constraint", "ZE_RASCONSTRAINT", &c.u,
                                ZES_IO_INPUT_ADDRESS);
            break;
        case ZE_CONSTRAINT_XML:
            ZES_apitrace_xmlconstraint("xml_constraint", &c.u.xml, ZES_IO_INPUT_ADDRESS);
            break;
        default:
            break;
        }
    }
}

namespace {

// The text of a string parameter without its trailing blanks, tabs and
// newlines, at most units characters.
void qStringValue(const void* data, bool narrow, size_t units) {
    std::string s;
    // The flag tells which character type the untyped pointer leads to. Both branches stop at the
    // first zero or after units characters, so a value that fills its buffer without an ending
    // zero is not read past its end.
    if (narrow) {
        const char* c = static_cast<const char*>(data);
        s.assign(c, strnlen(c, units));
    } else {
        s = ZES_trace_slot_text(static_cast<const WCHAR*>(data), units);
    }
    // Only the end is trimmed: "AB \t\n" becomes "AB", blanks inside stay, and a text of nothing
    // but blanks becomes empty. The work is done on a copy, so the caller's parameter keeps its
    // padding.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t'))
        s.pop_back();
    std::fprintf(qFile(), "                   value:       %s\n", s.c_str());
}

} // namespace

void ZES_apitrace_attributeconstraint(const char* label, const _ZE_AttributeConstraint* a, int io) {
    if (!ZES_trace_head(label, "ZE_ATTRIBUTECONSTRAINT", a, io, false))
        return;
    FILE* f = qFile();
    std::fprintf(f, "                     where_clause: %s\n", qText(a->where_clause));
    std::fprintf(f, "                    num_parameters: %d\n", a->num_parameters);
    // The descriptions and the values are parallel arrays joined by the index. Without
    // descriptions no parameter is printed, since the type is needed to read a value.
    for (SHORT i = 0; a->param_types != nullptr && i < a->num_parameters; ++i) {
        const ZE_INPUT_DESC& d = a->param_types[i];
        std::fprintf(f, "                zel_type:       %s\n", ZES_trace_column_type(d.zel_type));
        std::fprintf(f, "                    size:       %d\n", d.length);
        // The value array may be missing even when the descriptions are there; the types and sizes
        // are then still listed, with blank values.
        const ZE_PARAM_VALUE* v = a->param_values != nullptr ? &a->param_values[i] : nullptr;
        // A negative indicator marks a null value, and the data must then not be read. A missing
        // indicator means that the value is present, so the pointer is tested before it is
        // followed.
        if (v == nullptr || (v->indicator != nullptr && *v->indicator < 0)) {
            std::fprintf(f, "               value:       \n");
            continue;
        }
        // A parameter may be bound without data; it is shown blank, and the loop goes on to the
        // next one.
        if (v->data == nullptr) {
            std::fprintf(f, "                   value:       \n");
            continue;
        }
        // The data pointer has no type, so the description's type decides how many bytes are read
        // and how. A type that does not match the caller's variable would read the wrong width.
        switch (d.zel_type) {
        case ZE_INT16_TYPE:
            std::fprintf(f, "                   value:       %d\n",
                         *static_cast<const SHORT*>(v->data));
            break;
        case ZE_INT32_TYPE:
            std::fprintf(f, "                   value:       %d\n",
                         *static_cast<const LONG*>(v->data));
            break;
        case ZE_INT64_TYPE:
            std::fprintf(f, "                   value:       %lld\n",
                         static_cast<long long>(*static_cast<const ZE_INT64*>(v->data)));
            break;
        // A float travels as a double in a variable argument list, so the cast only makes the
        // promotion visible; %f then prints six decimals.
        case ZE_FLOAT32_TYPE:
            std::fprintf(f, "                   value:       %f\n",
                         static_cast<double>(*static_cast<const FLOAT*>(v->data)));
            break;
        case ZE_FLOAT64_TYPE:
            std::fprintf(f, "                   value:       %lf\n",
                         *static_cast<const LFLOAT*>(v->data));
            break;
        case ZE_STRING_TYPE:
        case ZE_NSTRING_TYPE:
            // A length of zero or less becomes 0 units and gives an empty value. Casting a
            // negative length straight to size_t would turn it into a huge bound.
            qStringValue(v->data, v->narrow != 0, d.length > 0 ? static_cast<size_t>(d.length) : 0);
            break;
        case ZE_UUID_TYPE:
            // The described length is not used for a UUID: its text form has a fixed length, which
            // serves as the bound.
            qStringValue(v->data, v->narrow != 0, ZE_UUID_TEXT_LEN);
            break;
        case ZE_DATE_TYPE:
            // The date is passed twice: the address code gives the line with its address, the
            // value code after it gives the date itself.
            ZES_apitrace_date("date_time", static_cast<const struct tm*>(v->data),
                              ZES_IO_INPUT_ADDRESS);
            ZES_apitrace_date("date_time", static_cast<const struct tm*>(v->data),
                              ZES_IO_INPUT_VALUE);
            break;
        // Types without a case are reported as UNKNOWN and their data is left unread.
        default:
            std::fprintf(f, "                   value:       UNKNOWN\n");
            break;
        }
    }
}

void ZES_apitrace_spatialconstraint(const char* label, const _ZE_SpatialConstraint* s, int io) {
    if (!ZES_trace_head(label, "ZE_SPATIALCONSTRAINT", s, io, false))
        return;
    FILE* f = qFile();
    std::fprintf(f, "        Entity type: %d\n", s->entity_type);
    std::fprintf(f, "     Primary filter: \n");
    // Both filters are pointers and are passed on without a test, since the printer's head check
    // deals with null. With the address code their fields are not listed here.
    ZES_apitrace_shapesource("shape_source", s->primary, ZES_IO_INPUT_ADDRESS);
    std::fprintf(f, "         Predicate: %d\n", s->predicate);
    // The optional filter text may be null, which qText turns into an empty value.
    std::fprintf(f, "   Optional filter: %s\n", qText(s->predicate_spec));
    std::fprintf(f, "  Secondary filter: \n");
    ZES_apitrace_shapesource("shape_source", s->secondary, ZES_IO_INPUT_ADDRESS);
}

void ZES_apitrace_xmlconstraint(const char* label, const _ZE_XmlConstraint* x, int io) {
    if (!ZES_trace_head(label, "ZE_XMLCONSTRAINT", x, io, false))
        return;
    FILE* f = qFile();
    // The expression is a pointer and is tested for null, while table and column are slots inside
    // the record and are tested by their first unit.
    if (x->xpath != nullptr)
        std::fprintf(f, " XPath expression: %s\n", ZES_trace_toansi(x->xpath));
    else
        std::fprintf(f, " XPath expression: \n");
    if (x->table[0] != 0)
        std::fprintf(f, "           Table: %s\n",
                     ZES_trace_slot_text(x->table, ZE_XMLCONSTRAINT_TABLE_UNITS));
    else
        std::fprintf(f, "            Table: \n");
    if (x->column[0] != 0)
        std::fprintf(f, "          Column: %s\n",
                     ZES_trace_slot_text(x->column, ZE_XMLCONSTRAINT_COLUMN_UNITS));
    else
        std::fprintf(f, "          Column: \n");
}

void ZES_apitrace_shapesource(const char* label, const _ZE_ShapeSource* s, int io) {
    if (!ZES_trace_head(label, "ZE_SHAPESOURCE", s, io, true))
        return;
    FILE* f = qFile();
    std::fprintf(f, "    Source type: %d\n", s->type);
    // Table and column are converted in separate calls, because each conversion may overwrite the
    // text of the one before.
    std::fprintf(f, "          Table: %s\n",
                 ZES_trace_slot_text(s->table, ZE_SHAPESOURCE_TABLE_UNITS));
    std::fprintf(f, "         Column: %s\n",
                 ZES_trace_slot_text(s->column, ZE_SHAPESOURCE_COLUMN_UNITS));
    std::fprintf(f, "       Envelope: \n");
    ZES_apitrace_envelope("envelope", &s->envelope, ZES_IO_INPUT_ADDRESS);
    std::fprintf(f, "       Shape_ID: %d\n", s->shape_id);
    std::fprintf(f, "          Shape: \n");
    // At most the first shape is traced, whatever the count. When the count is not positive or the
    // array is missing, a null pointer is passed, so the shape printer writes its null form and
    // the heading above is not left without a line.
    ZES_apitrace_shape("shape", s->num_shapes > 0 && s->shapes != nullptr ? s->shapes[0] : nullptr,
                       ZES_IO_INPUT_ADDRESS);
}

void ZES_apitrace_spatialref(const char* label, const ZE_SPATIALREFINFO* s, int io) {
    if (!ZES_trace_head(label, "ZE_SPATIALREFINFO", s, io, true))
        return;
    ZES_trace_field(24, 13, "srid:", "%d", static_cast<int>(s->srid));
    // The literal lengths of this slot and the next count units and must agree with the record's
    // arrays, since they bound the read.
    ZES_trace_slot_field(24, 13, "description:", s->description, 64);
    ZES_trace_slot_field(24, 13, "auth_name:", s->auth_name, 256);
    ZES_trace_field(24, 13, "auth_srid:", "%d", static_cast<int>(s->auth_srid));
    // The caller's io is handed on, not a fixed address code as in the query printers, so a value
    // code here also lists the coordinate reference in full.
    ZES_apitrace_coordref("coordref", s->coordref, io);
}
