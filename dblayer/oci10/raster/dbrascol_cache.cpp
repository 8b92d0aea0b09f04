// The connection's cache of raster column definitions (dbrascol.h): a list
// of the definitions read, newest first, each valid while the server's time
// of the last raster column change is the one it was read at, and a list of
// spare nodes.

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbget_layer.h"
#include "dbname.h"
#include "dbrascol_int.h"
#include "dbsqltext.h"
#include "dbsref_io.h"
#include "shapegeom.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace dbrascol;

// Remembers raster column definitions per connection, so that a repeated lookup can be answered
// from memory. db_rastercolumn_cache_check reads the server's change time, finds a node and either
// copies it out or, when its stamp differs, moves it to the spare list; db_rastercolumn_cache_add
// takes a spare node before it allocates one. Both list heads live in the connection record and a
// node is on one list at a time. Nodes come from calloc and are cleared with memset, so their
// members must stay plain data without constructors.
struct DB_RascolCacheNode {
    ZE_RASCOLINFO record; // its coordinate-reference pointer is not kept
    bool has_reference;
    DB_CoordRefValues reference;
    WCHAR text[1025]; // the reference's coordinate-system text ("" for none)
    int32_t stamp;
    DB_RascolCacheNode* next;
};

namespace {

void copyUnits(WCHAR* out, size_t units, const WCHAR* in) {
    db_copy_text(out, units, in);
}

// The node's record into the caller's, which keeps its own coordinate
// reference (filled when the node has one; null when the node has none).
void fill(_DB_ConnectionRecord* conn, const DB_RascolCacheNode& node, ZE_RASCOLINFO* rec) {
    // The caller's pointer has to be saved first, because the structure copy below overwrites it
    // with the node's null.
    SG_COORDREF ref = rec->coordref;
    *rec = node.record;
    rec->coordref = nullptr;
    rec->coordref_follows = 0;
    if (ref != nullptr && node.has_reference) {
        // An empty text means the reference had none, so a null pointer is passed instead of an
        // empty string.
        db_coordref_fill(conn, ref, node.reference, node.text[0] != 0 ? node.text : nullptr);
        rec->coordref = ref;
        rec->coordref_follows = 1;
    }
}

// A null name equals an empty one, so a caller may pass null for a part that is blank in the
// record.
bool sameName(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcmp(a != nullptr ? a : u"", b != nullptr ? b : u"") == 0;
}

void freeList(DB_RascolCacheNode* n) {
    while (n != nullptr) {
        // The link is read before the node is freed; afterwards it may not be touched.
        DB_RascolCacheNode* next = n->next;
        std::free(n);
        n = next;
    }
}

} // namespace

DB_RascolCacheNode** db_get_rastercolumn_cache_handle(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? &conn->rascol_cache : nullptr;
}

DB_RascolCacheNode** db_get_rastercolumn_free_handle(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? &conn->rascol_free : nullptr;
}

int32_t db_rastercolumn_get_TLM(_DB_ConnectionRecord* conn) {
    if (conn != nullptr && conn->server_link.rastercolumn_get_time_of_last_DDL != nullptr) {
        typedef int32_t (*TimeFn)(void*);
        return reinterpret_cast<TimeFn>(conn->server_link.rastercolumn_get_time_of_last_DDL)(
            conn->server_link.server_ctx);
    }
    // Without a server callback the clock serves as the stamp, so a definition stays valid only
    // within the second it was stamped: one stamped 1000 no longer matches at 1001.
    return static_cast<int32_t>(std::time(nullptr));
}

int db_rastercolumn_cache_add(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rec, int32_t stamp) {
    if (conn == nullptr || rec == nullptr)
        return ZE_INVALID_POINTER;
    DB_RascolCacheNode* node = conn->rascol_free;
    if (node != nullptr)
        conn->rascol_free = node->next;
    else
        node = static_cast<DB_RascolCacheNode*>(std::calloc(1, sizeof(DB_RascolCacheNode)));
    if (node == nullptr)
        return DB_ERR_NO_MEMORY;
    std::memset(node, 0, sizeof *node);
    node->record = *rec;
    // The pointer belongs to the caller's record and may die before the node, so the reference is
    // kept by value in the fields below.
    node->record.coordref = nullptr;
    node->record.coordref_follows = 0;
    if (rec->coordref != nullptr) {
        DB_SrefValues v{};
        if (db_sref_values(rec->coordref, &v) == 0) {
            node->has_reference = true;
            node->reference =
                DB_CoordRefValues{v.falsex,       v.falsey,        v.xyunits,      v.falsez,
                                  v.zunits,       v.falsem,        v.munits,       0,
                                  v.object_flags, v.xycluster_tol, v.zcluster_tol, v.mcluster_tol};
            int32_t srid = 0;
            if (SgCoordRefGetSrId(rec->coordref, &srid) == 0)
                node->reference.srid = srid;
            // The text UNKNOWN is stored as empty, which fill later treats as no text at all.
            const std::u16string text = v.srtext == u"UNKNOWN" ? std::u16string() : v.srtext;
            copyUnits(node->text, 1025, text.c_str());
        }
    }
    node->stamp = stamp;
    // No search for an equal entry is made; a newer one goes in front and is the one that lookups
    // meet first.
    node->next = conn->rascol_cache;
    conn->rascol_cache = node;
    return 0;
}

int db_rastercolumn_cache_check(_DB_ConnectionRecord* conn, LONG id, const WCHAR* database,
                                const WCHAR* owner, const WCHAR* table, const WCHAR* column,
                                ZE_RASCOLINFO* rec, int32_t* stamp) {
    if (conn == nullptr || rec == nullptr)
        return -1;
    const int32_t now = db_rastercolumn_get_TLM(conn);
    // The stamp is handed out even when the lookup then misses, so the caller can read the
    // definition and add it under a time taken before that read.
    if (stamp != nullptr)
        *stamp = now;
    // Walking the address of each link lets a node be taken out without a special case for the
    // head.
    DB_RascolCacheNode** link = &conn->rascol_cache;
    for (; *link != nullptr; link = &(*link)->next) {
        const ZE_RASCOLINFO& r = (*link)->record;
        // A positive id decides alone. Otherwise owner and table must be equal, a blank database
        // on either side matches, and a null column accepts the newest entry of the table.
        const bool match = id > 0 ? r.id == id
                                  : sameName(r.owner, owner) && sameName(r.table, table) &&
                                        (database == nullptr || database[0] == 0 ||
                                         r.database[0] == 0 || sameName(r.database, database)) &&
                                        (column == nullptr || sameName(r.column, column));
        if (match)
            break;
    }
    DB_RascolCacheNode* node = *link;
    if (node == nullptr)
        return -1;
    if (node->stamp != now) {
        *link = node->next;
        std::memset(node, 0, sizeof *node);
        node->next = conn->rascol_free;
        conn->rascol_free = node;
        return -1;
    }
    fill(conn, *node, rec);
    return 0;
}

void db_rastercolumn_cache_delete(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rec, LONG id) {
    if (conn == nullptr)
        return;
    WCHAR database[DB_OWNER_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                    table[DB_TABLE_UNITS + 1] = {0};
    if (rec != nullptr) {
        // The name is put through the parser to get its owner and table parts for the comparison.
        // If parsing fails, the cache is left unchanged.
        const std::u16string qualified =
            rec->owner[0] != 0 ? W(rec->owner) + u"." + W(rec->table) : W(rec->table);
        if (db_parse_table_name(conn, qualified.c_str(), conn->session_user, database, owner,
                                table) != 0)
            return;
    }
    for (DB_RascolCacheNode** link = &conn->rascol_cache; *link != nullptr; link = &(*link)->next) {
        const ZE_RASCOLINFO& r = (*link)->record;
        const bool match = rec != nullptr ? sameName(r.owner, owner) && sameName(r.table, table) &&
                                                sameName(r.column, rec->column)
                                          : r.id == id;
        if (match) {
            DB_RascolCacheNode* node = *link;
            *link = node->next;
            // The node is released here and not kept as a spare. The return must follow at once,
            // since the loop's step would read through the unlinked node.
            std::free(node);
            return;
        }
    }
}

void db_rastercolumn_cache_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    freeList(conn->rascol_cache);
    freeList(conn->rascol_free);
    // Clearing both heads lets the connection go on using the cache, or call this again, without
    // meeting freed nodes.
    conn->rascol_cache = nullptr;
    conn->rascol_free = nullptr;
}
