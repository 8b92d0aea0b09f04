// The SEARCH_METADATA request: its options read, one query description
// built over the documents table from the search terms and the
// catalogue's access rules, and the documents written.

#include <cstdio>
#include <cstring>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "MDSearchKit.h"
#include "MetadataServer.h"

using namespace XERCES_CPP_NAMESPACE;
using namespace mdsearch;

// Answers a search request by filling one query description step by step and handing it to
// ZEOutputMetadata. The options are read and checked first, so a bad request is refused before any
// engine object exists. EvaluateTerm then adds the conditions of the search terms, and
// ZEPrepareQinfo narrows the resulting where clause by ownership, the administrative filter and
// the folder mask. That order matters, because ZEPrepareQinfo reads the clause already in the
// description and replaces it with a stricter one.
int MetadataServer::DoQuery(DOMNode* element, IOruServerOutputStream* out) {
    COruUString text = mdAttribute(element, u"maxresults");
    // -1 stands for a request that sets no maximum.
    const long maxResults = text.isEmpty() ? -1 : text.toLong();
    text = mdAttribute(element, u"startresult");
    const long startResult = text.isEmpty() ? 0 : text.toLong();
    if (!mdAttribute(element, u"folders").isEmpty())
        return sendError(out, "msgINVTAG");
    text = mdAttribute(element, u"foldermask");
    const long mask = text.isEmpty() ? 0 : text.toLong();
    // The mask has three bits, one for each folder value tested in ZEPrepareQinfo, hence the range
    // 0 to 7.
    if (mask < 0 || mask > 7)
        return sendError(out, "msgINVSEARCH");
    COruUString sort = mdAttribute(element, u"sort");
    if (sort.isEmpty())
        sort = COruUString(u"name");
    COruUString sort2 = mdAttribute(element, u"sort2");
    // The mode is a member and outlives the request, so it is reset before the attribute is looked
    // at.
    m_extentMode = 0;
    const COruUString extent = mdAttribute(element, u"gndextent");
    if (extent.isEqualTo(COruUString(u"document")))
        m_extentMode = 1;
    else if (extent.isEqualTo(COruUString(u"search")))
        m_extentMode = 2;
    // Only the exact text "false" switches this off; a missing or different value leaves it on.
    const int fullOutput =
        mdAttribute(element, u"fulloutput").isEqualTo(COruUString(u"false")) ? 0 : 1;
    const int thumbnail =
        mdAttribute(element, u"thumbnail").isEqualTo(COruUString(u"false")) ? 0 : 1;

    ZE_QUERYINFO qinfo = nullptr;
    int rc = ZE_queryinfo_create(&qinfo);
    if (rc != 0)
        return printError(rc, "ZE_queryinfo_create", nullptr);
    std::string table = m_current->table(ORU_MD_SLOT_MAIN);
    CHAR* tables[] = {&table[0]};
    rc = ZE_queryinfo_set_tables(qinfo, 1, tables, nullptr);
    if (rc != 0) {
        ZE_queryinfo_free(qinfo);
        return printError(rc, "ZE_queryinfo_set_tables", nullptr);
    }
    ZE_FILTERA filters[2];
    std::memset(filters, 0, sizeof filters);
    filters[0].shape = nullptr;
    filters[1].shape = nullptr;
    // ConstructXpath appends to this buffer and counts on exactly this size, its kXpathRoom; the
    // two must change together.
    char xpath[2560] = {0};
    if (!EvaluateTerm(element, mask, &qinfo, filters, xpath) ||
        !ZEPrepareQinfo(&qinfo, filters, mask)) {
        ZE_queryinfo_free(qinfo);
        return sendError(out, "msgINVSEARCH");
    }
    if (ZEOutputMetadata(maxResults, startResult, sort, sort2, fullOutput, thumbnail, out, &qinfo,
                         filters))
        return 1;
    return sendError(out, "msgSEARCHERR");
}

// Each rule is joined with AND and has its own parentheses. Terms "A OR B" and user 17 give "(A OR
// B) AND (T.Private = 0 OR T.Owner = 17)", where T is the documents table.
bool MetadataServer::ZEPrepareQinfo(ZE_QUERYINFO* qinfo, ZE_FILTERA*, long folderMask) {
    _InstanceData* s = m_current;
    const std::string t = s->table(ORU_MD_SLOT_MAIN);
    const WCHAR* current = nullptr;
    int rc = ZE_queryinfo_get_where_clauseW(*qinfo, &current);
    if (rc != 0)
        return printError(rc, "ZE_queryinfo_get_where_clause", nullptr);
    std::string where =
        current ? mdNarrow(COruUString(reinterpret_cast<const UChar*>(current)), s->codePage) : "";
    // The terms' clause may join its groups with OR; it is kept whole, so
    // that the rules below bind every document it finds.
    if (!where.empty())
        where = "(" + where + ")";
    // Role levels 5 and 2 skip this rule and also find private documents of other owners.
    if (m_roleLevel != 5 && m_roleLevel != 2) {
        if (!where.empty())
            where += " AND ";
        where += "(" + t + ".Private = 0 OR " + t + ".Owner = " + std::to_string(m_userId) + ")";
    }
    if (!s->adminFilter.isEmpty()) {
        std::string admin = mdNarrow(s->adminTable, nullptr);
        // The where clause below names a column of this table, so the table must be in the query's
        // list as well.
        if (!S_update_table_list(&admin[0], qinfo))
            return printError(-1, "ZE_queryinfo_set_tables", nullptr);
        if (!where.empty())
            where += " AND ";
        where += "(" + t + ".DocUUID = " + admin + "." + mdNarrow(s->adminIdColumn, s->codePage) +
                 " AND (" + mdNarrow(s->adminFilter, s->codePage) + "))";
    }
    if (folderMask != 0) {
        std::string part = where.empty() ? "(" : " AND (";
        // Remembers the length of the opening text, 1 or 6 characters, so that OR is put only
        // between conditions and not before the first.
        const size_t start = part.size();
        const struct {
            long bit;
            int folder;
        } bits[] = {{1, 2}, {2, 1}, {4, 0}};
        // Bits and folder values run in opposite order: mask 5, bits 1 and 4, gives "(T.Folder = 2
        // OR T.Folder = 0)". Mask 0 adds no folder condition.
        for (const auto& b : bits) {
            if (!(folderMask & b.bit))
                continue;
            if (part.size() > start)
                part += " OR ";
            part += t + ".Folder = " + std::to_string(b.folder);
        }
        part += ")";
        where += part;
    }
    rc = ZE_queryinfo_set_where_clause(*qinfo, where.c_str());
    if (rc != 0)
        return printError(rc, "ZE_queryinfo_set_where_clause", nullptr);
    return true;
}
