/*
 * Serves the fields, values and descriptions of one record by forwarding each read to collections
 * it shares through reference counts. The public constructors add references that the destructor
 * gives back, so a row keeps its collections alive. Copying is the expensive path: clone() builds
 * new collections entry by entry through deepCopy() and hands them to the adopting constructor,
 * which counts nothing.
 */
#include "COruRowImpl.h"

#include "COruUString.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "IOruFeatureGeometry.h"
#include "IOruFieldCollection.h"

namespace {

// One static string serves all rows, so the reference that getValueDescription() returns stays
// valid after the row is gone.
const COruUString& emptyText() {
    static const COruUString empty;
    return empty;
}

// A value of its own: the variant copied, and a held geometry or object
// cloned where it can be (else shared, as the variant's own copy does).
COruVariant* deepCopy(const COruVariant& v) {
    const long type = v.type();
    if (type == ORU_VT_GEOMETRY || type == ORU_VT_OBJECT) {
        TOruRef<IOruObject> held(v.getObject());
        TOruRef<IOruObject> copy(held ? held->clone() : nullptr);
        // A geometry value needs a clone that is still an IOruFeatureGeometry. If the cast fails,
        // or there is no clone at all, control falls through to the variant's own copy at the end.
        IOruFeatureGeometry* geometry = copy && type == ORU_VT_GEOMETRY
                                            ? dynamic_cast<IOruFeatureGeometry*>(copy.get())
                                            : nullptr;
        if (copy && (type == ORU_VT_OBJECT || geometry)) {
            // The new variant is built from the object alone, so the precision has to be carried
            // over separately.
            COruVariant* out = geometry ? new COruVariant(geometry) : new COruVariant(copy.get());
            if (out)
                out->setPrecision(v.getPrecision());
            return out; // null: no memory
        }
    }
    return new COruVariant(v);
}

} // namespace

// The const is cast away because the row counts references on both collections and later releases
// them.
COruRowImpl::COruRowImpl(const IOruFieldCollection& fields, const COruVariantCollection& values)
    : m_pFields(const_cast<IOruFieldCollection*>(&fields)),
      m_pValues(const_cast<COruVariantCollection*>(&values)) {
    m_pFields->addRef();
    m_pValues->addRef();
    // No descriptions: every one reads empty (rows are made for every record
    // a search hands out, with as many descriptions as fields).
}

COruRowImpl::COruRowImpl(const IOruFieldCollection& fields, const COruVariantCollection& values,
                         const COruUStringArray& descriptions)
    : m_pFields(const_cast<IOruFieldCollection*>(&fields)),
      m_pValues(const_cast<COruVariantCollection*>(&values)) {
    m_pFields->addRef();
    m_pValues->addRef();
    m_pDescriptions = new COruUStringArray(descriptions);
}

// The int is never read; it only marks the adopting form. The caller's references become the
// row's, so adding more here would leave the collections unreleased after the destructor.
COruRowImpl::COruRowImpl(IOruFieldCollection* fields, COruVariantCollection* values,
                         COruUStringArray* descriptions, int)
    : m_pFields(fields), m_pValues(values), m_pDescriptions(descriptions) {}

COruRowImpl::~COruRowImpl() {
    oruRelease(m_pFields);
    oruRelease(m_pValues);
    delete m_pDescriptions;
}

IOruField* COruRowImpl::getField(int i) const {
    return m_pFields ? m_pFields->getField(i) : nullptr;
}

int COruRowImpl::getFieldCount() const {
    return m_pFields ? m_pFields->getFieldCount() : 0;
}

// The caller owns a reference to the entry; clone() likewise releases what the same get() gives
// it.
COruVariant* COruRowImpl::getValue(int i) const {
    return m_pValues ? m_pValues->get(i) : nullptr;
}

int COruRowImpl::find(const COruUString& name) const {
    return m_pFields ? m_pFields->find(name) : -1;
}

// Without descriptions the index is not looked at, so any i reads empty.
const COruUString& COruRowImpl::getValueDescription(int i) const {
    if (!m_pDescriptions)
        return emptyText();
    return (*static_cast<const COruUStringArray*>(m_pDescriptions))[i];
}

IOruObject* COruRowImpl::clone() const {
    TOruRef<IOruFieldCollection> fields;
    if (m_pFields) {
        TOruRef<IOruObject> copy(m_pFields->clone());
        if (IOruFieldCollection* typed = dynamic_cast<IOruFieldCollection*>(copy.get())) {
            // The reference moves from copy to fields. Were both to keep it, the cloned collection
            // would be released twice.
            copy.take();
            fields.reset(typed);
        } else {
            // A collection that cannot copy itself is shared.
            fields.reset(oruWithRef(m_pFields));
        }
    }
    TOruRef<COruVariantCollection> values;
    if (m_pValues) {
        const long n = m_pValues->getCount();
        values.reset(new COruVariantCollection(n));
        // A collection that came out shorter than asked, say 3 entries for 5 values, is refused,
        // since values would be lost.
        if (!values || values->getCount() != n)
            return nullptr;
        for (long i = 0; i < n; ++i) {
            // A null entry is skipped but keeps its index, so the later values still line up with
            // their fields.
            TOruRef<COruVariant> v(m_pValues->get(i));
            if (!v)
                continue;
            TOruRef<COruVariant> copy(deepCopy(*v.get()));
            if (!copy)
                return nullptr; // no memory: no partial copy
            values->set(i, copy.get());
        }
    }
    COruUStringArray* descriptions = nullptr;
    // An early return here frees the cloned fields and values through their holders.
    if (m_pDescriptions && !(descriptions = new COruUStringArray(*m_pDescriptions)))
        return nullptr;
    // The new row takes the three over.
    COruRowImpl* row = new COruRowImpl(fields.get(), values.get(), descriptions, 1);
    // Nothing has been adopted yet: the holders still release fields and values, and only the
    // plain descriptions pointer needs deleting.
    if (!row) {
        delete descriptions;
        return nullptr;
    }
    // Given up only once the row exists, which leaves the row as the sole owner of these
    // references.
    fields.take();
    values.take();
    return static_cast<IOruRow*>(row);
}
