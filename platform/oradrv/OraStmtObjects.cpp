// Binds and defines of the geometry family's objects (OraObjects.h): a bind
// sends each iteration's object in its type's text form, a define reads each
// fetched row's value into that row's object.

#include "OraObjects.h"
#include "OraStmtCore.h"

namespace oradrv {

// Keeps the caller's object pointers and indicators in bind and define slots, and converts between
// those objects and the server's text form when a statement runs or a row is fetched. The
// OraStatement versions only return kError, while StmtCore's record the arrays. Only the pointers
// are stored, so the arrays must outlive the later calls of readObjectParam and writeObjectDefine,
// which use the slot's type to choose the conversion.
int OraStatement::bindObjects(std::string_view, const OraObjectType*, void* const*, const int16_t*,
                              uint32_t) {
    return kError;
}

int OraStatement::defineObjects(uint32_t, const OraObjectType*, void* const*, int16_t*, uint32_t) {
    return kError;
}

int StmtCore::bindObjects(std::string_view name, const OraObjectType* type, void* const* objects,
                          const int16_t* inds, uint32_t count) {
    if (!type)
        return fail(21560, "argument is null, invalid, or out of range: the object type");
    const uint32_t pos = bindPosition(name);
    if (pos == 0)
        return fail(1036, "illegal variable name/number");
    BindSlot& b = binds_[pos - 1];
    // Reset the whole slot, so nothing of an earlier bind at this position survives.
    b = BindSlot{};
    b.spec.type = ext::NTY;
    b.objType = type;
    b.objs = objects;
    b.objInds = inds;
    b.objCount = count;
    b.bound = true;
    return kSuccess;
}

int StmtCore::defineObjects(uint32_t pos, const OraObjectType* type, void* const* objects,
                            int16_t* inds, uint32_t count) {
    if (!type)
        return fail(21560, "argument is null, invalid, or out of range: the object type");
    // Positions count from 1, and the upper bound also limits the resize below.
    if (pos == 0 || pos > 1000)
        return fail(1007, "variable not in select list");
    definesChanged();
    if (defines_.size() < pos)
        defines_.resize(pos);
    // Taken after the resize, which may move the slots.
    DefineSlot& d = defines_[pos - 1];
    d = DefineSlot{};
    d.spec.type = ext::NTY;
    d.objType = type;
    d.objs = objects;
    d.objInds = inds;
    d.objCount = count;
    d.defined = true;
    return kSuccess;
}

bool StmtCore::readObjectParam(const BindSlot& b, uint32_t elem, Param& p) {
    p = Param{};
    p.kind = ParamKind::Object;
    p.pgType = b.objType->pgType;
    // A missing object and an indicator of -1 both leave p as set up above; p.null is cleared only
    // after a successful conversion.
    if (elem >= b.objCount || !b.objs || !b.objs[elem] || (b.objInds && b.objInds[elem] == -1))
        return true;
    const void* obj = b.objs[elem];
    if (objectIsNull(*b.objType, obj))
        return true;
    if (!objectToPg(*b.objType, obj, p.data, err_))
        return false;
    p.null = false;
    return true;
}

int StmtCore::writeObjectDefine(DefineSlot& d, const Cell& c, uint32_t col, uint32_t row) {
    if (row >= d.objCount || !d.objs || !d.objs[row])
        return 0;
    void* obj = d.objs[row];
    if (d.objInds)
        d.objInds[row] = c.null ? -1 : 0;
    if (c.null) {
        // Otherwise the object would still hold an earlier row's value.
        objectClear(*d.objType, obj);
        return 0;
    }
    if (!objectFromPg(*d.objType, c.data, obj, err_))
        return kError;
    if (d.objType->kind == ObjKind::StGeometry) {
        // The points locator writes back into the value's points field.
        OraLob& points = static_cast<OraStGeometry*>(obj)->points;
        if (col < rs_.originTable.size()) {
            points.table = rs_.originTable[col];
            points.column = rs_.originColumn[col];
        }
        // curRow_ counts in the result set, row in the caller's array. Without a row id,
        // PgSession::store refuses to write the locator back.
        if (curRow_ < rs_.rowIds.size())
            points.rowId = rs_.rowIds[curRow_];
        // store appends this to the column's name, so an update sets that field alone.
        points.field = "points";
    }
    return 0;
}

// Whether a define reads LOB locators that must name their rows.
bool StmtCore::defineNeedsRowId(const DefineSlot& d) {
    return d.defined && (d.spec.locator || (d.objType && d.objType->kind == ObjKind::StGeometry));
}

} // namespace oradrv
