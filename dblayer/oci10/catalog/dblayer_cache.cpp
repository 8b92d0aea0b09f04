// The layer cache of a connection: entries in slots, records in blocks of
// five that never move, each stamped with the time of last modification of
// LAYERS at which it was read.
#include "dblayer_cache.h"

#include <unicode/uloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbget_layer_rows.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsrch_io.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbxml.h"
#include "shapegeom.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using namespace dblayer;

namespace {

// Keeps the layers a connection has used, so that look-ups by id or by table name and the search
// for a query's layer need no read while the entry's stamp is current. A look-up scans the used
// slots, re-reads a stale entry in place, and on a miss reads the row and inserts it with the
// user's privileges. Callers get pointers to the entries themselves, which stay valid until the
// cache is freed, though their contents may change with a refresh. A layer id of -1 marks a free
// slot, and a change counter tells the remembered last look-up when it can no longer be used.
enum { kBlock = 5 };

bool sameName(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b) {
    return db_compare_names(conn, a, b) == 0;
}

// Returns a record to the free state without giving up its two coordinate references: their
// pointers are saved around the memset, which would otherwise lose them, and the objects are
// emptied for the next layer.
void resetRecord(_ZE_LayerRecord* rec) {
    ZE_COORDREF primary = rec->coordref, secondary = rec->secondary_coordref;
    std::memset(rec, 0, sizeof *rec);
    // Four bytes are copied, the three letters and their terminator.
    std::memcpy(rec->tag, "LaY", 4);
    rec->layer_id = -1;
    rec->minimum_id = 1;
    rec->coordref = primary;
    rec->secondary_coordref = secondary;
    for (ZE_COORDREF ref : {primary, secondary}) {
        if (ref == nullptr)
            continue;
        SgCoordRefSetXY(ref, 0.0, 0.0, 1e6);
        SgCoordRefSetZ(ref, 0.0, 1e6);
        SgCoordRefSetM(ref, 0.0, 1e6);
        SgCoordRefSetSrId(ref, 0);
        SgCoordRefSetByDescription(ref, "");
        if (char* t = db_coordref_text(ref))
            t[0] = 0;
        if (int32_t* f = db_coordref_object_flags(ref))
            *f = 0;
    }
}

// Allocates the five records of block `block`: 0, -12 or a shape error.
int addBlock(DB_LayerCache* c) {
    // The block count gives the first new slot. With two blocks in place it is 10, so the slot
    // array must hold 15 pointers; it may already do so when the cache was created for many
    // layers.
    int32_t first = c->blocks * kBlock;
    if (c->capacity < first + kBlock) {
        auto* slots = static_cast<_ZE_LayerRecord**>(
            std::realloc(c->slots, sizeof(_ZE_LayerRecord*) * static_cast<size_t>(first + kBlock)));
        if (slots == nullptr)
            return DB_ERR_NO_MEMORY;
        for (int32_t i = c->capacity; i < first + kBlock; ++i)
            slots[i] = nullptr;
        c->slots = slots;
        c->capacity = first + kBlock;
    }
    // The stamps are sized by blocks and not by capacity, so they grow with each block. A failure
    // from here on leaves the block count as it was, and the cache stays usable with its old
    // entries.
    auto* stamps = static_cast<int32_t*>(
        std::realloc(c->stamps, sizeof(int32_t) * static_cast<size_t>(first + kBlock)));
    if (stamps == nullptr)
        return DB_ERR_NO_MEMORY;
    c->stamps = stamps;
    // Records are allocated apart from the growing arrays: a realloc moves only pointers and
    // stamps, and entries already handed out keep their address.
    auto* records = static_cast<_ZE_LayerRecord*>(std::calloc(kBlock, sizeof(_ZE_LayerRecord)));
    if (records == nullptr)
        return DB_ERR_NO_MEMORY;
    for (int i = 0; i < kBlock; ++i) {
        int rc = db_layer_record_alloc_coordrefs(&records[i]);
        if (rc != 0) {
            // Record i is included, since it may have got one of its references before the
            // failure.
            for (int k = 0; k <= i; ++k)
                db_layer_record_free_coordrefs(&records[k]);
            std::free(records);
            return rc;
        }
        resetRecord(&records[i]);
        c->slots[first + i] = &records[i];
        c->stamps[first + i] = 0;
    }
    ++c->blocks;
    return 0;
}

// The cache is made at its first use. Null means that it could not be made, and the callers then
// return an error.
DB_LayerCache* cacheOf(_DB_ConnectionRecord* conn) {
    if (conn->layer_cache == nullptr)
        db_layers_cache_create(conn, 0);
    DB_LayerCache* c = conn->layer_cache;
    return c != nullptr && c->slots != nullptr && c->blocks > 0 ? c : nullptr;
}

// Copies a text into a slot of `units` (terminator included): false when
// it does not fit.
bool keepText(WCHAR* slot, size_t units, const WCHAR* text) {
    // A text of exactly the slot's size is refused, as its terminator would not fit; the slot is
    // then left as it was.
    const size_t n = ZES_wstrlen(text);
    if (n >= units)
        return false;
    std::memcpy(slot, text, (n + 1) * sizeof(WCHAR));
    return true;
}

// The locale a look-up's names are upper-cased in: the client's, else the
// process's default.
const char* namesLocale(_DB_ConnectionRecord* conn) {
    const char* client = DB_instance_client_locale(conn);
    const char* locale = client != nullptr && client[0] != 0 ? client : uloc_getDefault();
    return locale != nullptr ? locale : "";
}

// Whether the kept split is that of the name with the default owner in the
// locale.
bool splitKept(const DB_LayerNameParts& k, const WCHAR* table, const WCHAR* default_owner,
               const char* locale) {
    // A null default owner matches only a split that was kept with a null one. The locale belongs
    // to the key because upper-casing the same text can give another name under another locale.
    return k.kept != 0 && (default_owner != nullptr) == (k.with_default_owner != 0) &&
           ZES_wstrcmp(k.text, table) == 0 &&
           (default_owner == nullptr || ZES_wstrcmp(k.default_owner, default_owner) == 0) &&
           std::strcmp(k.locale, locale) == 0;
}

// db_parse_table_name of a look-up by table name, through the parts of the
// last name split when the name, the default owner and the locale are the
// same.
void splitTableName(_DB_ConnectionRecord* conn, DB_LayerCache* c, const WCHAR* table,
                    const WCHAR* default_owner, WCHAR* database, WCHAR* owner, WCHAR* name) {
    DB_LayerNameParts& k = c->last_name;
    const char* locale = namesLocale(conn);
    if (splitKept(k, table, default_owner, locale)) {
        std::memcpy(database, k.database, sizeof k.database);
        std::memcpy(owner, k.owner, sizeof k.owner);
        std::memcpy(name, k.table, sizeof k.table);
        return;
    }
    db_parse_table_name(conn, table, default_owner, database, owner, name);
    // The remembered slots hold no table name of their own and rely on this split, so they are
    // dropped together with it.
    k.kept = 0;
    c->last_found[0].kept = 0;
    c->last_found[1].kept = 0;
    // A text too long to keep leaves the split marked as not kept. The caller still has its parsed
    // parts, and the next look-up simply parses again.
    if (!keepText(k.text, DB_OWNER_UNITS + DB_TABLE_UNITS + 2, table) ||
        (default_owner != nullptr && !keepText(k.default_owner, DB_OWNER_UNITS, default_owner)) ||
        std::strlen(locale) >= sizeof k.locale)
        return;
    std::strcpy(k.locale, locale);
    k.with_default_owner = default_owner != nullptr ? 1 : 0;
    std::memcpy(k.database, database, sizeof k.database);
    std::memcpy(k.owner, owner, sizeof k.owner);
    std::memcpy(k.table, name, sizeof k.table);
    k.kept = 1;
}

// The slot the last look-up by table name found for the same texts in the
// same locale, the cache unchanged since: its entry is the first whose
// names match them still (-1 when there is none such).
int32_t lastFound(_DB_ConnectionRecord* conn, const DB_LayerCache* c, const WCHAR* table,
                  const WCHAR* spatial_column, const WCHAR* default_owner) {
    // Look-ups with and without a spatial column are remembered separately, so alternating between
    // the two forms for one table does not push either out.
    const bool with_column = spatial_column != nullptr && spatial_column[0] != 0;
    const DB_LayerFound& f = c->last_found[with_column ? 1 : 0];
    // The change counter covers insertions, refreshes, removals and expiries. After any of them
    // the slot may hold another layer, or an earlier slot may match first.
    if (f.kept == 0 || f.changes != c->changes || f.slot >= c->used ||
        (with_column && ZES_wstrcmp(f.column, spatial_column) != 0) ||
        !splitKept(c->last_name, table, default_owner, namesLocale(conn)))
        return -1;
    return c->slots[f.slot]->layer_id != -1 ? f.slot : -1;
}

// Keeps the slot a look-up by table name found (the split of its name kept).
void keepFound(DB_LayerCache* c, int32_t slot, const WCHAR* spatial_column) {
    const bool with_column = spatial_column != nullptr && spatial_column[0] != 0;
    DB_LayerFound& f = c->last_found[with_column ? 1 : 0];
    // Unmarked before the column is copied, so that a column too long to keep cannot leave the old
    // slot paired with it.
    f.kept = 0;
    if (c->last_name.kept == 0 ||
        (with_column && !keepText(f.column, DB_OWNER_UNITS + DB_TABLE_UNITS + 2, spatial_column)))
        return;
    f.slot = slot;
    f.changes = c->changes;
    f.kept = 1;
}

// Any difference counts, not just a later time: a stamp of 100 is current only while the layer's
// value is 100. When that value is the clock in seconds, an entry is current only within the
// second of its stamp.
bool stale(_DB_ConnectionRecord* conn, DB_LayerCache* c, int32_t i) {
    return db_layer_get_TLM(conn, c->slots[i]->layer_id) != c->stamps[i];
}

bool namesMatch(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* a, const _ZE_LayerRecord* b) {
    return sameName(conn, a->database, b->database) && sameName(conn, a->owner, b->owner) &&
           sameName(conn, a->table, b->table) &&
           sameName(conn, a->spatial_column, b->spatial_column);
}

// Widens one character at a time without decoding, which suits the plain ASCII statement pieces it
// is given here.
std::u16string W(const char* s) {
    std::u16string out;
    while (*s != 0)
        out.push_back(static_cast<char16_t>(*s++));
    return out;
}

// Re-reads an entry by its names (update).
int refreshByName(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, _ZE_LayerRecord* entry) {
    DB_LayerReadParams params;
    std::memset(&params, 0, sizeof params);
    // The names are copied out first because the read overwrites the very entry they come from.
    copyText(params.table, DB_LAYER_TABLE_UNITS, entry->table);
    copyText(params.column, DB_LAYER_NAME_UNITS, entry->spatial_column);
    copyText(params.owner, DB_LAYER_NAME_UNITS, entry->owner);
    params.bind_table = params.bind_column = params.bind_owner = 1;
    std::u16string sql = readStatement(
        conn, W(" AND ly.table_name = :table_name AND spatial_column = :column_name AND "
                "ly.owner = :owner_name"));
    _ZE_LayerRecord* out = nullptr;
    // Updates without inserting: the row goes to an entry already in the cache, and a null result
    // means that no entry matched.
    int rc = db_layer_get_info(conn, stream, sql.c_str(), &out, &params, 0, 1);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return DB_LAYER_NOEXIST;
    // The update keeps the entry's old privileges, so they are determined again here.
    return db_access_info_get(conn, stream, &out);
}

// Refreshes entry i when its stamp is stale: 0 or the refresh's error.
int freshen(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_LayerCache* c, int32_t i) {
    // The refresh goes by id and may put other names into the entry, for instance after a rename.
    if (!stale(conn, c, i))
        return 0;
    return db_layer_cache_refresh(conn, stream, c->slots[i]->layer_id, 0);
}

// Slot for a new entry: its index, or a negative code.
int32_t chooseSlot(DB_LayerCache* c) {
    // Slots freed by a removal are reused before the cache grows.
    for (int32_t i = 0; i < c->used; ++i)
        if (c->slots[i]->layer_id == -1)
            return i;
    if (c->used >= c->blocks * kBlock) {
        int rc = addBlock(c);
        if (rc != 0)
            return rc;
    }
    // The used count is not raised here; the caller does that after the entry is filled, so a
    // failed fill leaves no half-made entry in the scanned range.
    return c->used;
}

// Slot i takes the record with its privileges (a layer the user may not
// select is refused) and the stamp.
int fillEntry(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_LayerCache* c, int32_t i,
              _ZE_LayerRecord* rec, int32_t stamp) {
    // The privileges are written into the incoming record first. When the user may not select the
    // layer, the function ends before the entry is touched.
    _ZE_LayerRecord* p = rec;
    int rc = db_access_info_get(conn, stream, &p);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* e = c->slots[i];
    // The connection's kept searches of a layer whose table was renamed
    // meanwhile name the old table: they are made again.
    if (e->layer_id == rec->layer_id && !namesMatch(conn, e, rec))
        db_cache_spatial_free_layer(conn, e->layer_id);
    // Counted before the contents change, so that a remembered look-up cannot return this slot
    // under its earlier names.
    ++c->changes;
    copyRecord(e, rec, true);
    // The entry's secondary object remains allocated even when the layer has none, so it is marked
    // absent instead of being removed.
    if (!(rec->layer_flags & DB_LAYER_MASK_SECONDARY))
        if (int32_t* f = db_coordref_object_flags(e->secondary_coordref))
            *f = 0x10;
    c->stamps[i] = stamp;
    return 0;
}

int insertEntry(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, _ZE_LayerRecord* rec,
                _ZE_LayerRecord** out, int32_t* added, int32_t stamp) {
    DB_LayerCache* c = cacheOf(conn);
    if (c == nullptr)
        return -1;
    // The whole used range is checked by names and by id before a slot is taken, so that one layer
    // does not get a second entry. When the match is current, the cached contents win and the
    // record in hand is not copied.
    for (int32_t i = 0; i < c->used; ++i) {
        _ZE_LayerRecord* e = c->slots[i];
        if (e->layer_id == -1)
            continue;
        if (namesMatch(conn, e, rec) || e->layer_id == rec->layer_id) {
            // A stale entry takes the record in hand, read after the change:
            // its own id or names may no longer name a layer.
            if (stale(conn, c, i)) {
                int rc = fillEntry(conn, stream, c, i, rec, stamp);
                if (rc != 0)
                    return rc;
            }
            *out = e;
            return 0;
        }
    }
    int32_t slot = chooseSlot(c);
    if (slot < 0)
        return slot;
    int rc = fillEntry(conn, stream, c, slot, rec, stamp);
    if (rc != 0)
        return rc;
    // True only when the slot lies just past the used range; a reused free slot is already counted
    // in it.
    if (slot == c->used)
        ++c->used;
    if (added != nullptr)
        ++*added;
    *out = c->slots[slot];
    return 0;
}

int updateEntry(_DB_ConnectionRecord* conn, _ZE_LayerRecord* rec, _ZE_LayerRecord** out,
                int32_t stamp) {
    DB_LayerCache* c = cacheOf(conn);
    if (c == nullptr)
        return -1;
    // The names are tried over all entries before the id is considered, so an entry with the row's
    // names wins over another that merely has its id.
    int32_t hit = -1;
    for (int32_t i = 0; i < c->used && hit < 0; ++i)
        if (c->slots[i]->layer_id != -1 && namesMatch(conn, c->slots[i], rec))
            hit = i;
    // Else the entry of the id: a layer renamed, or a layer dropped whose id
    // a new layer took (the row read is what the id names now).
    for (int32_t i = 0; i < c->used && hit < 0; ++i)
        if (c->slots[i]->layer_id == rec->layer_id)
            hit = i;
    *out = nullptr;
    // No match is not an error here: the result is 0 with a null entry, and the refreshing callers
    // turn that into the code for a layer that does not exist.
    if (hit < 0)
        return 0;
    _ZE_LayerRecord* e = c->slots[hit];
    // The row read carries no privileges of the user, and the copy would overwrite those of the
    // entry. They are saved and put back until the caller determines them again.
    LONG privileges = e->privileges;
    ++c->changes;
    copyRecord(e, rec, false);
    e->privileges = privileges;
    c->stamps[hit] = stamp;
    *out = e;
    return 0;
}

} // namespace

int db_get_layer_cache_handle(_DB_ConnectionRecord* conn, DB_LayerCache** out) {
    *out = conn != nullptr ? conn->layer_cache : nullptr;
    return 0;
}

// An existing cache is freed first, which invalidates the entries handed out from it.
int db_layers_cache_create(_DB_ConnectionRecord* conn, int32_t layer_count) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    db_free_layers_cache(conn);
    auto* c = static_cast<DB_LayerCache*>(std::calloc(1, sizeof(DB_LayerCache)));
    if (c == nullptr)
        return DB_ERR_NO_MEMORY;
    // The layer count sizes only the pointer array; records still come five at a time. A count of
    // 12 gives 12 pointers and one block, a count of 3 gives 5 pointers.
    int32_t capacity = layer_count >= kBlock ? layer_count : kBlock;
    c->slots = static_cast<_ZE_LayerRecord**>(std::calloc(capacity, sizeof(_ZE_LayerRecord*)));
    if (c->slots == nullptr) {
        std::free(c);
        return DB_ERR_NO_MEMORY;
    }
    c->capacity = capacity;
    // Attached before the first block is made, so that a failure can be cleaned up by the ordinary
    // free function, which copes with a cache of no blocks.
    conn->layer_cache = c;
    int rc = addBlock(c);
    if (rc != 0) {
        db_free_layers_cache(conn);
        return rc;
    }
    db_layer_buffer_set_alloc_flag(conn, 0);
    db_layer_coordref_set_alloc_flag(conn, 0);
    db_layer_sec_coordref_set_alloc_flag(conn, 0);
    return 0;
}

void db_free_layers_cache(_DB_ConnectionRecord* conn) {
    DB_LayerCache* c = conn != nullptr ? conn->layer_cache : nullptr;
    if (c == nullptr)
        return;
    // The first slot of each block holds the address that calloc returned, the only one that may
    // be passed to free. Slot pointers must therefore never be reordered.
    for (int32_t b = 0; b < c->blocks; ++b) {
        _ZE_LayerRecord* block = c->slots[b * kBlock];
        for (int i = 0; i < kBlock; ++i)
            db_layer_record_free_coordrefs(&block[i]);
        std::free(block);
    }
    std::free(c->slots);
    std::free(c->stamps);
    std::free(c);
    conn->layer_cache = nullptr;
}

int db_layer_cache_copy(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                        _ZE_LayerRecord* layer, _ZE_LayerRecord** out, int insert, int32_t stamp) {
    // Both ways store the stamp they are given, but only the insertion determines the privileges;
    // after an update the caller does it.
    if (insert)
        return insertEntry(conn, stream, layer, out, nullptr, stamp);
    return updateEntry(conn, layer, out, stamp);
}

int db_layer_cache_add(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                       int32_t* added, int32_t stamp) {
    _ZE_LayerRecord* entry = nullptr;
    // The count goes up for each layer taken, even one that was already cached, which is why it is
    // not passed to the insertion, where only new entries count. The search for a query's layer
    // depends on this to notice a second layer.
    int rc = insertEntry(conn, stream, layer, &entry, nullptr, stamp);
    if (rc != 0)
        return rc;
    if (added != nullptr)
        ++*added;
    if (stream != nullptr)
        db_stream_set_layer(stream, entry);
    return 0;
}

namespace {

// The single-row read of the layer with the id (insert and to_cache as there).
int readLayerById(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                  _ZE_LayerRecord** out, int insert, int to_cache) {
    DB_LayerReadParams params;
    // Zeroing clears the bind flags, so the id is the only value bound, as the condition requires.
    std::memset(&params, 0, sizeof params);
    params.layer_id = layer_id;
    params.bind_layer_id = 1;
    std::u16string sql = readStatement(conn, W(" AND ly.layer_id = :layer_id"));
    return db_layer_get_info(conn, stream, sql.c_str(), out, &params, insert, to_cache);
}

} // namespace

int db_layer_cache_refresh(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                           int insert) {
    _ZE_LayerRecord* out = nullptr;
    int rc = readLayerById(conn, stream, layer_id, &out, insert, 1);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return DB_LAYER_NOEXIST;
    // Needed for an updated entry, whose privileges are still those from before the read.
    return db_access_info_get(conn, stream, &out);
}

int DB_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                      _ZE_LayerRecord** out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    *out = nullptr;
    DB_LayerCache* c = cacheOf(conn);
    if (c == nullptr)
        return -1;
    for (int32_t i = 0; i < c->used; ++i) {
        if (c->slots[i]->layer_id != layer_id)
            continue;
        // Only a stale entry costs a read here. An error ends the look-up instead of handing out
        // the outdated entry.
        int rc = freshen(conn, stream, c, i);
        if (rc != 0)
            return rc;
        if (c->slots[i]->layer_id != layer_id)
            break; // the refresh found another layer in the slot
        *out = c->slots[i];
        return 0;
    }
    // Reached on a miss, or when the refresh left another layer in the slot; the row read is
    // inserted as an entry.
    return readLayerById(conn, stream, layer_id, out, 1, 1);
}

int DB_layer_view_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                           _ZE_LayerRecord* inout) {
    if (conn == nullptr || inout == nullptr)
        return ZE_INVALID_POINTER;
    // The references must exist before a cached record can be copied in, since the copy fills
    // objects and does not create them.
    int rc = db_layer_record_alloc_coordrefs(inout);
    if (rc != 0)
        return rc;
    db_clear_zel_error(conn);
    DB_LayerCache* c = cacheOf(conn);
    for (int32_t i = 0; c != nullptr && i < c->used; ++i) {
        if (c->slots[i]->layer_id != layer_id)
            continue;
        if ((rc = freshen(conn, stream, c, i)) != 0)
            return rc;
        copyRecord(inout, c->slots[i], true);
        return 0;
    }
    // Not cached: read into the caller's record without entering the cache.
    _ZE_LayerRecord* target = inout;
    rc = readLayerById(conn, stream, layer_id, &target, 0, 0);
    if (rc != 0)
        return rc;
    // A record read past the cache has no privileges yet; a layer the user may not select is
    // refused here as it would be on insertion.
    return db_access_info_get(conn, stream, &target);
}

int DB_layer_get_info_by_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                    const WCHAR* table, const WCHAR* spatial_column,
                                    const WCHAR* default_owner, _ZE_LayerRecord** out) {
    if (conn == nullptr || out == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    *out = nullptr;
    // The same texts as the last look-up's, nothing cached changed since:
    // its entry, unless another connection changed the layer meanwhile (its
    // stamp), when the full look-up refreshes it.
    if (DB_LayerCache* kept = conn->layer_cache) {
        // Tried before any name is parsed, and on the existing cache only: the shortcut never
        // creates one.
        const int32_t i = lastFound(conn, kept, table, spatial_column, default_owner);
        if (i >= 0 && !stale(conn, kept, i)) {
            *out = kept->slots[i];
            return 0;
        }
    }
    WCHAR database[DB_OWNER_UNITS] = {0}, owner[DB_OWNER_UNITS + 2] = {0};
    WCHAR name[DB_TABLE_UNITS + 2] = {0}, column[DB_OWNER_UNITS + 2] = {0};
    bool with_column = spatial_column != nullptr && spatial_column[0] != 0;
    if (with_column) {
        WCHAR d[DB_OWNER_UNITS], o[DB_OWNER_UNITS + 2], t[DB_TABLE_UNITS + 2];
        int rc = db_parse_column_name(conn, spatial_column, default_owner, d, o, t, column);
        if (rc != 0)
            return rc;
        // Cut to 31 units and a terminator, which is what the 32-unit column parameter of the read
        // can hold.
        column[31] = 0;
        UPPERCASE(conn, column, DB_OWNER_UNITS);
    }
    DB_LayerCache* c = cacheOf(conn);
    if (c == nullptr)
        return -1;
    splitTableName(conn, c, table, default_owner, database, owner, name);
    int rc = 0;
    for (int32_t i = 0; i < c->used; ++i) {
        _ZE_LayerRecord* e = c->slots[i];
        // Without an owner in the parsed name the owner is not compared, and without a spatial
        // column the column is not. The first entry in slot order that fits is then the result.
        if (e->layer_id == -1 || !sameName(conn, e->database, database) ||
            (owner[0] != 0 && !sameName(conn, e->owner, owner)) ||
            !sameName(conn, e->table, name) ||
            (with_column && !sameName(conn, e->spatial_column, column)))
            continue;
        if (stale(conn, c, i) && (rc = refreshByName(conn, stream, e)) != 0)
            return rc;
        // Kept after the refresh, because the refresh raises the change counter and a slot
        // remembered earlier would be outdated at once.
        keepFound(c, i, spatial_column);
        *out = e;
        return 0;
    }
    DB_LayerReadParams params;
    std::memset(&params, 0, sizeof params);
    copyText(params.table, DB_LAYER_TABLE_UNITS, name);
    params.bind_table = 1;
    std::u16string conditions;
    if (with_column) {
        copyText(params.column, DB_LAYER_NAME_UNITS, column);
        params.bind_column = 1;
        conditions = W(" AND ly.table_name = :table_name AND spatial_column = :column_name");
    } else {
        conditions = W(" AND ly.table_name = :table_name");
    }
    if (owner[0] != 0) {
        // The owner is bound as a value and not written into the statement, so it must be the bare
        // name without delimiters.
        db_strip_delimiters(owner);
        copyText(params.owner, DB_LAYER_NAME_UNITS, owner);
        params.bind_owner = 1;
        conditions += W(" AND ly.owner = :owner_name");
    }
    std::u16string sql = readStatement(conn, conditions);
    // The slot of a newly read layer is not remembered here; the next look-up of the same name
    // finds it by the scan and keeps it then.
    return db_layer_get_info(conn, stream, sql.c_str(), out, &params, 1, 1);
}

// Privileges come from the user table, narrowed by the feature table when the geometry is stored
// in one. Select and insert on the first but select alone on the second gives select. The result
// is written to the record only when every step has succeeded.
int db_access_info_get(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                       _ZE_LayerRecord** layer) {
    _ZE_LayerRecord* rec = *layer;
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_user_table_name(rec, name);
    LONG bits = 0;
    int rc = db_get_access_info_table(conn, stream, name, &bits);
    if (rc != 0)
        return rc;
    // Other rights do not help: without select on the table the layer is refused.
    if (!(bits & DB_PRIV_SELECT))
        return DB_LAYER_NO_ACCESS;
    if (!(rec->eflags & (DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO))) {
        WCHAR feature[DB_NAME_OUT_UNITS];
        db_get_feature_table_name(rec, feature, 1);
        LONG fbits = 0;
        rc = db_get_access_info_table(conn, stream, feature, &fbits);
        // No rights at all on the feature table is not an error here; the layer is accepted with
        // no privilege bits.
        if (rc == DB_LAYER_NO_ACCESS)
            fbits = 0;
        else if (rc != 0)
            return rc;
        bits &= fbits;
    }
    // Whatever was granted on it, a view keeps at most the select bit.
    if (rec->eflags & DB_LAYER_IS_VIEW)
        bits &= DB_PRIV_SELECT;
    rec->privileges = bits;
    return 0;
}

int db_remove_cached_layer(_DB_ConnectionRecord* conn, LONG layer_id) {
    DB_LayerCache* c = conn != nullptr ? conn->layer_cache : nullptr;
    if (c == nullptr)
        return 0;
    for (int32_t i = 0; i < c->used; ++i) {
        if (c->slots[i]->layer_id != layer_id)
            continue;
        ++c->changes;
        resetRecord(c->slots[i]);
        c->stamps[i] = 0;
        // The used range shrinks only when its last slot is freed. Another slot stays inside the
        // range with the id -1, which the scans skip, until a new layer takes it.
        if (i == c->used - 1)
            --c->used;
        break;
    }
    return 0;
}

void db_layer_cache_expire(_DB_ConnectionRecord* conn, LONG layer_id) {
    DB_LayerCache* c = conn != nullptr ? conn->layer_cache : nullptr;
    if (c == nullptr)
        return;
    for (int32_t i = 0; i < c->used; ++i)
        if (c->slots[i]->layer_id == layer_id && layer_id != -1) {
            // A stamp the change stamp of the id is not.
            ++c->changes;
            // The complement differs from the value in every bit: for 100 it is -101. The entry
            // stays in place and is read again at its next use.
            c->stamps[i] = ~db_layer_get_TLM(conn, layer_id);
            return;
        }
}

// Answers from the entries as they stand, without checking stamps or reading, and does not create
// a cache. The spatial column is upper-cased in a local copy, so the caller's text is unchanged.
int db_is_table_cached(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                       const WCHAR* table, const WCHAR* spatial_column) {
    DB_LayerCache* c = conn != nullptr ? conn->layer_cache : nullptr;
    if (c == nullptr)
        return 0;
    WCHAR column[DB_OWNER_UNITS + 1] = {0};
    copyText(column, DB_OWNER_UNITS, spatial_column);
    UPPERCASE(conn, column, DB_OWNER_UNITS);
    for (int32_t i = 0; i < c->used; ++i) {
        const _ZE_LayerRecord* e = c->slots[i];
        if (e->layer_id == -1)
            continue;
        if ((database == nullptr || database[0] == 0 || sameName(conn, e->database, database)) &&
            sameName(conn, e->owner, owner) && sameName(conn, e->table, table) &&
            sameName(conn, e->spatial_column, column))
            return 1;
    }
    return 0;
}

int db_are_tables_equal(const WCHAR* owner1, const WCHAR* table1, const WCHAR* database1,
                        const WCHAR* owner2, const WCHAR* table2, const WCHAR* database2) {
    if (ZES_wstrcmp(owner1, owner2) != 0 || ZES_wstrcmp(table1, table2) != 0)
        return 0;
    // A missing database equals only another missing one; null against an empty text counts as
    // different.
    if (database1 == nullptr && database2 == nullptr)
        return 1;
    return database1 != nullptr && database2 != nullptr && ZES_wstrcmp(database1, database2) == 0;
}

// ---- The layer of a query stream ---------------------------------------------------------

namespace {

// Names without an owner are resolved for the stream's user when it has one, else for the
// session's.
const WCHAR* streamUser(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    WCHAR* u = stream != nullptr ? db_stream_get_username(stream) : nullptr;
    return u != nullptr && u[0] != 0 ? u : conn->session_user;
}

// Sets the entry as the stream's layer: -133 when it holds another.
int claim(_DB_StreamRecord* stream, _ZE_LayerRecord* entry) {
    if (stream == nullptr)
        return 0;
    _ZE_LayerRecord* held = db_stream_get_layer(stream);
    // Entries can be compared by address because their records do not move. Meeting a second layer
    // also clears the stream, so that a refused query keeps neither of them.
    if (held != nullptr && held != entry) {
        db_stream_set_layer(stream, nullptr);
        return DB_LAYER_TOO_MANY;
    }
    db_stream_set_layer(stream, entry);
    return 0;
}

// Step 1: the layers already cached. 1 when every table was covered.
int cachePass(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, int32_t ncols, WCHAR** columns,
              int32_t ntables, WCHAR** tables, int* all_covered) {
    *all_covered = 0;
    DB_LayerCache* c = conn->layer_cache;
    if (c == nullptr || ntables <= 0)
        return 0;
    const WCHAR* user = streamUser(conn, stream);
    // Counts tables and not columns: a table is covered as soon as a cached layer belongs to it,
    // even when no column names that layer.
    std::vector<bool> covered(static_cast<size_t>(ntables), false);
    for (int32_t i = 0; i < c->used; ++i) {
        _ZE_LayerRecord* e = c->slots[i];
        if (e->layer_id == -1)
            continue;
        for (int32_t t = 0; t < ntables; ++t) {
            WCHAR d[DB_OWNER_UNITS], o[DB_OWNER_UNITS + 2], n[DB_TABLE_UNITS + 2];
            if (db_parse_table_name(conn, tables[t], user, d, o, n) != 0)
                continue;
            if (!db_are_tables_equal(o, n, d, e->owner, e->table, e->database))
                continue;
            if (stale(conn, c, i)) {
                int rc = refreshByName(conn, stream, e);
                if (rc != 0)
                    return rc;
            }
            covered[static_cast<size_t>(t)] = true;
            int counted = 0;
            bool matched = false;
            size_t spatial_len = ZES_wstrlen(e->spatial_column);
            for (int32_t k = 0; k < ncols; ++k) {
                WCHAR up[259] = {0};
                copyText(up, 259, columns[k]);
                UPPERCASE(conn, up, 259);
                // The prefix test tells the column itself from its attributes. For SHAPE, the text
                // shape matches and counts, shape.area matches without counting, and shape_len
                // does neither, nor is it tried against the later branches.
                if (spatial_len > 0 &&
                    ZES_wstrncmp(up, e->spatial_column, static_cast<int>(spatial_len)) == 0) {
                    if (up[spatial_len] == 0) {
                        matched = true;
                        ++counted;
                    } else if (up[spatial_len] == u'.') {
                        matched = true;
                    }
                } else if (db_equal_column_names(conn, columns[k], user, e->database, e->owner,
                                                 e->table, e->spatial_column) ||
                           db_equal_column_names(conn, columns[k], user, e->database, e->owner,
                                                 e->table, u"*")) {
                    matched = true;
                    ++counted;
                } else if (db_equal_column_names(conn, columns[k], user, e->database, e->owner,
                                                 e->table, u"ZE_ROW_ID")) {
                    matched = true;
                }
            }
            // The entry's geometry may be asked for once. The spatial column together with a star
            // gives 2 and is refused, while the column with its attributes or the row id stays at
            // 1.
            if (counted > 1)
                return DB_LAYER_TOO_MANY;
            if (matched) {
                int rc = claim(stream, e);
                if (rc != 0)
                    return rc;
            }
        }
    }
    // A listed table without a layer is never covered, so a query that includes one goes on to the
    // statement each time.
    bool all = true;
    for (bool b : covered)
        all = all && b;
    *all_covered = all ? 1 : 0;
    return 0;
}

bool rowClaimedBy(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* text,
                  const _ZE_LayerRecord* row) {
    // Blanks are dropped before parsing, so that text such as "t . shape" is split like "t.shape".
    std::u16string col;
    for (const WCHAR* p = text; p != nullptr && *p != 0; ++p)
        if (*p != u' ')
            col.push_back(*p);
    WCHAR d[DB_OWNER_UNITS] = {0}, o[DB_OWNER_UNITS + 2] = {0}, t[DB_TABLE_UNITS + 2] = {0};
    WCHAR k[DB_OWNER_UNITS + 2] = {0};
    if (db_parse_column_name(conn, col.c_str(), user, d, o, t, k) != 0)
        return false;
    bool star = ZES_wstrcmp(k, u"*") == 0;
    // The more parts the name has, the more must agree. With owner and table given, a name whose
    // owner part is the layer's owner and whose table part is its spatial column is accepted as
    // well.
    if (o[0] != 0 && t[0] != 0) {
        bool same_table = sameName(conn, o, row->owner) && sameName(conn, t, row->table) &&
                          sameName(conn, d, row->database);
        return (same_table && (sameName(conn, k, row->spatial_column) || star)) ||
               (sameName(conn, o, row->owner) && sameName(conn, t, row->spatial_column));
    }
    if (t[0] != 0)
        return sameName(conn, t, row->table) && (sameName(conn, k, row->spatial_column) || star);
    // A bare name can claim any row read: by the spatial column, by a star or by the row id
    // column. With several layers in the listed tables a star therefore claims them all, and the
    // count rejects the query.
    return sameName(conn, k, row->spatial_column) || star || ZES_wstrcasecmp(k, u"ZE_ROW_ID") == 0;
}

} // namespace

int db_construct_layers_cache(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                              int32_t column_count, WCHAR** columns, int32_t table_count,
                              WCHAR** tables) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // A layer left from an earlier query would otherwise count as a second one as soon as this
    // query claims its own.
    if (stream != nullptr)
        db_stream_set_layer(stream, nullptr);
    if (cacheOf(conn) == nullptr)
        return -1;
    int all = 0;
    int rc = cachePass(conn, stream, column_count, columns, table_count, tables, &all);
    if (rc != 0 || all)
        return rc;

    // Step 2: the statement over the tables that have a layer.
    const WCHAR* user = streamUser(conn, stream);
    // The texts are bound by address, so the list of these must not grow once binding has begun.
    struct Bind {
        WCHAR table[DB_TABLE_UNITS + 2];
        WCHAR owner[DB_OWNER_UNITS + 2];
        bool with_owner;
    };
    std::vector<Bind> binds;
    std::vector<std::u16string> uptables;
    std::u16string conditions = W(" AND (");
    for (int32_t t = 0; t < table_count; ++t) {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        // A table that is not registered is passed over, not reported; the errors such look-ups
        // may leave are cleared after the loop.
        if (db_registration_by_name(conn, tables[t], &reg) != 0 || !(reg.flags & 0x4))
            continue;
        Bind b{};
        WCHAR d[DB_OWNER_UNITS];
        if (db_parse_table_name(conn, tables[t], user, d, b.owner, b.table) != 0)
            continue;
        db_strip_delimiters(b.owner);
        b.with_owner = b.owner[0] != 0;
        WCHAR piece[96];
        // Numbered by the tables kept and not by their place in the list, so the placeholders run
        // without gaps and match the index used when binding. If the first of three tables is
        // skipped, the others get 0 and 1.
        int idx = static_cast<int>(binds.size());
        ZES_wsprintf(piece, " table_name = :table_name%d ", idx);
        conditions += piece;
        if (b.with_owner) {
            ZES_wsprintf(piece, " AND owner = :owner_name%d ", idx);
            conditions += piece;
        }
        conditions += W(" OR ");
        binds.push_back(b);
    }
    db_clear_zel_error(conn);
    // No listed table has a layer: the query is an ordinary one and the stream stays without a
    // layer.
    if (binds.empty())
        return 0;
    // Removes the four characters of the last " OR ". No inner parentheses are needed, as AND
    // binds tighter than OR, but the outer pair keeps the alternatives apart from the join
    // condition before them.
    conditions.resize(conditions.size() - 4);
    conditions += W(")");
    std::u16string sql = readStatement(conn, conditions);

    // Step 3: read 8 rows at a time and claim the layers the columns name.
    LayerRows rows;
    // The arrays are sized for the 8 rows that each fetch below asks for; the two numbers must
    // change together.
    if (!rows.allocate(8))
        return DB_ERR_NO_MEMORY;
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    // Room for a table and an owner per entry, though an entry without an owner binds only its
    // table.
    sda.nbnd_cols = static_cast<int32_t>(binds.size() * 2);
    sda.ndfn_cols = kColumns;
    rc = stream != nullptr ? db_stream_prepare_stmt(stream, &sda, sql.c_str())
                           : db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0)
        return rc;
    rc = rows.define(&sda);
    for (size_t i = 0; rc == 0 && i < binds.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, ":table_name%d", static_cast<int>(i));
        // Sizes are in bytes: 320 for 160 units of the table name, and 64 for 32 units of the
        // owner.
        rc = db_sda_bind_by_name(&sda, name, binds[i].table, 320, oradrv::ext::STR, nullptr,
                                 nullptr);
        if (rc == 0 && binds[i].with_owner) {
            std::snprintf(name, sizeof name, ":owner_name%d", static_cast<int>(i));
            rc = db_sda_bind_by_name(&sda, name, binds[i].owner, 64, oradrv::ext::STR, nullptr,
                                     nullptr);
        }
    }
    if (rc != 0) {
        recordError(conn, stream, &sda);
        return DB_ERR_DBMS;
    }
    _ZE_LayerRecord scratch;
    std::memset(&scratch, 0, sizeof scratch);
    // One record is reused for all rows together with the references made for it. This releases
    // them on each of the many ways out of the loop.
    struct FreeScratch {
        _ZE_LayerRecord* r;
        ~FreeScratch() { db_layer_record_free_coordrefs(r); }
    } free_scratch{&scratch};
    int32_t added = 0, before = 0;
    std::vector<LONG> second_pass;
    // Taken before the rows are read: a change meanwhile leaves them stale.
    const int32_t stamp = db_layer_get_TLM(conn, 0);
    for (bool first = true;; first = false) {
        rc = first ? db_sda_execute_and_fetch(&sda, 8) : db_sda_fetch(&sda, 8);
        // 1403 is Oracle's end of data and not a failure; rows delivered along with it are still
        // processed below.
        if (rc != 0 && rc != 1403) {
            recordError(conn, stream, &sda);
            return rc == -409 ? -409 : DB_ERR_DBMS;
        }
        int32_t total = db_sda_get_rpc(&sda);
        // The row count of the statement is cumulative. Totals of 8 and then 13 mean that the
        // second fetch brought 5 rows, which lie at the start of the arrays.
        int32_t fresh = total - before;
        before = total;
        for (int32_t r = 0; r < fresh; ++r) {
            int crc = rowToRecord(conn, rows, r, &scratch);
            if (crc != 0)
                return crc;
            bool claimed = false;
            // One matching column is enough, and the search stops there, so a row is counted once
            // however many columns name it.
            for (int32_t k = 0; k < column_count && !claimed; ++k)
                claimed = rowClaimedBy(conn, user, columns[k], &scratch);
            if (claimed) {
                // The statement covers all listed tables, including those the cache pass had
                // already covered, so the count includes cached layers too. A layer the user may
                // not select ends the whole call with its error.
                if ((crc = db_layer_cache_add(conn, stream, &scratch, &added, stamp)) != 0)
                    return crc;
            } else {
                // Kept for the second pass: rows whose table the list names.
                for (int32_t t = 0; t < table_count; ++t) {
                    WCHAR d[DB_OWNER_UNITS], o[DB_OWNER_UNITS + 2], n[DB_TABLE_UNITS + 2];
                    if (db_parse_table_name(conn, tables[t], user, d, o, n) == 0 &&
                        sameName(conn, n, scratch.table) &&
                        (o[0] == 0 || sameName(conn, o, scratch.owner))) {
                        // Only the id is kept, since the record is overwritten by the next row.
                        second_pass.push_back(scratch.layer_id);
                        break;
                    }
                }
            }
        }
        // A short fetch ends the loop without another round trip. With exactly 16 rows a third
        // fetch is needed, which brings none.
        if (rc == 1403 || fresh < 8)
            break;
    }
    // No column named a layer: the rows of the listed tables are taken.
    const int32_t added_by_columns = added;
    for (size_t i = 0; added_by_columns == 0 && i < second_pass.size(); ++i) {
        _ZE_LayerRecord* entry = nullptr;
        if ((rc = DB_layer_get_info(conn, stream, second_pass[i], &entry)) != 0)
            return rc;
        if ((rc = claim(stream, entry)) != 0)
            return rc;
        ++added;
    }
    // Adding a layer replaces the stream's layer without complaint, so several claimed rows are
    // noticed only here. This also catches the second pass without a stream, where the claim has
    // nothing to compare.
    if (added > 1) {
        if (stream != nullptr)
            db_stream_set_layer(stream, nullptr);
        return DB_LAYER_TOO_MANY;
    }
    return 0;
}

// ---- Enumeration -------------------------------------------------------------------------

int DB_layer_first(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    // The enumeration reads the table itself and fills the caller's record; it neither uses nor
    // fills the cache. The order applies to all layers, with no other condition added.
    std::u16string sql = readStatement(conn, W(" ORDER BY layer_id"));
    return db_layer_next(conn, sql.c_str(), out);
}

int DB_layer_next(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out) {
    if (conn == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    return db_layer_next(conn, nullptr, out);
}

// Releases what the catalog functions keep on the connection. Layer entries handed out earlier are
// invalid afterwards, including one still set on a stream; a later look-up would start a new
// cache.
void db_catalog_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    db_layer_bulk_free(conn);
    db_get_access_info_clear(conn);
    db_free_layers_cache(conn);
    db_registration_scans_free(conn);
    db_xml_cache_free(conn);
    db_rastercolumn_cache_free(conn);
}
