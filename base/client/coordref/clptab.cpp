// The point snapping table: vertices on a grid of cells, snapped to and
// listed by window.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "crtable.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zelcoordref.h"
#include "zelerror.h"
#include "zelstable.h"

namespace {

// Tells a finished table from other memory: set as the last step of creation, tested by ptEnter
// and cleared when the table is freed.
const uint32_t kPtMark = 0x54664985u;
const int kPtBankEntries = 1000;
// Extra banks on top of the one inside the table's own block, so a table holds up to 1,001,000
// vertices.
const int kPtMaxBanks = 1000;
// Cells per side, so at most 400 cells.
const int kPtMaxGrid = 20;
const int kPtBatch = 1000;

} // namespace

// One stored vertex.
struct ZesPtEntry {
    // Coordinates are system units of the table's reference. The three together identify the
    // vertex: a table holds one entry per x, y and z.
    ZE_INT64 x;
    ZE_INT64 y;
    ZE_INT64 z; // 0 for a vertex stored without Z
    // Not zero while the entry is in a cell: ptInsert turns an empty mask into 1, and ptRemove
    // unlinks an entry whose last bit goes.
    ULONG mask;
    // Links the entries of one cell or, after removal, those of the free list.
    ZesPtEntry* next;
};

// Head of a single allocation that also holds, in this order, the bank pointers, the cells and the
// first bank. Entries never move, so the cell chains can point straight at them.
struct _ZE_PTableRecord {
    uint32_t mark;
    LONG bank_count;
    ZE_INT64 grid;
    ZE_INT64 cell_width;
    ZE_INT64 cell_height;
    // From here to bank_end lie the entries of the newest bank that were never handed out.
    ZesPtEntry* next_free;
    ZesPtEntry* bank_end;
    ZesPtEntry* free_list;
    // grid times grid chain heads, column by column: column c, row r is at c * grid + r.
    ZesPtEntry** cells;
    // minx, miny, maxx, maxy in system units, edges included.
    ZE_INT64 window[4];
    // The separately allocated banks; the first bank is not among them.
    ZesPtEntry** banks;
    ZesTableLock lock;
    // The table's own copy, freed with it.
    ZE_COORDREF coordref;
};

namespace {

// Validates the table and takes its lock.
int ptEnter(ZE_PTABLE t) {
    // On 0 the lock is held, and each way out of the caller has to release it, mostly through
    // ptLeave. On another code nothing is held.
    if (t == nullptr)
        return ZE_INVALID_POINTER;
    if (t->mark != kPtMark)
        return ZE_FAILURE;
    // A broken lock is reset through the public call, which the trace shows
    // nested in the call that found it.
    return ZES_table_lock(
        &t->lock, ZE_PTABLE_LOCKED_TO_THREAD, ZE_PTABLE_IN_USE,
        [](void* table) {
            ZE_ptable_set_concurrency(static_cast<ZE_PTABLE>(table), ZE_UNPROTECTED_POLICY);
        },
        t);
}

// Passes rc through so that an exit is one statement; valid after ptEnter answered 0.
int ptLeave(ZE_PTABLE t, int rc) {
    ZES_table_unlock(&t->lock);
    return rc;
}

// To be asked before ptCell, which does not check its range.
bool ptInside(const ZE_PTABLE t, ZE_INT64 x, ZE_INT64 y) {
    return x >= t->window[0] && x <= t->window[2] && y >= t->window[1] && y <= t->window[3];
}

// For a window from 0 to 100 both ways the grid is 20 and a cell 6 wide and high, so x = 100, y =
// 13 falls in column 16, row 2, index 322.
ZesPtEntry** ptCell(ZE_PTABLE t, ZE_INT64 x, ZE_INT64 y) {
    const ZE_INT64 c = (x - t->window[0]) / t->cell_width;
    const ZE_INT64 r = (y - t->window[1]) / t->cell_height;
    return &t->cells[c * t->grid + r];
}

// Takes a removed entry first, then the rest of the newest bank, then a new bank. Null when the
// banks are used up or memory runs out. The entry may hold old values, so the caller must set
// every field.
ZesPtEntry* ptNewEntry(ZE_PTABLE t) {
    if (t->free_list != nullptr) {
        ZesPtEntry* e = t->free_list;
        t->free_list = e->next;
        return e;
    }
    if (t->next_free == t->bank_end) {
        if (t->bank_count >= kPtMaxBanks)
            return nullptr;
        ZesPtEntry* bank = static_cast<ZesPtEntry*>(ZES_calloc(kPtBankEntries, sizeof(ZesPtEntry)));
        if (bank == nullptr)
            return nullptr;
        // Counted after the allocation succeeded, so freeing meets valid pointers alone.
        t->banks[t->bank_count++] = bank;
        t->next_free = bank;
        t->bank_end = bank + kPtBankEntries;
    }
    return t->next_free++;
}

// Adds vertices or, for one already there, adds the mask bits: 1 and then 4 leaves 5. Points
// outside the window are passed over without an error. If memory runs out midway, the points
// before stay in the table.
int ptInsert(ZE_PTABLE t, LONG count, const ZE_INT64* xy, const ZE_INT64* z, ULONG mask) {
    if (mask == 0)
        mask = 1;
    for (LONG i = 0; i < count; ++i) {
        const ZE_INT64 x = xy[2 * i], y = xy[2 * i + 1], zv = z != nullptr ? z[i] : 0;
        // A separator between parts has the mark in both coordinates; it is no vertex.
        if (x == ZES_PART_SEPARATOR && y == ZES_PART_SEPARATOR)
            continue;
        if (!ptInside(t, x, y))
            continue;
        ZesPtEntry** link = ptCell(t, x, y);
        bool found = false;
        for (ZesPtEntry* e = *link; e != nullptr; e = e->next) {
            if (e->x == x && e->y == y && e->z == zv) {
                e->mask |= mask;
                found = true;
                break;
            }
            // Follows the chain so that, when nothing matches, link is the null end where the new
            // entry is hung.
            link = &e->next;
        }
        if (found)
            continue;
        ZesPtEntry* e = ptNewEntry(t);
        if (e == nullptr)
            return ZE_OUT_OF_CLMEM;
        *e = {x, y, zv, mask, nullptr};
        *link = e;
    }
    return 0;
}

int ptRemove(ZE_PTABLE t, LONG count, const ZE_INT64* xy, const ZE_INT64* z, ULONG mask) {
    // A zero mask clears all bits and so removes the vertex outright. Otherwise just the given
    // bits go: removing 4 from 5 leaves 1 and the entry stays.
    const ULONG keep = mask == 0 ? 0 : ~mask;
    for (LONG i = 0; i < count; ++i) {
        const ZE_INT64 x = xy[2 * i], y = xy[2 * i + 1], zv = z != nullptr ? z[i] : 0;
        if (x == ZES_PART_SEPARATOR && y == ZES_PART_SEPARATOR)
            continue;
        if (!ptInside(t, x, y))
            continue;
        // Walks by the address of the pointer, so the head of a cell and a later entry are
        // unlinked alike.
        for (ZesPtEntry** link = ptCell(t, x, y); *link != nullptr; link = &(*link)->next) {
            ZesPtEntry* e = *link;
            if (e->x != x || e->y != y || e->z != zv)
                continue;
            e->mask &= keep;
            if (e->mask == 0) {
                *link = e->next;
                // After the unlinking above, which still needs the old next.
                e->next = t->free_list;
                t->free_list = e;
            }
            // No second match can follow, since ptInsert merges equal vertices. Going on would
            // also be wrong after a removal, as the entry's next now leads into the free list.
            break;
        }
    }
    return 0;
}

// The shape ptInsert and ptRemove share, so adding and deleting use the same checks and
// conversion.
typedef int (*PtEdit)(ZE_PTABLE, LONG, const ZE_INT64*, const ZE_INT64*, ULONG);

// Converts the whole array before the edit starts: one point off the reference's grid fails the
// call with the table unchanged. A point on the grid but outside the window is merely skipped by
// the edit.
int ptPoints(ZE_PTABLE t, const ZE_POINT* pt, const LFLOAT* zed, LONG count, ULONG mask,
             PtEdit edit) {
    int rc = ptEnter(t);
    if (rc != 0)
        return rc;
    if (count <= 0)
        return ptLeave(t, ZE_INVALID_PARAM_VALUE);
    if (pt == nullptr)
        return ptLeave(t, ZE_INVALID_POINTER);
    // The vectors can throw while the lock is held; catching here is what releases it.
    try {
        std::vector<ZE_INT64> xy(2 * static_cast<size_t>(count));
        std::vector<ZE_INT64> z(zed != nullptr ? static_cast<size_t>(count) : 0);
        rc = ZES_coordref_points_to_system(t->coordref, count, pt, zed, xy.data(),
                                           zed != nullptr ? z.data() : nullptr);
        if (rc != 0)
            return ptLeave(t, ZES_map_shape_error_to_client(rc));
        return ptLeave(t, edit(t, count, xy.data(), zed != nullptr ? z.data() : nullptr, mask));
    } catch (const std::bad_alloc&) {
        return ptLeave(t, ZE_OUT_OF_CLMEM);
    }
}

int ptShape(ZE_PTABLE t, ZE_SHAPE s, ULONG mask, PtEdit edit) {
    int rc = ptEnter(t);
    if (rc != 0)
        return rc;
    if (s == nullptr || !s->active)
        return ptLeave(t, ZE_INVALID_SHAPE_OBJECT);
    // The shape's stored points are used as they are, without conversion, which is right just for
    // an equal reference.
    if (!SgCoordRefIsEqual(s->coordref, t->coordref))
        return ptLeave(t, ZE_COORDREFS_INCOMPATIBLE);
    if (s->numofpts <= 0 || s->pts == nullptr)
        return ptLeave(t, 0);
    // The shape's envelope from its points (separators left out).
    ZE_INT64 e[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    // Without leaving the separators out, their mark would stretch the envelope.
    for (LONG i = 0; i < s->numofpts; ++i) {
        const ZE_INT64 x = s->pts[2 * i], y = s->pts[2 * i + 1];
        if (x == ZES_PART_SEPARATOR && y == ZES_PART_SEPARATOR)
            continue;
        e[0] = x < e[0] ? x : e[0];
        e[1] = y < e[1] ? y : e[1];
        e[2] = x > e[2] ? x : e[2];
        e[3] = y > e[3] ? y : e[3];
    }
    // Spares the walk through the cells for a shape wholly outside. A shape of nothing but
    // separators ends here too, its envelope still being INT64_MAX to INT64_MIN.
    if (e[0] > t->window[2] || e[2] < t->window[0] || e[1] > t->window[3] || e[3] < t->window[1])
        return ptLeave(t, 0);
    return ptLeave(t, edit(t, s->numofpts, s->pts, s->z, mask));
}

// A search box in system units clamped to the window, and its cells.
struct PtRange {
    // Box, columns c0 to c1 and rows r0 to r1 all include their ends.
    ZE_INT64 box[4];
    ZE_INT64 c0, c1, r0, r1;
};

// Clamps while still in double, because casting a value beyond 64 bits is undefined and a large
// radius can give one.
ZE_INT64 ptClampToWindow(double v, ZE_INT64 lo, ZE_INT64 hi) {
    if (!(v > static_cast<double>(lo)))
        return lo;
    if (!(v < static_cast<double>(hi)))
        return hi;
    return static_cast<ZE_INT64>(v); // toward zero
}

// The box must meet the window. With the window 0 to 100 and cells 6 wide, a box from -5 to 13
// becomes 0 to 13, columns 0 to 2.
PtRange ptRangeOf(ZE_PTABLE t, const ZE_INT64 box[4]) {
    PtRange r;
    r.box[0] = box[0] < t->window[0] ? t->window[0] : box[0];
    r.box[1] = box[1] < t->window[1] ? t->window[1] : box[1];
    r.box[2] = box[2] > t->window[2] ? t->window[2] : box[2];
    r.box[3] = box[3] > t->window[3] ? t->window[3] : box[3];
    r.c0 = (r.box[0] - t->window[0]) / t->cell_width;
    r.c1 = (r.box[2] - t->window[0]) / t->cell_width;
    r.r0 = (r.box[1] - t->window[1]) / t->cell_height;
    r.r1 = (r.box[3] - t->window[1]) / t->cell_height;
    return r;
}

// A vertex stored without Z has 0 on the grid, so it comes out with the reference's false Z.
void ptToPlane(ZE_PTABLE t, const ZesPtEntry* e, ZE_SNAPPED_POINT* out) {
    double fx = 0, fy = 0, u = 1, fz = 0, zu = 1;
    SgCoordRefGetXY(t->coordref, &fx, &fy, &u);
    SgCoordRefGetZ(t->coordref, &fz, &zu);
    out->x = fx + static_cast<double>(e->x) / u;
    out->y = fy + static_cast<double>(e->y) / u;
    out->z = fz + static_cast<double>(e->z) / zu;
    out->mask = e->mask;
}

// A zero mask selects all entries, another one those sharing at least one bit.
bool ptSelects(ULONG mask, const ZesPtEntry* e) {
    return mask == 0 || (e->mask & mask) != 0;
}

} // namespace

int ZE_ptable_create_API(const ZE_ENVELOPE* window, ZE_COORDREF coord_ref, ZE_PTABLE* table) {
    if (ZES_any_connections() != 0)
        return ZE_NOT_STARTED;
    if (window == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    if (!ZES_coordref_is_active(coord_ref))
        return ZE_INVALID_COORDREF;
    ZE_INT64 w[4];
    int rc = ZES_coordref_envelope_to_system(coord_ref, window, w);
    if (rc != 0)
        return ZES_map_shape_error_to_client(rc);
    // Widths in unsigned arithmetic: a window across the whole grid of a
    // 64-bit reference does not overflow.
    if (w[2] <= w[0] || w[3] <= w[1])
        return ZE_INVALID_ENVELOPE;
    // System coordinates lie within 2^53 - 1 either way, so a width stays below 2^54 and fits.
    const ZE_INT64 width = w[2] - w[0], height = w[3] - w[1];
    // No more cells than units along the shorter side, and at least one: a window of 100 by 7 gets
    // a grid of 7.
    ZE_INT64 n = width < height ? width : height;
    if (n > kPtMaxGrid)
        n = kPtMaxGrid;
    const size_t head = sizeof(_ZE_PTableRecord);
    const size_t banks = kPtMaxBanks * sizeof(ZesPtEntry*);
    const size_t cells = static_cast<size_t>(n * n) * sizeof(ZesPtEntry*);
    const size_t first = kPtBankEntries * sizeof(ZesPtEntry);
    // Zeroed memory is the starting state: empty cells, no extra banks, no free list and no valid
    // mark.
    unsigned char* block = static_cast<unsigned char*>(ZES_calloc(1, head + banks + cells + first));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZE_PTABLE t = reinterpret_cast<ZE_PTABLE>(block);
    t->banks = reinterpret_cast<ZesPtEntry**>(block + head);
    t->cells = reinterpret_cast<ZesPtEntry**>(block + head + banks);
    t->next_free = reinterpret_cast<ZesPtEntry*>(block + head + banks + cells);
    t->bank_end = t->next_free + kPtBankEntries;
    t->grid = n;
    // The added one keeps the far edge in the grid: for width 100 and 20 columns, cells of 5 would
    // put x = 100 in column 20, one past the last.
    t->cell_width = width / n + 1;
    t->cell_height = height / n + 1;
    std::memcpy(t->window, w, sizeof w);
    // A copy of its own, so the table does not depend on how long the caller keeps coord_ref.
    rc = SgCoordRefCreate(&t->coordref);
    if (rc == 0)
        rc = SgCoordRefDuplicate(coord_ref, t->coordref);
    if (rc != 0) {
        if (t->coordref != nullptr)
            SgCoordRefFree(t->coordref);
        ZES_free(block);
        return ZES_map_shape_error_to_client(rc);
    }
    t->lock.policy = ZE_UNPROTECTED_POLICY;
    // Last, once the record is complete.
    t->mark = kPtMark;
    *table = t;
    return 0;
}

void ZE_ptable_free_API(ZE_PTABLE t) {
    if (t == nullptr || t->mark != kPtMark)
        return;
    // If the lock cannot be had, the table stays allocated and the caller is not told.
    if (ptEnter(t) != 0)
        return;
    // Given back first, as the lock itself is destroyed below.
    ZES_table_unlock(&t->lock);
    t->mark = 0;
    // The first bank goes with the table's block.
    for (LONG i = 0; i < t->bank_count; ++i)
        ZES_free(t->banks[i]);
    ZES_table_lock_destroy(&t->lock);
    SgCoordRefFree(t->coordref);
    ZES_free(t);
}

int ZE_ptable_set_concurrency_API(ZE_PTABLE t, LONG policy) {
    int rc = ptEnter(t);
    if (rc != 0)
        return rc;
    // Taking the lock checked the table and that it is free; it is released again because the
    // policy is about to change on that very lock.
    ZES_table_unlock(&t->lock);
    return ZES_table_set_policy(&t->lock, policy);
}

// Success does not say that points were stored, as those outside the window are skipped.
int ZE_ptable_add_point_API(ZE_PTABLE t, const ZE_POINT* pt, const LFLOAT* zed, LONG count,
                            ULONG mask) {
    return ptPoints(t, pt, zed, count, mask, ptInsert);
}

int ZE_ptable_delete_point_API(ZE_PTABLE t, const ZE_POINT* pt, const LFLOAT* zed, LONG count,
                               ULONG mask) {
    return ptPoints(t, pt, zed, count, mask, ptRemove);
}

int ZE_ptable_add_shape_API(ZE_PTABLE t, ZE_SHAPE shape, ULONG mask) {
    return ptShape(t, shape, mask, ptInsert);
}

int ZE_ptable_delete_shape_API(ZE_PTABLE t, ZE_SHAPE shape, ULONG mask) {
    return ptShape(t, shape, mask, ptRemove);
}

// Answers 1 with the snapped vertex in spt, 0 when nothing is near, or an error code. Once the
// pointers are checked spt holds the input point with mask 0, and it stays so unless a vertex is
// found.
int ZE_ptable_snap_API(ZE_PTABLE t, const ZE_POINT* pt, const LFLOAT* zed, LFLOAT radius,
                       ULONG mask, ZE_SNAPPED_POINT* spt, LONG snapmode) {
    int rc = ptEnter(t);
    if (rc != 0)
        return rc;
    if (pt == nullptr || spt == nullptr)
        return ptLeave(t, ZE_INVALID_POINTER);
    *spt = {pt->x, pt->y, zed != nullptr ? *zed : 0.0, 0};
    // The negated comparison refuses NaN along with negative radii; zero is allowed and finds
    // exact matches.
    if (!(radius >= 0.0) || !std::isfinite(radius) ||
        (snapmode != ZE_SNAP_2D && snapmode != ZE_SNAP_3D))
        return ptLeave(t, ZE_INVALID_PARAM_VALUE);
    ZE_INT64 p[2] = {0, 0}, pz = 0;
    rc = ZES_coordref_points_to_system(t->coordref, 1, pt, zed, p, zed != nullptr ? &pz : nullptr);
    if (rc != 0)
        return ptLeave(t, ZES_map_shape_error_to_client(rc));
    // A point outside the window is not snapped, even with a vertex inside the radius.
    if (!ptInside(t, p[0], p[1]))
        return ptLeave(t, 0);
    double fx = 0, fy = 0, u = 1;
    SgCoordRefGetXY(t->coordref, &fx, &fy, &u);
    // From plane to system units, the units of the stored vertices: 0.001 at 1e6 units is 1000.
    const double r = radius * u;
    const double px = static_cast<double>(p[0]), py = static_cast<double>(p[1]);
    const double pzd = static_cast<double>(pz);
    ZE_INT64 box[4] = {ptClampToWindow(px - r, t->window[0], t->window[2]),
                       ptClampToWindow(py - r, t->window[1], t->window[3]),
                       ptClampToWindow(px + r, t->window[0], t->window[2]),
                       ptClampToWindow(py + r, t->window[1], t->window[3])};
    const PtRange range = ptRangeOf(t, box);
    // Starts at the squared radius, so the radius limits the search without a test of its own.
    double best = r * r, bestz = 1e45;
    const ZesPtEntry* found = nullptr;
    for (ZE_INT64 c = range.c0; c <= range.c1; ++c)
        for (ZE_INT64 row = range.r0; row <= range.r1; ++row)
            for (const ZesPtEntry* e = t->cells[c * t->grid + row]; e != nullptr; e = e->next) {
                if (!ptSelects(mask, e) || e->x < range.box[0] || e->x > range.box[2] ||
                    e->y < range.box[1] || e->y > range.box[3])
                    continue;
                const double dx = px - static_cast<double>(e->x);
                const double dy = py - static_cast<double>(e->y);
                const double dzv = pzd - static_cast<double>(e->z);
                const double d2 = dx * dx + dy * dy, dz2 = dzv * dzv;
                if (snapmode == ZE_SNAP_2D) {
                    // The plane distance decides and the Z difference settles a tie. A vertex
                    // exactly on the radius passes: offsets 3 and 4 give 25, not more than 5
                    // squared. If both are equal, the later entry wins.
                    if (d2 > best || (d2 == best && dz2 > bestz))
                        continue;
                    best = d2;
                    bestz = dz2;
                } else {
                    // Here Z counts in the distance, so a vertex right below the point can lie
                    // outside the radius.
                    if (d2 + dz2 > best)
                        continue;
                    best = d2 + dz2;
                }
                found = e;
            }
    if (found == nullptr)
        return ptLeave(t, 0);
    ptToPlane(t, found, spt);
    return ptLeave(t, 1);
}

// Hands out the vertices in batches and answers their number. The callback runs with the lock held
// and gets a buffer that is reused and then freed, so it must copy what it keeps.
int ZE_ptable_get_API(ZE_PTABLE t, const ZE_ENVELOPE* userwin, ULONG mask,
                      ZE_PTABLE_FUNCTION user_function, void* argument) {
    int rc = ptEnter(t);
    if (rc != 0)
        return rc;
    if (user_function == nullptr)
        return ptLeave(t, ZE_INVALID_POINTER);
    ZE_INT64 box[4];
    // Without a user window the table's whole window is listed.
    std::memcpy(box, t->window, sizeof box);
    if (userwin != nullptr) {
        rc = ZES_coordref_envelope_to_system(t->coordref, userwin, box);
        if (rc != 0)
            return ptLeave(t, ZES_map_shape_error_to_client(rc));
        // An inverted window lists nothing, as does one apart from the table's.
        if (box[2] < box[0] || box[3] < box[1] || box[0] > t->window[2] || box[2] < t->window[0] ||
            box[1] > t->window[3] || box[3] < t->window[1])
            return ptLeave(t, 0);
    }
    const PtRange range = ptRangeOf(t, box);
    ZE_SNAPPED_POINT* buffer =
        static_cast<ZE_SNAPPED_POINT*>(ZES_malloc(kPtBatch * sizeof(ZE_SNAPPED_POINT)));
    if (buffer == nullptr)
        return ptLeave(t, ZE_FAILURE);
    LONG filled = 0, total = 0;
    for (ZE_INT64 c = range.c0; c <= range.c1; ++c)
        for (ZE_INT64 row = range.r0; row <= range.r1; ++row)
            for (const ZesPtEntry* e = t->cells[c * t->grid + row]; e != nullptr; e = e->next) {
                // Cells at the rim reach beyond the box, so each entry is tested itself.
                if (!ptSelects(mask, e) || e->x < box[0] || e->x > box[2] || e->y < box[1] ||
                    e->y > box[3])
                    continue;
                ptToPlane(t, e, &buffer[filled++]);
                ++total;
                // 2500 vertices arrive as 1000, 1000 and a last 500.
                if (filled == kPtBatch) {
                    user_function(argument, buffer, filled);
                    filled = 0;
                }
            }
    if (filled > 0)
        user_function(argument, buffer, filled);
    ZES_free(buffer);
    return ptLeave(t, total);
}

// Takes no lock and checks no mark, so the caller must pass a live table. The reference handed out
// still belongs to the table.
void ZES_ptable_trace_view(const _ZE_PTableRecord* t, ZE_ENVELOPE* window, LONG* policy,
                           const void** coordref) {
    if (ZES_coordref_envelope_to_plane(t->coordref, t->window, window) != 0)
        *window = ZE_ENVELOPE{0, 0, 0, 0};
    *policy = t->lock.policy;
    *coordref = t->coordref;
}
