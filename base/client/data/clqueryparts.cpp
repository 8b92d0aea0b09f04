// Select lists, from clauses, where objects and their constraints and shape
// sources: small client objects that a program composes and then attaches
// to a query description, which copies them.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelalloc.h"
#include "zeldata_int.h"
#include "zeldataapi.h"
#include "zelshape.h"

namespace {

const char kQpSelect[] = "QuS", kQpSelectFreed[] = "sUq";
const char kQpColumn[] = "QuC", kQpColumnFreed[] = "cUq";
const char kQpTable[] = "QuT", kQpTableFreed[] = "tUq";
const char kQpFrom[] = "QuF", kQpFromFreed[] = "fUq";
const char kQpWhere[] = "QuW", kQpWhereFreed[] = "wUq";
const char kQpAttr[] = "AtC", kQpAttrFreed[] = "cTa";
const char kQpSpatial[] = "SpC", kQpSpatialFreed[] = "cPs";
const char kQpXml[] = "XmC", kQpXmlFreed[] = "cMx";
const char kQpSource[] = "ShS", kQpSourceFreed[] = "sHs";

template <typename T> int qpCreate(T** out, const char* tag) {
    int rc = zdStarted();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    T* r = static_cast<T*>(ZES_calloc(1, sizeof(T)));
    if (r == nullptr)
        return ZE_OUT_OF_CLMEM;
    zdSetTag(r, tag);
    *out = r;
    return 0;
}

// Grows an array of count entries by one zeroed entry: 0 or -13 (the array
// stays as it was).
template <typename T> int qpGrow(T** array, LONG count) {
    T* grown = static_cast<T*>(ZES_realloc(*array, sizeof(T) * static_cast<size_t>(count + 1)));
    if (grown == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memset(&grown[count], 0, sizeof(T));
    *array = grown;
    return 0;
}

bool qpGoodTypeForConstraint(LONG t) {
    return t == 1 || t == 2 || t == 3 || t == 4 || t == 5 || t == 7 || t == 11 || t == 12 ||
           t == 14;
}

void qpFreeShapes(_ZE_ShapeSource* s) {
    for (LONG i = 0; s->shapes != nullptr && i < s->num_shapes; ++i)
        ZES_shape_free(s->shapes[i]);
    ZES_free(s->shapes);
    s->shapes = nullptr;
    s->num_shapes = 0;
}

void qpInitSource(_ZE_ShapeSource* s) {
    std::memset(s, 0, sizeof *s);
    zdSetTag(s, kQpSource);
    s->envelope.minx = s->envelope.miny = 9.999e35;
    s->envelope.maxx = s->envelope.maxy = -9.999e35;
}

// A copy of a shape with its own compressed form (the held shape keeps its
// absolute points; compression works on a scratch copy).
int qpCopyShape(const _ZE_ShapeRecord* src, ZE_SHAPE* out, bool compress) {
    ZE_SHAPE s = nullptr;
    int rc = ZES_shape_create(src->coordref, &s);
    if (rc == 0)
        rc = ZES_shape_copy(src, s);
    if (rc == 0 && !compress && src->comp != nullptr) {
        LONG size = ZES_get_compressed_buffer_size(src);
        rc = ZES_comp_feature_alloc_by_size(s, 0, size);
        if (rc == 0 && size > 0)
            std::memcpy(s->comp, src->comp, static_cast<size_t>(size));
    }
    if (rc == 0 && compress) {
        LONG eflags =
            (s->z != nullptr ? ZE_EFLAG_3D : 0) | (s->m != nullptr ? ZE_EFLAG_MEASURES : 0);
        ZE_SHAPE scratch = nullptr;
        rc = ZES_shape_create(nullptr, &scratch);
        if (rc == 0)
            rc = ZES_shape_copy(s, scratch);
        if (rc == 0)
            rc = ZES_comp_feature_alloc(scratch, scratch->numofpts, eflags, 0);
        if (rc == 0)
            rc = ZES_feature_compress(scratch, eflags);
        if (rc == 0) {
            s->comp = scratch->comp;
            s->comp_size = scratch->comp_size;
            scratch->comp = nullptr;
            scratch->comp_size = 0;
        }
        ZES_shape_free(scratch);
    }
    if (rc != 0) {
        ZES_shape_free(s);
        return rc;
    }
    *out = s;
    return 0;
}

void qpFreeAttribute(_ZE_AttributeConstraint* a) {
    ZES_free(a->where_clause);
    ZES_free(a->param_types);
    ZES_free(a->param_values);
    a->where_clause = nullptr;
    a->param_types = nullptr;
    a->param_values = nullptr;
    a->num_parameters = 0;
}

void qpFreeSpatial(_ZE_SpatialConstraint* s) {
    ZE_shapesource_free(s->primary);
    ZE_shapesource_free(s->secondary);
    ZES_free(s->predicate_spec);
    s->primary = s->secondary = nullptr;
    s->predicate_spec = nullptr;
}

// Gives an attribute entry its own copies of the constraint's parts.
int qpCopyAttribute(_ZE_AttributeConstraint* dst, const _ZE_AttributeConstraint* src) {
    int rc = zdReplace(&dst->where_clause, src->where_clause);
    if (rc != 0)
        return rc;
    ZES_free(dst->param_types);
    ZES_free(dst->param_values);
    dst->param_types = nullptr;
    dst->param_values = nullptr;
    dst->num_parameters = 0;
    if (src->num_parameters > 0) {
        size_t n = static_cast<size_t>(src->num_parameters);
        dst->param_types = static_cast<ZE_INPUT_DESC*>(ZES_malloc(n * sizeof(ZE_INPUT_DESC)));
        dst->param_values = static_cast<ZE_PARAM_VALUE*>(ZES_malloc(n * sizeof(ZE_PARAM_VALUE)));
        if (dst->param_types == nullptr || dst->param_values == nullptr) {
            qpFreeAttribute(dst);
            return ZE_OUT_OF_CLMEM;
        }
        std::memcpy(dst->param_types, src->param_types, n * sizeof(ZE_INPUT_DESC));
        std::memcpy(dst->param_values, src->param_values, n * sizeof(ZE_PARAM_VALUE));
        dst->num_parameters = src->num_parameters;
    }
    return 0;
}

int qpCopySpatial(_ZE_SpatialConstraint* dst, const _ZE_SpatialConstraint* src) {
    dst->entity_type = src->entity_type;
    dst->predicate = src->predicate;
    int rc = zdReplace(&dst->predicate_spec, src->predicate_spec);
    if (rc == 0)
        rc = ZES_shapesource_copy(src->primary, &dst->primary);
    if (rc == 0)
        rc = ZES_shapesource_copy(src->secondary, &dst->secondary);
    return rc;
}

} // namespace

// ---- Shared with the query description --------------------------------------

void ZES_query_constraint_release(ZE_QUERYCONSTRAINT* c) {
    switch (c->constraint_type) {
    case ZE_CONSTRAINT_ATTRIBUTE:
        qpFreeAttribute(&c->u.attribute);
        break;
    case ZE_CONSTRAINT_SPATIAL:
        qpFreeSpatial(&c->u.spatial);
        break;
    case ZE_CONSTRAINT_XML:
        ZES_free(c->u.xml.xpath);
        c->u.xml.xpath = nullptr;
        break;
    default:
        break;
    }
}

// Makes an entry copied as a block independent of its source.
int ZES_query_constraint_own(ZE_QUERYCONSTRAINT* c) {
    switch (c->constraint_type) {
    case ZE_CONSTRAINT_ATTRIBUTE: {
        _ZE_AttributeConstraint src = c->u.attribute;
        c->u.attribute.where_clause = nullptr;
        c->u.attribute.param_types = nullptr;
        c->u.attribute.param_values = nullptr;
        c->u.attribute.num_parameters = 0;
        return qpCopyAttribute(&c->u.attribute, &src);
    }
    case ZE_CONSTRAINT_SPATIAL: {
        _ZE_SpatialConstraint src = c->u.spatial;
        c->u.spatial.predicate_spec = nullptr;
        c->u.spatial.primary = nullptr;
        c->u.spatial.secondary = nullptr;
        return qpCopySpatial(&c->u.spatial, &src);
    }
    case ZE_CONSTRAINT_XML: {
        const WCHAR* x = c->u.xml.xpath;
        c->u.xml.xpath = nullptr;
        return zdReplace(&c->u.xml.xpath, x);
    }
    default:
        return 0;
    }
}

// ---- Select list and columns ------------------------------------------------------

int ZE_queryselect_create_API(ZE_QUERYSELECT* select) {
    return qpCreate(select, kQpSelect);
}

void ZE_queryselect_free_API(ZE_QUERYSELECT select) {
    if (!zdTagIs(select, kQpSelect))
        return;
    for (LONG i = 0; select->columns != nullptr && i < select->num_columns; ++i)
        ZES_free(select->columns[i].name);
    ZES_free(select->columns);
    zdSetTag(select, kQpSelectFreed);
    ZES_free(select);
}

int ZE_queryselect_add_column_API(ZE_QUERYSELECT select, ZE_QUERYCOLUMN column) {
    int rc = zdBegin(select, kQpSelect, ZE_QUERYSELECT_NOT_INIT);
    if (rc != 0)
        return rc;
    if (column == nullptr)
        return ZE_INVALID_POINTER;
    if (!zdTagIs(column, kQpColumn))
        return ZE_QUERYCOLUMN_NOT_INIT;
    if (column->name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR* name = ZES_wstrdup(column->name);
    if (name == nullptr || qpGrow(&select->columns, select->num_columns) != 0) {
        ZES_free(name);
        return ZE_OUT_OF_CLMEM;
    }
    ZE_QUERYSELECT_ENTRY& e = select->columns[select->num_columns++];
    zdSetTag(&e, kQpColumn);
    e.name = name;
    return 0;
}

int ZE_querycolumn_create_API(ZE_QUERYCOLUMN* column) {
    return qpCreate(column, kQpColumn);
}

void ZE_querycolumn_free_API(ZE_QUERYCOLUMN column) {
    if (!zdTagIs(column, kQpColumn))
        return;
    ZES_free(column->name);
    zdSetTag(column, kQpColumnFreed);
    ZES_free(column);
}

int ZE_querycolumn_set_nameW_API(ZE_QUERYCOLUMN column, const WCHAR* name) {
    int rc = zdBegin(column, kQpColumn, ZE_QUERYCOLUMN_NOT_INIT);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    return zdReplace(&column->name, name);
}

int ZE_querycolumn_set_name_API(ZE_QUERYCOLUMN column, const CHAR* name) {
    if (name == nullptr)
        return zdStarted() != 0 ? ZE_NOT_STARTED : ZE_INVALID_POINTER;
    std::vector<WCHAR> w;
    int rc = zdWiden(name, w);
    return rc != 0 ? rc : ZE_querycolumn_set_nameW(column, w.data());
}

// ---- Tables ------------------------------------------------------------------------

int ZE_querytable_create_API(ZE_QUERYTABLE* table) {
    return qpCreate(table, kQpTable);
}

void ZE_querytable_free_API(ZE_QUERYTABLE table) {
    if (!zdTagIs(table, kQpTable))
        return;
    zdSetTag(table, kQpTableFreed);
    ZES_free(table);
}

int ZE_querytable_set_nameW_API(ZE_QUERYTABLE table, const WCHAR* name) {
    int rc = zdBegin(table, kQpTable, ZE_QUERYTABLE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = zdLen(name);
    if (n == 0 || n > ZE_QUERYTABLE_NAME_UNITS - 1)
        return ZE_INVALID_PARAM_VALUE;
    zdCopyField(table->name, name, ZE_QUERYTABLE_NAME_UNITS);
    return 0;
}

int ZE_querytable_set_name_API(ZE_QUERYTABLE table, const CHAR* name) {
    if (name == nullptr)
        return zdStarted() != 0 ? ZE_NOT_STARTED : ZE_INVALID_POINTER;
    size_t n = std::strlen(name);
    if (n == 0 || n > ZE_QUERYTABLE_NAME_UNITS - 1)
        return zdStarted() != 0 ? ZE_NOT_STARTED : ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> w;
    int rc = zdWiden(name, w, ZE_QUERYTABLE_NAME_UNITS);
    return rc != 0 ? rc : ZE_querytable_set_nameW(table, w.data());
}

int ZE_querytable_set_aliasW_API(ZE_QUERYTABLE table, const WCHAR* alias) {
    int rc = zdBegin(table, kQpTable, ZE_QUERYTABLE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (alias == nullptr) {
        table->alias[0] = 0;
        return 0;
    }
    size_t n = zdLen(alias);
    if (n == 0 || n >= ZE_QUERYTABLE_ALIAS_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    zdCopyField(table->alias, alias, ZE_QUERYTABLE_ALIAS_UNITS);
    return 0;
}

int ZE_querytable_set_alias_API(ZE_QUERYTABLE table, const CHAR* alias) {
    if (alias == nullptr)
        return ZE_querytable_set_aliasW(table, nullptr);
    size_t n = std::strlen(alias);
    if (n == 0 || n >= ZE_QUERYTABLE_ALIAS_UNITS)
        return zdStarted() != 0 ? ZE_NOT_STARTED : ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> w;
    int rc = zdWiden(alias, w, ZE_QUERYTABLE_ALIAS_UNITS);
    return rc != 0 ? rc : ZE_querytable_set_aliasW(table, w.data());
}

// ---- From clause ---------------------------------------------------------------------

int ZE_queryfrom_create_API(ZE_QUERYFROM* from) {
    return qpCreate(from, kQpFrom);
}

void ZES_queryfrom_release(_ZE_QueryFrom* from) {
    for (LONG i = 0; from->joins != nullptr && i < from->num_elements; ++i) {
        ZE_querytable_free(from->joins[i].left);
        ZE_querytable_free(from->joins[i].right);
        ZES_free(from->joins[i].constraint_spec);
    }
    ZES_free(from->joins);
    from->joins = nullptr;
    from->num_elements = 0;
    from->join_mode = 0;
}

void ZE_queryfrom_free_API(ZE_QUERYFROM from) {
    if (!zdTagIs(from, kQpFrom))
        return;
    ZES_queryfrom_release(from);
    zdSetTag(from, kQpFromFreed);
    ZES_free(from);
}

namespace {
int qpTableCopy(const _ZE_QueryTable* t, _ZE_QueryTable** out) {
    *out = static_cast<_ZE_QueryTable*>(ZES_malloc(sizeof(_ZE_QueryTable)));
    if (*out == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(*out, t, sizeof *t);
    return 0;
}
int qpAppendJoin(_ZE_QueryFrom* from, const _ZE_QueryTable* table) {
    _ZE_QueryTable* copy = nullptr;
    if (qpTableCopy(table, &copy) != 0 || qpGrow(&from->joins, from->num_elements) != 0) {
        ZES_free(copy);
        return ZE_OUT_OF_CLMEM;
    }
    from->joins[from->num_elements++].left = copy;
    return 0;
}
} // namespace

int ZE_queryfrom_add_table_API(ZE_QUERYFROM from, ZE_QUERYTABLE table) {
    int rc = zdBegin(from, kQpFrom, ZE_QUERYFROM_NOT_INIT);
    if (rc != 0)
        return rc;
    if (!zdTagIs(table, kQpTable))
        return ZE_QUERYTABLE_NOT_INIT;
    if (from->num_elements == 0)
        return qpAppendJoin(from, table);
    ZE_QUERYJOIN& last = from->joins[from->num_elements - 1];
    if (last.join_type == 0) {
        if (from->join_mode == 1)
            return ZE_QUERYFROM_JOIN_CONFLICT;
        from->join_mode = 2;
        return qpAppendJoin(from, table);
    }
    if (last.right == nullptr)
        return qpTableCopy(table, &last.right);
    if (last.constraint_type == 0)
        return ZE_QUERYFROM_JOIN_CONSTRAINT_MISSING;
    return qpAppendJoin(from, table);
}

int ZE_queryfrom_add_join_type_API(ZE_QUERYFROM from, LONG join_type) {
    int rc = zdBegin(from, kQpFrom, ZE_QUERYFROM_NOT_INIT);
    if (rc != 0)
        return rc;
    if (join_type != 1)
        return ZE_INVALID_PARAM_VALUE;
    if (from->join_mode == 2)
        return ZE_QUERYFROM_JOIN_CONFLICT;
    if (from->num_elements == 0)
        return ZE_QUERYFROM_JOIN_TABLE_MISSING;
    ZE_QUERYJOIN& last = from->joins[from->num_elements - 1];
    if (last.join_type != 0 && last.right == nullptr)
        return ZE_QUERYFROM_JOIN_TABLE_MISSING;
    last.join_type = join_type;
    from->join_mode = 1;
    return 0;
}

int ZE_queryfrom_add_attribute_join_constraintW_API(ZE_QUERYFROM from, LONG constraint,
                                                    const WCHAR* spec) {
    int rc = zdBegin(from, kQpFrom, ZE_QUERYFROM_NOT_INIT);
    if (rc != 0)
        return rc;
    if (constraint != 1)
        return ZE_INVALID_PARAM_VALUE;
    if (spec == nullptr)
        return ZE_INVALID_POINTER;
    if (spec[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    if (from->join_mode == 2)
        return ZE_QUERYFROM_JOIN_CONFLICT;
    if (from->num_elements == 0)
        return ZE_QUERYFROM_JOIN_TABLE_MISSING;
    ZE_QUERYJOIN& last = from->joins[from->num_elements - 1];
    if (last.right == nullptr || last.constraint_type != 0)
        return ZE_QUERYFROM_JOIN_TABLE_MISSING;
    rc = zdReplace(&last.constraint_spec, spec);
    if (rc == 0)
        last.constraint_type = constraint;
    return rc;
}

int ZE_queryfrom_add_attribute_join_constraint_API(ZE_QUERYFROM from, LONG constraint,
                                                   const CHAR* spec) {
    int rc = zdBegin(from, kQpFrom, ZE_QUERYFROM_NOT_INIT);
    if (rc != 0)
        return rc;
    if (constraint != 1)
        return ZE_INVALID_PARAM_VALUE;
    if (spec == nullptr)
        return ZE_INVALID_POINTER;
    if (spec[0] == '\0')
        return ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> w;
    rc = zdWiden(spec, w);
    return rc != 0 ? rc : ZE_queryfrom_add_attribute_join_constraintW(from, constraint, w.data());
}

// ---- Where object ----------------------------------------------------------------------

int ZE_querywhere_create_API(ZE_QUERYWHERE* where) {
    return qpCreate(where, kQpWhere);
}

void ZES_querywhere_release(_ZE_QueryWhere* where) {
    for (LONG i = 0; where->constraints != nullptr && i < where->num_constraints; ++i)
        ZES_query_constraint_release(&where->constraints[i]);
    ZES_free(where->constraints);
    where->constraints = nullptr;
    where->num_constraints = 0;
}

void ZE_querywhere_free_API(ZE_QUERYWHERE where) {
    if (!zdTagIs(where, kQpWhere))
        return;
    ZES_querywhere_release(where);
    zdSetTag(where, kQpWhereFreed);
    ZES_free(where);
}

namespace {
// The first entry of a kind (with a matching table and column for XML), or
// a new zeroed one; null when the array cannot grow.
ZE_QUERYCONSTRAINT* qpEntry(_ZE_QueryWhere* where, LONG kind, const _ZE_XmlConstraint* xml) {
    for (LONG i = 0; i < where->num_constraints; ++i) {
        ZE_QUERYCONSTRAINT* c = &where->constraints[i];
        if (c->constraint_type != kind)
            continue;
        if (xml == nullptr || (ZES_wstrcmp(c->u.xml.table, xml->table) == 0 &&
                               ZES_wstrcmp(c->u.xml.column, xml->column) == 0))
            return c;
    }
    if (qpGrow(&where->constraints, where->num_constraints) != 0)
        return nullptr;
    ZE_QUERYCONSTRAINT* c = &where->constraints[where->num_constraints++];
    c->constraint_type = kind;
    return c;
}
} // namespace

int ZE_querywhere_set_attribute_constraint_API(ZE_QUERYWHERE where, ZE_ATTRIBUTECONSTRAINT a) {
    int rc = zdBegin(where, kQpWhere, ZE_QUERYWHERE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (!zdTagIs(a, kQpAttr))
        return ZE_ATTRIBUTECONSTRAINT_NOT_INIT;
    ZE_QUERYCONSTRAINT* c = qpEntry(where, ZE_CONSTRAINT_ATTRIBUTE, nullptr);
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    zdSetTag(&c->u.attribute, kQpAttr);
    return qpCopyAttribute(&c->u.attribute, a);
}

int ZE_querywhere_set_spatial_constraint_API(ZE_QUERYWHERE where, ZE_SPATIALCONSTRAINT s) {
    int rc = zdBegin(where, kQpWhere, ZE_QUERYWHERE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (!zdTagIs(s, kQpSpatial))
        return ZE_SPATIALCONSTRAINT_NOT_INIT;
    ZE_QUERYCONSTRAINT* c = qpEntry(where, ZE_CONSTRAINT_SPATIAL, nullptr);
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    zdSetTag(&c->u.spatial, kQpSpatial);
    return qpCopySpatial(&c->u.spatial, s);
}

int ZE_querywhere_set_xml_constraint_API(ZE_QUERYWHERE where, ZE_XMLCONSTRAINT x) {
    int rc = zdBegin(where, kQpWhere, ZE_QUERYWHERE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (!zdTagIs(x, kQpXml))
        return ZE_XMLCONSTRAINT_NOT_INIT;
    if (x->xpath == nullptr)
        return ZE_INVALID_POINTER;
    ZE_QUERYCONSTRAINT* c = qpEntry(where, ZE_CONSTRAINT_XML, x);
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    zdSetTag(&c->u.xml, kQpXml);
    std::memcpy(c->u.xml.table, x->table, sizeof x->table);
    std::memcpy(c->u.xml.column, x->column, sizeof x->column);
    return zdReplace(&c->u.xml.xpath, x->xpath);
}

int ZE_querywhere_set_raster_constraint_API(ZE_QUERYWHERE, void*) {
    int rc = zdStarted();
    return rc != 0 ? rc : ZE_NOT_IMPLEMENTED_YET;
}

// ---- Attribute constraints ----------------------------------------------------------------

int ZE_attributeconstraint_create_API(ZE_ATTRIBUTECONSTRAINT* constraint) {
    return qpCreate(constraint, kQpAttr);
}

void ZE_attributeconstraint_free_API(ZE_ATTRIBUTECONSTRAINT a) {
    if (!zdTagIs(a, kQpAttr))
        return;
    qpFreeAttribute(a);
    zdSetTag(a, kQpAttrFreed);
    ZES_free(a);
}

int ZE_attributeconstraint_set_where_clauseW_API(ZE_ATTRIBUTECONSTRAINT a, const WCHAR* where) {
    int rc = zdBegin(a, kQpAttr, ZE_ATTRIBUTECONSTRAINT_NOT_INIT);
    if (rc != 0)
        return rc;
    if (where == nullptr)
        return ZE_INVALID_POINTER;
    if (where[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    return zdReplace(&a->where_clause, where);
}

int ZE_attributeconstraint_set_where_clause_API(ZE_ATTRIBUTECONSTRAINT a, const CHAR* where) {
    if (where == nullptr || where[0] == '\0')
        return ZE_attributeconstraint_set_where_clauseW(a, where == nullptr ? nullptr : u"");
    std::vector<WCHAR> w;
    int rc = zdWiden(where, w);
    return rc != 0 ? rc : ZE_attributeconstraint_set_where_clauseW(a, w.data());
}

// Grows a pair of parameter arrays to position entries; 0 or -13.
int ZES_grow_parameters(SHORT* count, ZE_INPUT_DESC** types, ZE_PARAM_VALUE** values,
                        SHORT position) {
    if (*count >= position)
        return 0;
    size_t n = static_cast<size_t>(position);
    ZE_INPUT_DESC* t = static_cast<ZE_INPUT_DESC*>(ZES_realloc(*types, n * sizeof(ZE_INPUT_DESC)));
    if (t == nullptr)
        return ZE_OUT_OF_CLMEM;
    *types = t;
    ZE_PARAM_VALUE* v =
        static_cast<ZE_PARAM_VALUE*>(ZES_realloc(*values, n * sizeof(ZE_PARAM_VALUE)));
    if (v == nullptr)
        return ZE_OUT_OF_CLMEM;
    *values = v;
    size_t old = static_cast<size_t>(*count > 0 ? *count : 0);
    std::memset(t + old, 0, (n - old) * sizeof(ZE_INPUT_DESC));
    std::memset(v + old, 0, (n - old) * sizeof(ZE_PARAM_VALUE));
    *count = position;
    return 0;
}

int ZE_attributeconstraint_set_dynamic_bind_API(ZE_ATTRIBUTECONSTRAINT a, SHORT position,
                                                LONG zel_type, LONG length, void* data,
                                                SHORT* indicator) {
    int rc = zdBegin(a, kQpAttr, ZE_ATTRIBUTECONSTRAINT_NOT_INIT);
    if (rc != 0)
        return rc;
    if (position <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (indicator == nullptr)
        return ZE_INVALID_POINTER;
    if (!qpGoodTypeForConstraint(zel_type))
        return ZE_INVALID_COLUMN_TYPE;
    rc = ZES_grow_parameters(&a->num_parameters, &a->param_types, &a->param_values, position);
    if (rc != 0)
        return rc;
    a->param_types[position - 1] = ZE_INPUT_DESC{zel_type, length};
    a->param_values[position - 1] = ZE_PARAM_VALUE{data, nullptr, indicator, 0};
    return 0;
}

// ---- Spatial constraints --------------------------------------------------------------------

int ZE_spatialconstraint_create_API(ZE_SPATIALCONSTRAINT* constraint) {
    int rc = qpCreate(constraint, kQpSpatial);
    if (rc != 0)
        return rc;
    ZE_SPATIALCONSTRAINT s = *constraint;
    rc = ZE_shapesource_create(&s->primary);
    if (rc == 0)
        rc = ZE_shapesource_create(&s->secondary);
    if (rc != 0) {
        ZE_spatialconstraint_free(s);
        *constraint = nullptr;
    }
    return rc;
}

void ZE_spatialconstraint_free_API(ZE_SPATIALCONSTRAINT s) {
    if (!zdTagIs(s, kQpSpatial))
        return;
    qpFreeSpatial(s);
    zdSetTag(s, kQpSpatialFreed);
    ZES_free(s);
}

int ZE_spatialconstraint_set_entity_type_API(ZE_SPATIALCONSTRAINT s, LONG entity_type) {
    int rc = zdBegin(s, kQpSpatial, ZE_SPATIALCONSTRAINT_NOT_INIT);
    if (rc != 0)
        return rc;
    ULONG mask = static_cast<ULONG>(entity_type);
    if ((mask & ~0x4001fu) != 0 || (mask & 0x1fu) == 0)
        return ZE_INVALID_ENTITY_TYPE_MASK;
    s->entity_type = entity_type;
    return 0;
}

int ZE_spatialconstraint_set_predicateW_API(ZE_SPATIALCONSTRAINT s, LONG predicate,
                                            const WCHAR* spec, ZE_SHAPESOURCE secondary) {
    int rc = zdBegin(s, kQpSpatial, ZE_SPATIALCONSTRAINT_NOT_INIT);
    if (rc != 0)
        return rc;
    if (predicate == SM_CBM && spec == nullptr)
        return ZE_INVALID_POINTER;
    if (!ZES_is_search_method(predicate))
        return ZE_INVALID_SEARCH_METHOD;
    if (!zdTagIs(secondary, kQpSource))
        return ZE_SHAPESOURCE_NOT_INIT;
    s->predicate = predicate;
    if (spec != nullptr && spec[0] != 0 && (rc = zdReplace(&s->predicate_spec, spec)) != 0)
        return rc;
    return ZES_shapesource_copy(secondary, &s->secondary);
}

int ZE_spatialconstraint_set_predicate_API(ZE_SPATIALCONSTRAINT s, LONG predicate, const CHAR* spec,
                                           ZE_SHAPESOURCE secondary) {
    if (spec == nullptr || spec[0] == '\0')
        return ZE_spatialconstraint_set_predicateW(s, predicate, nullptr, secondary);
    std::vector<WCHAR> w;
    int rc = zdWiden(spec, w);
    return rc != 0 ? rc : ZE_spatialconstraint_set_predicateW(s, predicate, w.data(), secondary);
}

int ZE_spatialconstraint_set_shapesource_API(ZE_SPATIALCONSTRAINT s, ZE_SHAPESOURCE p) {
    int rc = zdBegin(s, kQpSpatial, ZE_SPATIALCONSTRAINT_NOT_INIT);
    if (rc != 0)
        return rc;
    if (p == nullptr)
        return ZE_INVALID_POINTER;
    if (!zdTagIs(p, kQpSource))
        return ZE_SHAPESOURCE_NOT_INIT;
    if (s->primary == nullptr && (rc = ZE_shapesource_create(&s->primary)) != 0)
        return rc;
    rc = ZE_shapesource_set_columnW(s->primary, p->table, p->column);
    if (rc == 0 && p->shape_id != 0)
        rc = ZE_shapesource_set_idW(s->primary, p->table, p->column, p->shape_id);
    if (rc == 0 && p->envelope.minx <= p->envelope.maxx && p->envelope.miny <= p->envelope.maxy)
        rc = ZE_shapesource_set_envelope(s->primary, &p->envelope);
    if (rc == 0 && p->num_shapes > 0 && p->shapes != nullptr && p->shapes[0] != nullptr)
        rc = ZE_shapesource_set_shape(s->primary, p->shapes[0]);
    return rc;
}

// ---- XML constraints ---------------------------------------------------------------------------

int ZE_xmlconstraint_create_API(ZE_XMLCONSTRAINT* constraint) {
    return qpCreate(constraint, kQpXml);
}

void ZE_xmlconstraint_free_API(ZE_XMLCONSTRAINT x) {
    if (!zdTagIs(x, kQpXml))
        return;
    ZES_free(x->xpath);
    zdSetTag(x, kQpXmlFreed);
    ZES_free(x);
}

int ZE_xmlconstraint_set_xml_columnW_API(ZE_XMLCONSTRAINT x, const WCHAR* table,
                                         const WCHAR* column) {
    int rc = zdBegin(x, kQpXml, ZE_XMLCONSTRAINT_NOT_INIT);
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    size_t t = zdLen(table), c = zdLen(column);
    if (t == 0 || t > ZE_XMLCONSTRAINT_TABLE_UNITS - 1 || c == 0 ||
        c >= ZE_XMLCONSTRAINT_COLUMN_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    zdCopyField(x->table, table, ZE_XMLCONSTRAINT_TABLE_UNITS);
    zdCopyField(x->column, column, ZE_XMLCONSTRAINT_COLUMN_UNITS);
    return 0;
}

int ZE_xmlconstraint_set_xml_column_API(ZE_XMLCONSTRAINT x, const CHAR* table, const CHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_xmlconstraint_set_xml_columnW(x, nullptr, nullptr);
    std::vector<WCHAR> t, c;
    int rc = zdWiden(table, t);
    if (rc == 0)
        rc = zdWiden(column, c);
    return rc != 0 ? rc : ZE_xmlconstraint_set_xml_columnW(x, t.data(), c.data());
}

int ZE_xmlconstraint_set_xpath_constraintW_API(ZE_XMLCONSTRAINT x, const WCHAR* xpath) {
    int rc = zdBegin(x, kQpXml, ZE_XMLCONSTRAINT_NOT_INIT);
    if (rc != 0)
        return rc;
    if (xpath == nullptr)
        return ZE_INVALID_POINTER;
    if (xpath[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    return zdReplace(&x->xpath, xpath);
}

int ZE_xmlconstraint_set_xpath_constraint_API(ZE_XMLCONSTRAINT x, const CHAR* xpath) {
    if (xpath == nullptr || xpath[0] == '\0')
        return ZE_xmlconstraint_set_xpath_constraintW(x, xpath == nullptr ? nullptr : u"");
    std::vector<WCHAR> w;
    int rc = zdWiden(xpath, w);
    return rc != 0 ? rc : ZE_xmlconstraint_set_xpath_constraintW(x, w.data());
}

// ---- Shape sources
// ---------------------------------------------------------------------------------

int ZE_shapesource_create_API(ZE_SHAPESOURCE* source) {
    int rc = qpCreate(source, kQpSource);
    if (rc == 0)
        qpInitSource(*source);
    return rc;
}

void ZE_shapesource_free_API(ZE_SHAPESOURCE s) {
    if (!zdTagIs(s, kQpSource))
        return;
    qpFreeShapes(s);
    zdSetTag(s, kQpSourceFreed);
    ZES_free(s);
}

int ZES_shapesource_copy(const _ZE_ShapeSource* src, _ZE_ShapeSource** target) {
    if (*target != nullptr)
        qpFreeShapes(*target);
    if (src == nullptr) {
        ZE_shapesource_free(*target);
        *target = nullptr;
        return 0;
    }
    if (*target == nullptr) {
        *target = static_cast<_ZE_ShapeSource*>(ZES_calloc(1, sizeof(_ZE_ShapeSource)));
        if (*target == nullptr)
            return ZE_OUT_OF_CLMEM;
    }
    _ZE_ShapeSource* t = *target;
    std::memcpy(t, src, sizeof *t);
    t->shapes = nullptr;
    t->num_shapes = 0;
    if (src->num_shapes <= 0 || src->shapes == nullptr)
        return 0;
    t->shapes =
        static_cast<ZE_SHAPE*>(ZES_calloc(static_cast<size_t>(src->num_shapes), sizeof(ZE_SHAPE)));
    if (t->shapes == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < src->num_shapes; ++i) {
        if (src->shapes[i] == nullptr)
            continue;
        int rc = qpCopyShape(src->shapes[i], &t->shapes[i], false);
        if (rc != 0)
            return rc;
        t->num_shapes = i + 1;
    }
    t->num_shapes = src->num_shapes;
    return 0;
}

int ZE_shapesource_set_columnW_API(ZE_SHAPESOURCE s, const WCHAR* table, const WCHAR* column) {
    int rc = zdBegin(s, kQpSource, ZE_SHAPESOURCE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    if (zdLen(table) >= ZE_SHAPESOURCE_TABLE_UNITS || zdLen(column) >= ZE_SHAPESOURCE_COLUMN_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    // The source's own fields may be passed in (a primary filter set from
    // itself): copy through scratch fields.
    WCHAR t[ZE_SHAPESOURCE_TABLE_UNITS], c[ZE_SHAPESOURCE_COLUMN_UNITS];
    zdCopyField(t, table, ZE_SHAPESOURCE_TABLE_UNITS);
    zdCopyField(c, column, ZE_SHAPESOURCE_COLUMN_UNITS);
    std::memcpy(s->table, t, sizeof t);
    std::memcpy(s->column, c, sizeof c);
    s->type = ZE_SHAPESOURCE_COLUMN;
    return 0;
}

int ZE_shapesource_set_column_API(ZE_SHAPESOURCE s, const CHAR* table, const CHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_shapesource_set_columnW(s, nullptr, nullptr);
    std::vector<WCHAR> t, c;
    int rc = zdWiden(table, t);
    if (rc == 0)
        rc = zdWiden(column, c);
    return rc != 0 ? rc : ZE_shapesource_set_columnW(s, t.data(), c.data());
}

int ZE_shapesource_set_idW_API(ZE_SHAPESOURCE s, const WCHAR* table, const WCHAR* column,
                               LONG shape_id) {
    int rc = zdBegin(s, kQpSource, ZE_SHAPESOURCE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    if (shape_id < 0)
        return ZE_INVALID_PARAM_VALUE;
    rc = ZE_shapesource_set_columnW(s, table, column);
    if (rc != 0)
        return rc;
    s->shape_id = shape_id;
    s->type = ZE_SHAPESOURCE_ID;
    return 0;
}

int ZE_shapesource_set_id_API(ZE_SHAPESOURCE s, const CHAR* table, const CHAR* column, LONG id) {
    if (table == nullptr || column == nullptr)
        return ZE_shapesource_set_idW(s, nullptr, nullptr, id);
    std::vector<WCHAR> t, c;
    int rc = zdWiden(table, t);
    if (rc == 0)
        rc = zdWiden(column, c);
    return rc != 0 ? rc : ZE_shapesource_set_idW(s, t.data(), c.data(), id);
}

int ZE_shapesource_set_envelope_API(ZE_SHAPESOURCE s, const ZE_ENVELOPE* envelope) {
    int rc = zdBegin(s, kQpSource, ZE_SHAPESOURCE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (envelope == nullptr)
        return ZE_INVALID_POINTER;
    s->envelope = *envelope;
    s->type = ZE_SHAPESOURCE_ENVELOPE;
    return 0;
}

int ZE_shapesource_set_shape_API(ZE_SHAPESOURCE s, const _ZE_ShapeRecord* shape) {
    int rc = zdBegin(s, kQpSource, ZE_SHAPESOURCE_NOT_INIT);
    if (rc != 0)
        return rc;
    if (shape == nullptr)
        return ZE_INVALID_POINTER;
    if (s->num_shapes > 0)
        return ZE_SHAPESOURCE_MULTIPLE_SHAPES;
    if (!shape->active)
        return ZE_INVALID_SHAPE_OBJECT;
    ZE_SHAPE copy = nullptr;
    rc = qpCopyShape(shape, &copy, true);
    if (rc != 0)
        return rc;
    if (s->shapes == nullptr &&
        (s->shapes = static_cast<ZE_SHAPE*>(ZES_calloc(1, sizeof(ZE_SHAPE)))) == nullptr) {
        ZES_shape_free(copy);
        return ZE_OUT_OF_CLMEM;
    }
    s->shapes[0] = copy;
    s->num_shapes = 1;
    s->type = ZE_SHAPESOURCE_SHAPE;
    return 0;
}
