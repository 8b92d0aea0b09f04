// Fetch buffers: the connection's pools of array buffers lent to streams,
// and the layout of a select's attribute array in the attribute buffer.

#include "dbarray.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dbarray_fetch.h"
#include "dbconn.h"
#include "dbobject.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Two masks choose the geometry path of a layer. They share no bit, so the feature kinds use
// feature and spix nodes, and the SDO kinds use spatial nodes. The ST_GEOMETRY bit lies inside the
// feature mask and adds per-row objects to the same feature node.
enum : uint32_t {
    STORAGE_FEATURE_KINDS = 0x17000000, // binary, WKB, ST_GEOMETRY, LOB
    STORAGE_ST_GEOMETRY = 0x04000000,
    STORAGE_SDO_KINDS = 0x08800000, // SDO_GEOMETRY and the kind served like it
};

// OCI external types the layout reads.
enum : uint16_t {
    EXT_VARCHAR2 = 1,
    EXT_NUMBER = 2,
    EXT_INTEGER = 3,
    EXT_FLOAT = 4,
    EXT_STRING = 5,
    EXT_VARNUM = 6,
    EXT_LONG = 8,
    EXT_VARCHAR = 9,
    EXT_DATE = 12,
    EXT_LONG_RAW = 24,
    EXT_NAMED = 108,
    EXT_CLOB = 112,
    EXT_BLOB = 113,
};

// Scratch bytes per column of that type, not per row: a select with three DATE columns gets one
// date_work block of 21 bytes.
constexpr int32_t kDateWork = 7, kVarnumWork = 24;

// Rounds up to a multiple of 8, so 13 becomes 16 and 16 stays 16. The sum is done in 64 bits, but
// the result must fit an int32_t.
int32_t round8(int64_t n) {
    return static_cast<int32_t>((n + 7) & ~int64_t{7});
}

// The storage-kind bits of the stream's layer: they live in its eflags (the
// layer_flags word holds the LAYER_MASK bits).
uint32_t layerFlags(const _DB_StreamRecord* s) {
    // A stream without a layer reads as 0 and so counts as neither SDO nor ST_GEOMETRY.
    return s && s->layer ? s->layer->eflags : 0;
}
bool sdoLayer(const _DB_StreamRecord* s) {
    return (layerFlags(s) & STORAGE_SDO_KINDS) != 0;
}

// The connection cache holds the pool heads as untyped pointers. These four accessors restore the
// node type, so each one must match what db_buffer_pool_heads_alloc put in that slot.
DB_AttrBufferNode* attrHead(_DB_ConnectionRecord* c) {
    return static_cast<DB_AttrBufferNode*>(c->cache.attr_pool);
}
DB_FeatureBufferNode* featureHead(_DB_ConnectionRecord* c) {
    return static_cast<DB_FeatureBufferNode*>(c->cache.feature_pool);
}
DB_SpixBufferNode* spixHead(_DB_ConnectionRecord* c) {
    return static_cast<DB_SpixBufferNode*>(c->cache.spix_pool);
}
DB_SpatialTypeNode* spatialHead(_DB_ConnectionRecord* c) {
    return static_cast<DB_SpatialTypeNode*>(c->cache.spatial_pool);
}

// Returns null for a count of zero as well as for a failed allocation, so a null result means out
// of memory only when n is known to be positive.
template <typename T> T* zalloc(size_t n) {
    return n ? static_cast<T*>(std::calloc(n, sizeof(T))) : nullptr;
}

// Empties a feature node but keeps the node itself, which stays linked in its pool. It works on a
// freshly zeroed node too. The object and LOB releases count by n->capacity, so that field must
// still hold the value the arrays were allocated with.
void freeFeatureNodeBuffers(_DB_ConnectionRecord* conn, DB_FeatureBufferNode* n) {
    std::free(n->array);
    std::free(n->records);
    for (int16_t*& a : n->row16) {
        std::free(a);
        a = nullptr;
    }
    for (int32_t*& a : n->row32) {
        std::free(a);
        a = nullptr;
    }
    std::free(n->row32b);
    if (n->st_objects) {
        // Empty slots are possible, because giveStObjects fills the list one object at a time and
        // returns at the first failure.
        for (int32_t i = 0; i < n->capacity; ++i)
            if (n->st_objects[i])
                db_oci_free_object(conn, n->st_objects[i]);
    }
    std::free(n->st_objects);
    std::free(n->st_inds);
    if (n->st_lobs)
        db_oci_LOB_free_descriptors(reinterpret_cast<OCILobLocator**>(n->st_lobs), n->capacity);
    std::free(n->st_envelopes);
    std::free(n->st_work);
    n->array = n->records = nullptr;
    n->row32b = nullptr;
    n->st_objects = n->st_inds = n->st_lobs = nullptr;
    n->st_envelopes = nullptr;
    n->st_work = nullptr;
}

// The spatial counterpart: the four lists each hold capacity OCI objects, which go back through
// the connection before the list holding them is freed. Capacity must not change before this runs.
void freeSpatialNodeBuffers(_DB_ConnectionRecord* conn, DB_SpatialTypeNode* n) {
    void** lists[] = {n->geometries, n->points, n->elem_infos, n->ordinates};
    for (void** l : lists) {
        if (!l)
            continue;
        for (int32_t i = 0; i < n->capacity; ++i)
            if (l[i])
                db_oci_free_object(conn, l[i]);
        std::free(l);
    }
    // Only the array of pointers is freed here. The indicator structures it points to belong to
    // the geometry objects released above.
    std::free(n->geometry_inds);
    std::free(n->work);
    std::free(n->features);
    std::free(n->sdo_record);
    n->geometries = n->points = n->elem_infos = n->ordinates = nullptr;
    n->geometry_inds = nullptr;
    n->work = n->features = n->sdo_record = nullptr;
}

// Appends a zeroed node of type T behind the last one of a pool.
template <typename T> T* appendNode(T* head) {
    // The head must exist, since the walk starts by reading its next pointer. Nodes are linked at
    // the tail and are not unlinked before db_buffer_pools_free, so a stream can keep a plain
    // pointer to its node.
    T* last = head;
    while (last->next)
        last = last->next;
    T* n = zalloc<T>(1);
    if (n)
        last->next = n;
    return n;
}

// Copies the held feature node's pointers into the stream.
void pointAtFeature(_DB_StreamRecord* s, DB_FeatureBufferNode* n) {
    // The stream gets copies of the addresses, not a view of the node. Whenever initFeatureNode
    // has replaced the arrays, this must run again, or the stream would keep pointing at freed
    // memory.
    s->feature_array = n->array;
    s->feature_records = n->records;
    for (int i = 0; i < DB_FEATURE_ROW16_ARRAYS; ++i)
        s->feature_row16[i] = n->row16[i];
    for (int i = 0; i < 3; ++i)
        s->feature_row32[i] = n->row32[i];
    s->feature_row32b = n->row32b;
}

void pointAtSpatial(_DB_StreamRecord* s, DB_SpatialTypeNode* n) {
    s->sdo_geometries = n->geometries;
    s->sdo_geometry_inds = n->geometry_inds;
}

// The feature array parameters of the stream: the feature fetch sets them;
// until it has, the array takes the stream's shape-point bytes.
void featureParams(_DB_StreamRecord* s, int32_t* bytes, int32_t* record_bytes) {
    *bytes = s->feature_array_bytes > 0 ? s->feature_array_bytes : s->spec.shape_point_bytes;
    *record_bytes = s->feature_record_bytes > 0 ? s->feature_record_bytes : 0;
}

int initFeatureNode(_DB_ConnectionRecord* conn, _DB_StreamRecord* s, DB_FeatureBufferNode* n) {
    // The old buffers go first, while n->capacity still tells how many objects and descriptors
    // they hold. Setting the new capacity before this would make the release loop run over the
    // wrong count.
    freeFeatureNodeBuffers(conn, n);
    const int32_t rows = s->spec.max_array_size;
    int32_t bytes = 0, record_bytes = 0;
    featureParams(s, &bytes, &record_bytes);
    n->capacity = rows;
    // Initialising marks the node free, so a caller that keeps it must set in_use after this call,
    // not before.
    n->in_use = 0;
    n->array_bytes = bytes;
    n->record_bytes = record_bytes;
    n->row_count = 0;
    // A byte count of zero is allowed and leaves the array null without an error. The same holds
    // for the records when record_bytes is zero.
    n->array = bytes > 0 ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
    if (bytes > 0 && !n->array)
        return ZE_OUT_OF_SVMEM;
    if (record_bytes > 0) {
        n->records = std::calloc(static_cast<size_t>(rows), static_cast<size_t>(record_bytes));
        if (!n->records)
            return ZE_OUT_OF_SVMEM;
    }
    for (int16_t*& a : n->row16)
        if (!(a = zalloc<int16_t>(static_cast<size_t>(rows))))
            return ZE_OUT_OF_SVMEM;
    for (int32_t*& a : n->row32)
        if (!(a = zalloc<int32_t>(static_cast<size_t>(rows))))
            return ZE_OUT_OF_SVMEM;
    n->row32b = static_cast<char(*)[32]>(std::calloc(static_cast<size_t>(rows), 32));
    if (!n->row32b)
        return ZE_OUT_OF_SVMEM;
    if (layerFlags(s) & STORAGE_ST_GEOMETRY) {
        // Four doubles per row, so 100 rows take 400 doubles, plus DB_ST_WORK_BYTES of work space
        // per row. The ST_GEOMETRY objects themselves are not made here but in giveStObjects.
        n->st_envelopes = zalloc<double>(static_cast<size_t>(rows) * 4);
        n->st_work = zalloc<uint8_t>(static_cast<size_t>(rows) * DB_ST_WORK_BYTES);
        if (!n->st_envelopes || !n->st_work)
            return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// ST_GEOMETRY objects of a feature node, given on first use: one object per
// row with its LOB descriptor (the object cache does not pin them).
int giveStObjects(_DB_ConnectionRecord* conn, DB_FeatureBufferNode* n) {
    if (n->st_objects)
        return 0;
    // The 16 extra units leave room for the dot, the eleven letters of ST_GEOMETRY and the
    // terminator, 13 in all.
    WCHAR type[2 * DB_NAME_UNITS + 16];
    ZES_wsprintf(type, "%U.%s", conn->stgeom_owner, "ST_GEOMETRY");
    OCIType* tdo = nullptr;
    int rc = db_oci_get_tdo(conn, type, &tdo);
    if (rc != 0)
        return rc;
    OCILobLocator** lobs = nullptr;
    rc = db_oci_LOB_alloc_descriptors(conn, &lobs, n->capacity);
    // Stored before the return code is tested, so that whatever the call handed back is released
    // with the node.
    n->st_lobs = reinterpret_cast<void**>(lobs);
    if (rc != 0)
        return rc;
    n->st_objects = zalloc<void*>(static_cast<size_t>(n->capacity));
    n->st_inds = zalloc<void*>(static_cast<size_t>(n->capacity));
    if (!n->st_objects || !n->st_inds)
        return ZE_OUT_OF_SVMEM;
    for (int32_t i = 0; i < n->capacity; ++i) {
        rc = db_oci_new_object(conn, tdo, EXT_NAMED, &n->st_objects[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int initSpatialNode(_DB_ConnectionRecord* conn, _DB_StreamRecord* s, DB_SpatialTypeNode* n) {
    // As with the feature node, the old objects are released while the old capacity is still in
    // place.
    freeSpatialNodeBuffers(conn, n);
    const int32_t rows = s->spec.max_array_size;
    n->capacity = rows;
    n->in_use = 0;
    static const char* const kTypes[4] = {"MDSYS.SDO_GEOMETRY", "MDSYS.SDO_POINT_TYPE",
                                          "MDSYS.SDO_ELEM_INFO_ARRAY", "MDSYS.SDO_ORDINATE_ARRAY"};
    for (int i = 0; i < 4; ++i) {
        // The longest of the four names, MDSYS.SDO_ELEM_INFO_ARRAY, has 25 characters and fits
        // with its terminator.
        WCHAR name[32];
        ZES_WCharsFromAChars(name, kTypes[i], -1);
        OCIType* tdo = nullptr;
        const int rc = db_oci_get_tdo(conn, name, &tdo);
        if (rc != 0)
            return rc;
        n->tdo[i] = tdo;
    }
    // lists, codes and n->tdo share the index order of kTypes, so a change to one of them must be
    // made in all four. With 100 rows the loops below create 400 OCI objects, a cost that is saved
    // when a later stream reuses the node.
    void*** lists[4] = {&n->geometries, &n->points, &n->elem_infos, &n->ordinates};
    const int codes[4] = {EXT_NAMED, EXT_NAMED, 247, 247};
    for (int k = 0; k < 4; ++k) {
        *lists[k] = zalloc<void*>(static_cast<size_t>(rows));
        if (!*lists[k])
            return ZE_OUT_OF_SVMEM;
        for (int32_t i = 0; i < rows; ++i) {
            const int rc = db_oci_new_object(conn, static_cast<OCIType*>(n->tdo[k]), codes[k],
                                             &(*lists[k])[i]);
            if (rc != 0)
                return rc;
        }
    }
    n->geometry_inds = zalloc<void*>(static_cast<size_t>(rows));
    if (!n->geometry_inds)
        return ZE_OUT_OF_SVMEM;
    // Each geometry's indicator structure, kept with the object.
    for (int32_t i = 0; i < rows; ++i) {
        // This needs the geometry objects, so it can run only after the loops above have filled
        // the list.
        const int rc = db_oci_object_get_ind(conn, n->geometries[i], &n->geometry_inds[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Takes (or appends) the first free node of a pool.
template <typename T> T* freeNode(T* head) {
    // Only searches: it returns null when each node is in use, and it neither appends nor marks.
    // The callers append a node on null and set in_use once its buffers are ready.
    for (T* n = head; n; n = n->next)
        if (!n->in_use)
            return n;
    return nullptr;
}

int takeAttr(_DB_StreamRecord* s) {
    _DB_ConnectionRecord* conn = s->conn;
    const int32_t want = s->spec.attribute_bytes;
    DB_AttrBufferNode* node = nullptr;
    // First fit: with 8000 bytes wanted and free nodes of 4000 and 16000, the second is taken. A
    // free node that is too small is passed over, not enlarged, and stays for a stream with a
    // smaller need. A node without a buffer fits any size, as it is allocated to measure below.
    for (DB_AttrBufferNode* n = attrHead(conn); n; n = n->next) {
        if (!n->in_use && n->buffer && n->size >= want) {
            node = n;
            break;
        }
        if (!n->in_use && !n->buffer) { // the head before its first use
            node = n;
            break;
        }
    }
    if (!node) {
        node = appendNode(attrHead(conn));
        if (!node)
            return ZE_OUT_OF_SVMEM;
    }
    if (!node->buffer) {
        const int rc = db_cache_init_buffers(conn, s, node, DB_BUF_ATTRIBUTE);
        if (rc != 0)
            return rc;
    }
    // Marked only after the buffer exists, so a failed allocation leaves the node free in the pool
    // for a later try.
    node->in_use = 1;
    s->attr_node = node;
    s->attr_start = static_cast<char*>(node->buffer);
    s->attr_pos = s->attr_start;
    s->attr_size = node->size;
    return 0;
}

int takeFeature(_DB_StreamRecord* s) {
    _DB_ConnectionRecord* conn = s->conn;
    DB_FeatureBufferNode* node = freeNode(featureHead(conn));
    if (!node && !(node = appendNode(featureHead(conn))))
        return ZE_OUT_OF_SVMEM;
    // A node just appended has capacity 0 and is built here. A free node built for fewer rows is
    // rebuilt: one of 50 rows is replaced when the stream asks for 100, while one of 200 is used
    // as it is.
    if (node->capacity == 0 || node->capacity < s->spec.max_array_size) {
        const int rc = db_cache_init_buffers(conn, s, node, DB_BUF_FEATURE);
        if (rc != 0)
            return rc;
    }
    // Must follow the rebuild above, because initFeatureNode releases the node's ST_GEOMETRY
    // objects. On a node that already has them the call returns at once.
    if (layerFlags(s) & STORAGE_ST_GEOMETRY) {
        const int rc = giveStObjects(conn, node);
        if (rc != 0)
            return rc;
    }
    node->in_use = 1;
    s->feature_node = node;
    pointAtFeature(s, node);
    return 0;
}

int takeSpix(_DB_StreamRecord* s) {
    _DB_ConnectionRecord* conn = s->conn;
    DB_SpixBufferNode* node = freeNode(spixHead(conn));
    if (!node && !(node = appendNode(spixHead(conn))))
        return ZE_OUT_OF_SVMEM;
    // The size compared is the rounded one, computed as db_cache_init_buffers computes it, so a
    // node built for the same row count passes and is not allocated again.
    if (!node->buffer || node->size < round8(int64_t{s->spec.max_array_size} * DB_SPIX_ROW_BYTES)) {
        const int rc = db_cache_init_buffers(conn, s, node, DB_BUF_SPIX);
        if (rc != 0)
            return rc;
    }
    node->in_use = 1;
    s->spix_node = node;
    s->spix_buffer = static_cast<char*>(node->buffer);
    return 0;
}

int takeSpatial(_DB_StreamRecord* s) {
    _DB_ConnectionRecord* conn = s->conn;
    DB_SpatialTypeNode* node = freeNode(spatialHead(conn));
    if (!node && !(node = appendNode(spatialHead(conn))))
        return ZE_OUT_OF_SVMEM;
    if (!node->geometries) {
        const int rc = db_cache_init_buffers(conn, s, node, DB_BUF_SPATIAL_TYPE);
        if (rc != 0)
            return rc;
    }
    node->in_use = 1;
    s->spatial_node = node;
    pointAtSpatial(s, node);
    return 0;
}

template <typename T> int countNodes(T* head) {
    int n = 0;
    for (T* p = head; p; p = p->next)
        ++n;
    return n;
}

} // namespace

// ---- Pools ------------------------------------------------------------------------

int db_buffer_pool_heads_alloc(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ZE_INVALID_POINTER;
    DB_CursorCaches& c = conn->cache;
    // The heads are zeroed nodes without buffers: they give appendNode a place to start, and their
    // memory is allocated when first needed. If one allocation fails, the others stay in the
    // cache, and db_buffer_pools_free copes with the null ones.
    c.attr_pool = zalloc<DB_AttrBufferNode>(1);
    c.feature_pool = zalloc<DB_FeatureBufferNode>(1);
    c.spix_pool = zalloc<DB_SpixBufferNode>(1);
    c.spatial_pool = zalloc<DB_SpatialTypeNode>(1);
    c.pool_flags = DB_POOL_INITIAL;
    if (!c.attr_pool || !c.feature_pool || !c.spix_pool || !c.spatial_pool)
        return ZE_OUT_OF_SVMEM;
    return 0;
}

// Ends the pools. Streams must have let go of their nodes before this, since their pointers would
// outlive the memory, and the connection must still be able to release OCI objects, because the
// feature and spatial nodes hand theirs back through it.
void db_buffer_pools_free(_DB_ConnectionRecord* conn, int counts[4]) {
    if (!conn)
        return;
    DB_CursorCaches& c = conn->cache;
    // The counts, in the order attribute, feature, spix, spatial, include the head and have to be
    // taken before the lists are freed.
    if (counts) {
        counts[0] = countNodes(attrHead(conn));
        counts[1] = countNodes(featureHead(conn));
        counts[2] = countNodes(spixHead(conn));
        counts[3] = countNodes(spatialHead(conn));
    }
    for (DB_AttrBufferNode* n = attrHead(conn); n;) {
        DB_AttrBufferNode* next = n->next;
        std::free(n->buffer);
        std::free(n);
        n = next;
    }
    for (DB_FeatureBufferNode* n = featureHead(conn); n;) {
        DB_FeatureBufferNode* next = n->next;
        freeFeatureNodeBuffers(conn, n);
        std::free(n);
        n = next;
    }
    for (DB_SpixBufferNode* n = spixHead(conn); n;) {
        DB_SpixBufferNode* next = n->next;
        std::free(n->buffer);
        std::free(n);
        n = next;
    }
    for (DB_SpatialTypeNode* n = spatialHead(conn); n;) {
        DB_SpatialTypeNode* next = n->next;
        freeSpatialNodeBuffers(conn, n);
        std::free(n);
        n = next;
    }
    c.attr_pool = c.feature_pool = c.spix_pool = c.spatial_pool = nullptr;
}

int db_buffer_attr_initialize(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    if (!conn || !stream || !attrHead(conn))
        return ZE_INVALID_POINTER;
    DB_AttrBufferNode* head = attrHead(conn);
    // The first stream to get here sets the size of the head's buffer. Later calls leave it alone,
    // and a stream needing more gets a node of its own from takeAttr.
    if (head->size == 0) {
        const int rc = db_cache_init_buffers(conn, stream, head, DB_BUF_ATTRIBUTE);
        if (rc != 0)
            return rc;
    }
    conn->cache.pool_flags = (conn->cache.pool_flags & ~DB_POOL_ATTR_NOT_SET) | DB_POOL_ATTR_SET;
    return 0;
}

int db_buffer_spatial_initialize(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    if (!conn || !stream || !featureHead(conn))
        return ZE_INVALID_POINTER;
    // An SDO layer needs only the spatial node, so this branch returns without touching the
    // feature and spix heads.
    if (sdoLayer(stream)) {
        DB_SpatialTypeNode* head = spatialHead(conn);
        if (!head->geometries) {
            const int rc = db_cache_init_buffers(conn, stream, head, DB_BUF_SPATIAL_TYPE);
            if (rc != 0)
                return rc;
        }
        conn->cache.pool_flags =
            (conn->cache.pool_flags & ~DB_POOL_SPATIAL_NOT_SET) | DB_POOL_SPATIAL_SET;
        return 0;
    }
    // The feature head's capacity stands for both heads: while it is 0, the feature and the spix
    // buffers are built together.
    if (featureHead(conn)->capacity == 0) {
        int rc = db_cache_init_buffers(conn, stream, featureHead(conn), DB_BUF_FEATURE);
        if (rc == 0)
            rc = db_cache_init_buffers(conn, stream, spixHead(conn), DB_BUF_SPIX);
        if (rc != 0)
            return rc;
    }
    conn->cache.pool_flags |= DB_POOL_FEATURE_SET | DB_POOL_SPIX_SET;
    return 0;
}

int db_cache_init_buffers(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, void* node,
                          int kind) {
    if (!conn || !stream || !node)
        return ZE_INVALID_POINTER;
    switch (kind) {
    case DB_BUF_ATTRIBUTE: {
        auto* n = static_cast<DB_AttrBufferNode*>(node);
        // The size is reset along with the buffer, so if the new allocation fails the node looks
        // unused and takeAttr can pick it again.
        std::free(n->buffer);
        n->buffer = nullptr;
        n->size = 0;
        const int32_t size = stream->spec.attribute_bytes;
        if (size <= 0)
            return ZE_INVALID_PARAM_VALUE;
        n->buffer = std::malloc(static_cast<size_t>(size));
        if (!n->buffer)
            return ZE_OUT_OF_SVMEM;
        n->size = size;
        return 0;
    }
    // Both kinds build just the feature node. The spix buffer has its own node and needs a
    // separate call with DB_BUF_SPIX.
    case DB_BUF_FEATURE:
    case DB_BUF_FEATURE_SPIX:
        return initFeatureNode(conn, stream, static_cast<DB_FeatureBufferNode*>(node));
    case DB_BUF_SPIX: {
        auto* n = static_cast<DB_SpixBufferNode*>(node);
        std::free(n->buffer);
        n->buffer = nullptr;
        n->size = 0;
        n->rows = 0;
        const int32_t size = round8(int64_t{stream->spec.max_array_size} * DB_SPIX_ROW_BYTES);
        n->buffer = std::calloc(1, static_cast<size_t>(size));
        if (!n->buffer)
            return ZE_OUT_OF_SVMEM;
        n->size = size;
        return 0;
    }
    case DB_BUF_SPATIAL_TYPE:
        return initSpatialNode(conn, stream, static_cast<DB_SpatialTypeNode*>(node));
    default:
        return ZE_INVALID_PARAM_VALUE;
    }
}

// Fills in what the stream lacks: a kind whose node is already held is left as it is, so repeated
// calls do not take a second node. DB_BUF_FEATURE_SPIX asks for a feature node and a spix node.
// The first failure stops the sequence, and nodes taken before it stay with the stream.
int db_cache_set_buffer_ptrs(_DB_StreamRecord* stream, int kinds) {
    if (!stream || !stream->conn || !attrHead(stream->conn))
        return ZE_INVALID_POINTER;
    int rc = 0;
    if ((kinds & DB_BUF_ATTRIBUTE) && !stream->attr_node)
        rc = takeAttr(stream);
    if (rc == 0 && (kinds & (DB_BUF_FEATURE | DB_BUF_FEATURE_SPIX | DB_BUF_FEATURE_ALT)) &&
        !stream->feature_node)
        rc = takeFeature(stream);
    if (rc == 0 && (kinds & (DB_BUF_SPIX | DB_BUF_FEATURE_SPIX)) && !stream->spix_node)
        rc = takeSpix(stream);
    if (rc == 0 && (kinds & DB_BUF_SPATIAL_TYPE) && !stream->spatial_node)
        rc = takeSpatial(stream);
    return rc;
}

// Prepares held nodes for another run: it marks them in use, rewinds positions and row counts, and
// copies the addresses into the stream again. Kinds without a node are skipped here and taken from
// the pools by the last call.
int db_buffer_set_array_ptrs(_DB_StreamRecord* stream, int kinds) {
    if (!stream || !stream->conn)
        return ZE_INVALID_POINTER;
    if (kinds & DB_BUF_ATTRIBUTE) {
        if (DB_AttrBufferNode* n = stream->attr_node) {
            n->in_use = 1;
            stream->attr_start = static_cast<char*>(n->buffer);
            stream->attr_pos = stream->attr_start;
            stream->attr_size = n->size;
        }
    }
    if (kinds & (DB_BUF_FEATURE | DB_BUF_FEATURE_SPIX | DB_BUF_FEATURE_ALT)) {
        if (DB_FeatureBufferNode* n = stream->feature_node) {
            int32_t bytes = 0, record_bytes = 0;
            featureParams(stream, &bytes, &record_bytes);
            // The feature fetch may have raised its sizes since the node was built. If the array
            // holds 4000 bytes and 6000 are now needed, the whole node is rebuilt for the new
            // sizes.
            if (bytes > n->array_bytes || record_bytes > n->record_bytes) {
                const int rc = initFeatureNode(stream->conn, stream, n);
                if (rc != 0)
                    return rc;
            }
            // These lines must follow the rebuild, which clears in_use and replaces the arrays
            // that pointAtFeature copies.
            n->row_count = 0;
            n->in_use = 1;
            pointAtFeature(stream, n);
        }
    }
    if (kinds & (DB_BUF_SPIX | DB_BUF_FEATURE_SPIX)) {
        if (DB_SpixBufferNode* n = stream->spix_node) {
            n->in_use = 1;
            n->rows = 0;
            stream->spix_buffer = static_cast<char*>(n->buffer);
            stream->spix_rows = 0;
            stream->spix_next = 0;
        }
    }
    if (kinds & DB_BUF_SPATIAL_TYPE) {
        if (DB_SpatialTypeNode* n = stream->spatial_node) {
            n->in_use = 1;
            pointAtSpatial(stream, n);
        }
    }
    return db_cache_set_buffer_ptrs(stream, kinds);
}

// Gives back the geometry nodes only; the attribute node stays until db_buffer_attr_release.
// Clearing in_use is all the pool needs: the memory stays in the node for the next stream.
void db_buffer_deactivate(_DB_StreamRecord* stream) {
    if (!stream || !stream->layer)
        return;
    if (layerFlags(stream) & STORAGE_FEATURE_KINDS) {
        if (stream->feature_node)
            stream->feature_node->in_use = 0;
        if (stream->spix_node)
            stream->spix_node->in_use = 0;
        stream->feature_node = nullptr;
        stream->spix_node = nullptr;
        stream->feature_array = nullptr;
        stream->feature_records = nullptr;
        stream->spix_buffer = nullptr;
    } else {
        if (stream->spatial_node)
            stream->spatial_node->in_use = 0;
        stream->spatial_node = nullptr;
        stream->sdo_geometries = nullptr;
        stream->sdo_geometry_inds = nullptr;
    }
}

void db_buffer_attr_release(_DB_StreamRecord* stream) {
    if (!stream || !stream->attr_node)
        return;
    stream->attr_node->in_use = 0;
    stream->attr_node = nullptr;
    stream->attr_start = stream->attr_pos = nullptr;
    stream->attr_size = 0;
}

// Unlike db_buffer_deactivate, this does not look at the layer, so it also works for a stream that
// has none, and it lets go of the attribute node as well.
void db_buffer_release_all(_DB_StreamRecord* stream) {
    if (!stream)
        return;
    db_buffer_attr_release(stream);
    if (stream->feature_node)
        stream->feature_node->in_use = 0;
    if (stream->spix_node)
        stream->spix_node->in_use = 0;
    if (stream->spatial_node)
        stream->spatial_node->in_use = 0;
    stream->feature_node = nullptr;
    stream->spix_node = nullptr;
    stream->spatial_node = nullptr;
    stream->feature_array = nullptr;
    stream->feature_records = nullptr;
    stream->spix_buffer = nullptr;
    stream->sdo_geometries = nullptr;
    stream->sdo_geometry_inds = nullptr;
}

// Decides whether a cursor's remembered nodes can serve this stream. If they are free they are
// lent again; if one is busy or the geometry node is missing, nodes come from the pools and the
// cursor remembers those instead.
int db_cache_buffer_check_status(_DB_StreamRecord* stream, DB_CursorBuffers* cursor) {
    if (!stream || !cursor)
        return ZE_INVALID_POINTER;
    const bool sdo = sdoLayer(stream);
    const bool geometry_busy = sdo ? (cursor->spatial && cursor->spatial->in_use)
                                   : (cursor->feature && cursor->feature->in_use);
    // Without a layer this tests cursor->feature. A cursor that has none therefore takes the pool
    // path, where kinds then holds at most the attribute bit.
    const bool geometry_held = sdo ? cursor->spatial != nullptr : cursor->feature != nullptr;
    int kinds = 0;
    if (stream->layer)
        kinds |= sdo ? DB_BUF_SPATIAL_TYPE : DB_BUF_FEATURE_SPIX;
    if (stream->fetch_attributes)
        kinds |= DB_BUF_ATTRIBUTE;
    const bool attr_busy = cursor->attr && cursor->attr->in_use;
    if (geometry_busy || !geometry_held || (stream->fetch_attributes && attr_busy)) {
        // Fresh nodes from the pools; the cursor adopts them.
        if (geometry_busy || !geometry_held) {
            // db_cache_set_buffer_ptrs takes a node only where the stream's pointer is null, so
            // the old pointers must be cleared to get new ones.
            stream->feature_node = nullptr;
            stream->spix_node = nullptr;
            stream->spatial_node = nullptr;
        }
        if (stream->fetch_attributes && attr_busy)
            stream->attr_node = nullptr;
        const int rc = db_cache_set_buffer_ptrs(stream, kinds);
        if (rc != 0)
            return rc;
        cursor->feature = stream->feature_node;
        cursor->spix = stream->spix_node;
        cursor->spatial = stream->spatial_node;
        if (stream->fetch_attributes)
            cursor->attr = stream->attr_node;
        cursor->buffer_owned = 1;
        return 0;
    }
    // The cursor's nodes are free: the stream takes them over, and db_buffer_set_array_ptrs marks
    // them in use and rewinds them.
    stream->feature_node = cursor->feature;
    stream->spix_node = cursor->spix;
    stream->spatial_node = cursor->spatial;
    if (stream->fetch_attributes && cursor->attr)
        stream->attr_node = cursor->attr;
    return db_buffer_set_array_ptrs(stream, kinds);
}

// ---- The attribute array -------------------------------------------------------------

void db_cache_free_attr_array(_DB_StreamRecord* s) {
    if (!s)
        return;
    // Has to come first. After db_cache_set_attr_handle the tables hold the cursor's arrays, and
    // without the restore those would be given away below instead of the stream's own.
    db_cache_restore_attr_arrays(s);
    const int32_t n = s->array_positions > s->array_columns ? s->array_positions : s->array_columns;
    if (s->long_buffers) {
        for (int32_t i = 0; i < n; ++i)
            std::free(s->long_buffers[i]);
    }
    // For a cached cursor the per-column arrays are left alone, and only the tables that list them
    // are given up further down.
    if (s->column_inds && !s->cached_cursor) {
        for (int32_t i = 0; i < n; ++i) {
            db_spare_give(s, s->column_inds[i]);
            db_spare_give(s, s->column_lens[i]);
        }
    }
    std::free(s->long_buffers);
    std::free(s->long_sizes);
    // The position tables, kept for the next statement's layout.
    db_spare_give(s, s->column_inds);
    db_spare_give(s, s->column_lens);
    db_spare_give(s, s->column_data);
    std::free(s->date_work);
    std::free(s->varnum_work);
    s->long_buffers = nullptr;
    s->long_sizes = nullptr;
    s->column_inds = nullptr;
    s->column_lens = nullptr;
    s->column_data = nullptr;
    s->date_work = nullptr;
    s->varnum_work = nullptr;
    s->rows_per_fetch = 0;
    s->array_positions = 0;
    // The attribute buffer belongs to the pool node, so it is rewound, not freed.
    if (s->attr_node)
        s->attr_pos = s->attr_start;
}

// The columns are the stream's array_columns with their value sizes and
// OCI external types (column_sizes, column_types), as the describe left
// them; text sizes are in characters and are doubled here (UTF-16).
int db_cache_init_attr_array(_DB_StreamRecord* s) {
    if (!s || !s->conn)
        return ZE_INVALID_POINTER;
    if (s->array_columns <= 0 || !s->column_sizes || !s->column_types)
        return ZE_INVALID_PARAM_VALUE;
    // Makes sure attr_start and attr_size are valid, as the row count and the column addresses are
    // worked out from them.
    int rc = s->attr_node ? db_buffer_set_array_ptrs(s, DB_BUF_ATTRIBUTE)
                          : db_cache_set_buffer_ptrs(s, DB_BUF_ATTRIBUTE);
    if (rc != 0)
        return rc;
    // Drops the previous layout. The column count, sizes and types are not touched, so the new
    // layout can still read them.
    db_cache_free_attr_array(s);
    const int32_t cols = s->array_columns;
    // Sizes in bytes and the row width.
    int64_t width = 0;
    int32_t dates = 0, varnums = 0;
    for (int32_t i = 0; i < cols; ++i) {
        const uint16_t t = s->column_types[i];
        // Objects and LOBs take no room in the attribute buffer and add nothing to the row width.
        if (t == EXT_NAMED || t == EXT_CLOB || t == EXT_BLOB)
            continue;
        // The doubled size is written back to column_sizes, so each layout must start from sizes
        // in characters: a second run over the same values would turn 30 into 60 and then 120.
        if (t == EXT_STRING || t == EXT_VARCHAR2 || t == EXT_VARCHAR)
            s->column_sizes[i] *= 2;
        if (s->column_sizes[i] <= 0)
            return ZE_INVALID_PARAM_VALUE;
        width += round8(s->column_sizes[i]);
        dates += t == EXT_DATE;
        varnums += t == EXT_VARNUM;
    }
    // Suppose a text column of 30 characters and a 4-byte integer. They take 60 rounded to 64 and
    // 4 rounded to 8, so a row is 72 bytes and a buffer of 7200 gives 100 rows, unless
    // max_array_size is lower. With nothing but objects and LOBs the width is 0 and max_array_size
    // decides alone.
    int64_t rows = width > 0 ? s->attr_size / width : s->spec.max_array_size;
    if (rows > s->spec.max_array_size)
        rows = s->spec.max_array_size;
    // A row wider than the attribute buffer is fetched one row at a time
    // from buffers of its own.
    const bool own_buffers = rows < 1;
    // With a buffer of 4000 bytes and a row of 5000 the division gives 0. This sets one row, and
    // own_buffers, already noted as true, sends the column values to separate memory.
    if (rows < 1)
        rows = 1;
    s->rows_per_fetch = static_cast<int32_t>(rows);
    s->array_positions = cols;

    s->column_data = zalloc<void*>(static_cast<size_t>(cols));
    s->column_inds = zalloc<int16_t*>(static_cast<size_t>(cols));
    s->column_lens = zalloc<uint16_t*>(static_cast<size_t>(cols));
    s->long_buffers = zalloc<void*>(static_cast<size_t>(cols));
    s->long_sizes = zalloc<int32_t>(static_cast<size_t>(cols));
    if (!s->column_data || !s->column_inds || !s->column_lens || !s->long_buffers || !s->long_sizes)
        return ZE_OUT_OF_SVMEM;
    if (dates && !(s->date_work = zalloc<uint8_t>(static_cast<size_t>(dates) * kDateWork)))
        return ZE_OUT_OF_SVMEM;
    if (varnums && !(s->varnum_work = zalloc<uint8_t>(static_cast<size_t>(varnums) * kVarnumWork)))
        return ZE_OUT_OF_SVMEM;
    char* pos = s->attr_start;
    for (int32_t i = 0; i < cols; ++i) {
        const uint16_t t = s->column_types[i];
        s->column_inds[i] = zalloc<int16_t>(static_cast<size_t>(rows));
        s->column_lens[i] = zalloc<uint16_t>(static_cast<size_t>(rows));
        if (!s->column_inds[i] || !s->column_lens[i])
            return ZE_OUT_OF_SVMEM;
        if (t == EXT_NAMED || t == EXT_CLOB || t == EXT_BLOB)
            continue; // objects and LOB descriptors are the fetch's
        // Space is handed out by column, not by row. In the example of 100 rows the text column
        // fills bytes 0 to 6399 and the integer column starts at 6400.
        const int64_t bytes = int64_t{round8(s->column_sizes[i])} * rows;
        // LONG values always get their own memory, though their size counted in the row width
        // above. long_buffers records what was allocated, so db_cache_free_attr_array can free it
        // without touching column_data, which may point into the shared buffer.
        if (t == EXT_LONG_RAW || t == EXT_LONG || own_buffers) {
            s->long_buffers[i] = std::malloc(static_cast<size_t>(bytes));
            if (!s->long_buffers[i])
                return ZE_OUT_OF_SVMEM;
            s->long_sizes[i] = static_cast<int32_t>(bytes);
            s->column_data[i] = s->long_buffers[i];
        } else {
            s->column_data[i] = pos;
            pos += bytes;
        }
    }
    s->attr_pos = pos;
    return 0;
}

// Redirects the stream's column tables to the arrays of the cursor's area, so that values land
// there directly. The stream's own pointers are kept in attr_own until
// db_cache_restore_attr_arrays puts them back. The layout must exist first, and the cursor may not
// have more columns than it.
int db_cache_set_attr_handle(_DB_StreamRecord* stream, DB_SDA_DEF* cursor) {
    if (!stream || !cursor)
        return ZE_INVALID_POINTER;
    const DB_SDA_CURSOR_AREA& a = cursor->cursor;
    _DB_StreamRecord* s = stream;
    const int32_t n = a.column_count;
    if (n <= 0 || !a.columns || !a.indicators || !a.lengths || !a.rcodes ||
        n > s->array_positions || !s->column_data || !s->column_inds || !s->column_lens ||
        !s->column_rcodes || a.row_count < 1)
        return ZE_INVALID_PARAM_VALUE;
    // Four slots per column hold the data, indicator, length and return code pointers, so column 2
    // uses slots 8 to 11. The table covers each laid-out position, even if the cursor has fewer
    // columns.
    if (!s->attr_own && !(s->attr_own = static_cast<void**>(
                              std::calloc(size_t(s->array_positions) * 4, sizeof(void*)))))
        return ZE_OUT_OF_SVMEM;
    for (int32_t i = 0; i < n; ++i) {
        if (!a.columns[i])
            continue; // the stream's own (long values and objects)
        void** own = s->attr_own + 4 * i;
        // The indicator slot doubles as the mark for a saved column. On a second call the tables
        // already hold a cursor's arrays, and saving again would lose the stream's own pointers.
        if (!own[1]) {
            own[0] = s->column_data[i];
            own[1] = s->column_inds[i];
            own[2] = s->column_lens[i];
            own[3] = s->column_rcodes[i];
        }
        s->column_data[i] = a.columns[i];
        s->column_inds[i] = a.indicators[i];
        s->column_lens[i] = a.lengths[i];
        s->column_rcodes[i] = a.rcodes[i];
    }
    return 0;
}

void db_cache_restore_attr_arrays(_DB_StreamRecord* s) {
    if (!s || !s->attr_own)
        return;
    // Runs over array_positions, the count attr_own was sized by, so the restore must happen
    // before that field is reset or changed.
    for (int32_t i = 0; i < s->array_positions; ++i) {
        void** own = s->attr_own + 4 * i;
        // This column was not redirected, so its table entries are still the stream's own.
        if (!own[1])
            continue;
        s->column_data[i] = own[0];
        s->column_inds[i] = static_cast<int16_t*>(own[1]);
        s->column_lens[i] = static_cast<uint16_t*>(own[2]);
        s->column_rcodes[i] = static_cast<uint16_t*>(own[3]);
    }
    std::free(s->attr_own);
    // Null again marks the tables as the stream's own, so another restore does nothing and the
    // next redirect starts with an empty table.
    s->attr_own = nullptr;
}
