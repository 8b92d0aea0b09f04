#include "COruZELRowImpl.h"

COruZELRowImpl::COruZELRowImpl(const IOruFieldCollection& fields,
                               const COruVariantCollection& values, const COruUString& table,
                               std::shared_ptr<ZelRowNameIndex> names)
    : COruRowImpl(fields, values), m_table(table), m_names(std::move(names)) {}

COruZELRowImpl::COruZELRowImpl(const IOruFieldCollection& fields,
                               const COruVariantCollection& values,
                               std::shared_ptr<ZelRowNameIndex> names)
    : COruRowImpl(fields, values), m_names(std::move(names)), m_namesOwnTable(m_names != nullptr) {}

int COruZELRowImpl::find(const COruUString& name) const {
    // Asked for each feature a map draws (its class, its label): the rows
    // of one search answer a name alike, found once (names compared as they
    // are written).
    if (!m_names)
        return lookUp(name);
    for (const auto& [known, at] : m_names->known)
        if (static_cast<const icu::UnicodeString&>(known) == name)
            return at;
    const int at = lookUp(name);
    if (m_names->known.size() < ZelRowNameIndex::kMaxNames) {
        try {
            m_names->known.emplace_back(name, at);
        } catch (...) {
            // Not kept: looked up again next time.
        }
    }
    return at;
}

int COruZELRowImpl::lookUp(const COruUString& name) const {
    // The name is copied only when it must be qualified.
    static const char16_t kIdWord[] = u"#ID#";
    if (name.length() == 4 && name.compare(kIdWord, 4) == 0) {
        const COruUString wanted =
            rowIdColumn().isEmpty() ? COruUString(u"ZE_ROW_ID") : rowIdColumn();
        return findNamed(wanted);
    }
    return findNamed(name);
}

int COruZELRowImpl::findNamed(const COruUString& wanted) const {
    if (wanted.indexOf(u'.') >= 0 || table().isEmpty())
        return COruRowImpl::find(wanted);
    COruUString qualified(table());
    qualified.append(u'.');
    qualified.append(wanted);
    const int at = COruRowImpl::find(qualified);
    // The pseudo fields ("#SHAPE#") carry no table name.
    return at >= 0 ? at : COruRowImpl::find(wanted);
}
