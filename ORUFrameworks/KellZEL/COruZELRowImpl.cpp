#include "COruZELRowImpl.h"

COruZELRowImpl::COruZELRowImpl(const IOruFieldCollection& fields,
                               const COruVariantCollection& values, const COruUString& table)
    : COruRowImpl(fields, values), m_table(table) {}

int COruZELRowImpl::find(const COruUString& name) const {
    COruUString wanted(name);
    if (wanted == COruUString("#ID#"))
        wanted = m_rowIdColumn.isEmpty() ? COruUString("ZE_ROW_ID") : m_rowIdColumn;
    if (wanted.indexOf(u'.') >= 0 || m_table.isEmpty())
        return COruRowImpl::find(wanted);
    COruUString qualified(m_table);
    qualified.append(u'.');
    qualified.append(wanted);
    const int at = COruRowImpl::find(qualified);
    // The pseudo fields ("#SHAPE#") carry no table name.
    return at >= 0 ? at : COruRowImpl::find(wanted);
}
