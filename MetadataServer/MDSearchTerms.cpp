// The search terms of a SEARCH_METADATA element turned into a where clause
// over the catalogue's tables, an XPath constraint on the documents' XML
// and spatial filters on their footprints.

#include <cstdio>
#include <cstring>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "CFormatter.h"
#include "MDSearchKit.h"
#include "MetadataServer.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;
using namespace mdsearch;

// Walks a search request and writes it into one engine query: SQL conditions, an XPath constraint
// and spatial filters. EvaluateTerm starts a fresh state, and evaluateGroup calls itself for
// nested SEARCH_METADATA elements, so that nested groups append to the same where text and the
// same xpath buffer. The state carries whether either text has begun and which operator the
// outermost group uses. A group opens its parenthesis in a text with its first clause there and
// closes it after its last term. The first term that is refused ends the evaluation with false,
// leaving the query partly filled.
struct MDSearchState {
    bool hasParentOp = false;
    // The outermost group's operator, not that of the nearest enclosing group; it joins a group's
    // parenthesis to text already written.
    bool parentOr = false;
    bool hasWhere = false;
    bool hasXpath = false;
    std::string where;
};

namespace {

// The longest constraint text, without its terminator; the xpath buffer handed to EvaluateTerm
// must therefore hold at least 2560 bytes.
const size_t kXpathLimit = 2559;

struct Content {
    const char16_t* word;
    const char* condition;
};
const Content kContents[] = {
    {u"liveData", ".ServiceType IN ('A', 'B', 'C', 'D')"},
    {u"downloadableData", ".ServiceType = 'E'"},
    {u"offlineData", ".ServiceType = 'F'"},
    {u"staticMapImage", ".ServiceType = 'G'"},
    {u"document", ".ServiceType = 'H'"},
    {u"application", ".ServiceType = 'I'"},
    {u"geographicService", ".ServiceType = 'J'"},
    {u"clearinghouse", ".ServiceType = 'K'"},
    {u"mapFiles", ".ServiceType = 'L'"},
    {u"geographicActivities", ".ServiceType = 'M'"},
    {u"unknown", ".ServiceType = 'U'"},
};

bool missed() {
    printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgMISSEDATTRIBUTE");
    return false;
}

// A tag for the constraint: a complete expression (leading "/") as it
// stands, any other path with its single quotes doubled.
COruUString safeTag(const COruUString& tag) {
    if (!tag.isEmpty() && tag.charAt(0) == u'/')
        return tag;
    return mdQuoted(tag);
}

struct Envelope {
    double minx, miny, maxx, maxy;
};

void clamp(Envelope& e) {
    if (e.minx < -180)
        e.minx = -180;
    if (e.miny < -90)
        e.miny = -90;
    if (e.maxx > 180)
        e.maxx = 180;
    if (e.maxy > 90)
        e.maxy = 90;
}

} // namespace

// The xpath buffer must be an empty terminated string on entry, since clauses are appended at its
// strlen, and filters needs room for two entries, which is what an ENVELOPE term can fill.
bool MetadataServer::EvaluateTerm(DOMNode* group, long folderMask, ZE_QUERYINFO* qinfo,
                                  ZE_FILTERA* filters, char* xpath) {
    MDSearchState state;
    return evaluateGroup(group, folderMask, qinfo, filters, xpath, state);
}

bool MetadataServer::evaluateGroup(DOMNode* group, long folderMask, ZE_QUERYINFO* qinfo,
                                   ZE_FILTERA* filters, char* xpath, MDSearchState& state) {
    _InstanceData* s = m_current;
    const std::string T = s->table(ORU_MD_SLOT_MAIN);
    const std::string U = s->table(ORU_MD_SLOT_USERS);
    const std::string R = s->table(ORU_MD_SLOT_RELATIONSHIPS);
    const char* cp = s->codePage;
    const bool groupOr = mdAttribute(group, u"operator").isEqualTo(COruUString(u"or"));
    // Only the outermost call gets here with hasParentOp unset, so nested groups leave parentOr
    // alone.
    if (!state.hasParentOp) {
        state.parentOr = groupOr;
        state.hasParentOp = true;
    }
    const char* joiner = groupOr ? " OR " : " AND ";
    // The same choice as joiner in the form ConstructXpath takes: 2 for OR and 1 for AND. The
    // first clause of a group passes -1 instead.
    const long joinerCode = groupOr ? 2 : 1;
    // Whether this call has opened a parenthesis in the where text and in the constraint; they are
    // local, so a nested group closes only its own.
    bool closeWhere = false, closeXpath = false;

    auto addTable = [&](const std::string& name) {
        std::string n(name);
        if (!S_update_table_list(&n[0], qinfo))
            return printError(-1, "ZE_queryinfo_set_tables", nullptr);
        char column[] = "DocID";
        CHAR* columns[] = {column};
        const int rc = ZE_queryinfo_set_columns(*qinfo, 1, columns);
        if (rc != 0)
            return printError(rc, "ZE_queryinfo_set_columns", nullptr);
        return true;
    };
    auto addWhere = [&](const std::string& fragment) {
        if (!closeWhere) {
            // An outer OR group with a condition A and a nested AND group of B and C gives (A OR
            // (B AND C)): the nested group's first fragment brings the outermost operator and a
            // parenthesis, and B and C are linked by the group's own joiner.
            state.where += state.hasWhere ? (state.parentOr ? " OR (" : " AND (") : "(";
            closeWhere = true;
        } else {
            state.where += joiner;
        }
        state.where += fragment;
        // The engine gets the whole text again after each fragment, with parentheses still open;
        // the balanced text follows when the group closes.
        const int rc = ZE_queryinfo_set_where_clause(*qinfo, state.where.c_str());
        if (rc != 0)
            return printError(rc, "ZE_queryinfo_set_where_clause", nullptr);
        state.hasWhere = true;
        return true;
    };
    auto setXpath = [&]() {
        const int rc = ZE_queryinfo_set_xpath_constraint(*qinfo, T.c_str(), "XML", xpath);
        if (rc != 0)
            return printError(rc, "ZE_queryinfo_set_xpath_constraint", nullptr);
        return true;
    };
    auto appendXpath = [&](const std::string& text) {
        const size_t used = std::strlen(xpath);
        // Refuses rather than cuts, as a shortened constraint would be broken or mean something
        // else. The limit does not count the terminator, which the memcpy below brings along with
        // the text.
        if (used + text.size() > kXpathLimit)
            return false;
        std::memcpy(xpath + used, text.c_str(), text.size() + 1);
        return true;
    };
    // Opens the group's parenthesis in the constraint; the joiner code of
    // the clause that follows.
    auto openXpath = [&](long& code) {
        if (!closeXpath) {
            if (!appendXpath(state.hasXpath ? (state.parentOr ? " OR (" : " AND (") : "("))
                return false;
            closeXpath = true;
            code = -1;
        } else {
            code = joinerCode;
        }
        return true;
    };
    auto readNumber = [&](const COruUString& text) {
        COruUString value(text);
        double number = 0;
        if (m_formatter)
            m_formatter->str2double(value, number);
        return number;
    };

    for (DOMNode* term = group->getFirstChild(); term; term = term->getNextSibling()) {
        if (term->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        if (mdNamed(term, u"SEARCH_METADATA")) {
            // The same buffers and state go down, so what the nested group writes lands at the
            // point reached so far, inside this group's parenthesis if that is already open.
            if (!evaluateGroup(term, folderMask, qinfo, filters, xpath, state))
                return false;
        } else if (mdNamed(term, u"DOCUMENTINFO")) {
            if (!addTable(T))
                return false;
            const COruUString name = mdAttribute(term, u"name");
            const COruUString owner = mdAttribute(term, u"owner");
            const COruUString content = mdAttribute(term, u"content");
            std::string fragment;
            // The attributes of one term are joined by AND even in an OR group; no parentheses are
            // needed, since SQL binds AND tighter than OR.
            auto part = [&](const std::string& p) {
                if (!fragment.empty())
                    fragment += " AND ";
                fragment += p;
            };
            if (!name.isEmpty())
                part(T + ".DatasetName = '" + mdNarrow(mdQuoted(name), cp) + "'");
            if (!owner.isEmpty()) {
                // The owner is matched by name through the users' table, so that table has to join
                // the query along with the condition on its columns.
                if (!addTable(U))
                    return false;
                part(T + ".Owner = " + U + ".UserID AND " + U + ".UserName = '" +
                     mdNarrow(mdQuoted(owner), cp) + "'");
            }
            if (!content.isEmpty()) {
                const char* condition = nullptr;
                for (const Content& c : kContents)
                    if (content.isEqualTo(COruUString(reinterpret_cast<const UChar*>(c.word))))
                        condition = c.condition;
                // A content word not in kContents refuses the whole search, so a misspelt word
                // does not widen the result.
                if (!condition) {
                    printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINVSEARCH");
                    return false;
                }
                part(T + condition);
            }
            if (fragment.empty())
                return missed();
            if (!addWhere(fragment))
                return false;
        } else if (mdNamed(term, u"SUBSET")) {
            if (!addTable(R))
                return false;
            const COruUString docid = mdAttribute(term, u"docid");
            if (docid.isEmpty())
                return missed();
            COruUString type = mdAttribute(term, u"type");
            if (type.isEmpty())
                type = COruUString(u"children");
            const bool up = type.isEqualTo(COruUString(u"parents")) ||
                            type.isEqualTo(COruUString(u"ancestors"));
            const std::string id = mdNarrow(mdQuoted(docid), cp);
            // The text stops before the quote that closes the literal; the addWhere call below
            // supplies it.
            const std::string link =
                up ? T + ".DocUUID = " + R + ".FromDocUUID AND " + R + ".ToDocUUID = '" + id
                   : T + ".DocUUID = " + R + ".ToDocUUID AND " + R + ".FromDocUUID = '" + id;
            std::string kind;
            // The codes are those of relationshipName: 1 child, 2 sibling, 3 descendant. Direct
            // children carry 1, so descendants and ancestors must take both 1 and 3. An unknown
            // type ends up as children.
            if (type.isEqualTo(COruUString(u"siblings")))
                kind = R + ".Relationship = 2";
            else if (type.isEqualTo(COruUString(u"descendants")) ||
                     type.isEqualTo(COruUString(u"ancestors")))
                kind = "(" + R + ".Relationship = 1 OR " + R + ".Relationship = 3)";
            else
                kind = R + ".Relationship = 1";
            if (!addWhere("(" + link + "' AND " + kind + ")"))
                return false;
        } else if (mdNamed(term, u"ENVELOPE")) {
            const COruUString minx = mdAttribute(term, u"minx"), maxx = mdAttribute(term, u"maxx"),
                              miny = mdAttribute(term, u"miny"), maxy = mdAttribute(term, u"maxy");
            COruUString op = mdAttribute(term, u"spatialoperator");
            if (op.isEmpty())
                op = COruUString(u"fuzzywithin");
            if (minx.isEmpty() || maxx.isEmpty() || miny.isEmpty() || maxy.isEmpty())
                return missed();
            Envelope e = {readNumber(minx), readNumber(miny), readNumber(maxx), readNumber(maxy)};
            // Clamping comes first, so the margins below are a tenth of the box as cut, not as
            // given.
            clamp(e);
            const std::string word = op.toUTF8();
            const bool known = word == "within" || word == "overlaps" || word == "fuzzywithin" ||
                               word == "fuzzyequals" || word == "overlaps2";
            if (!known)
                return missed();
            m_extent = {e.minx, e.miny, e.maxx, e.maxy};
            if (m_extentMode == 2)
                m_extentMode = 3;
            auto generate = [&](const Envelope& r, ZE_SHAPE shape) {
                const ZE_ENVELOPE rect = {r.minx, r.miny, r.maxx, r.maxy};
                const int rc = ZE_shape_generate_rectangle(&rect, shape);
                if (rc != 0)
                    return printError(rc, "ZE_shape_generate_rectangle", nullptr);
                return true;
            };
            ZE_SHAPE exact = s->workShapes[0], inner = s->workShapes[1], outer = s->workShapes[2];
            if (!generate(e, exact))
                return false;
            if (word == "fuzzywithin" || word == "fuzzyequals") {
                // A box of 0 to 10 by 20 to 40 has margins of 1 and 2: the outer box is -1 to 11
                // by 18 to 42, the inner one 1 to 9 by 22 to 38. Only the outer box is clamped
                // again, as growing can take it past the range.
                const double dx = (e.maxx - e.minx) / 10, dy = (e.maxy - e.miny) / 10;
                Envelope o = {e.minx - dx, e.miny - dy, e.maxx + dx, e.maxy + dy};
                clamp(o);
                if (!generate(o, outer))
                    return false;
                if (word == "fuzzyequals" &&
                    !generate({e.minx + dx, e.miny + dy, e.maxx - dx, e.maxy - dy}, inner))
                    return false;
            }
            auto filter = [&](int i, ZE_SHAPE shape, LONG method, BOOL truth) {
                std::memset(&filters[i], 0, sizeof filters[i]);
                std::snprintf(filters[i].table, sizeof filters[i].table, "%s", T.c_str());
                std::snprintf(filters[i].column, sizeof filters[i].column, "Footprint");
                filters[i].filter_type = ZE_SHAPE_FILTER;
                filters[i].shape = shape;
                filters[i].method = method;
                filters[i].truth = truth;
            };
            if (word == "within") {
                filter(0, exact, SM_SC, 1);
            } else if (word == "overlaps") {
                filter(0, exact, SM_AI, 1);
            } else if (word == "fuzzywithin") {
                filter(0, outer, SM_SC, 1);
                filter(1, exact, SM_AI, 1);
            } else if (word == "fuzzyequals") {
                filter(0, outer, SM_SC, 1);
                filter(1, inner, SM_PC, 1);
            } else {
                filter(0, exact, SM_AI, 1);
                // Truth 0 turns the test round: footprints that pass SM_PC_NO_ET against the box
                // are kept out, which sets overlaps2 apart from overlaps.
                filter(1, exact, SM_PC_NO_ET, 0);
            }
            if (!addTable(T))
                return false;
        } else if (mdNamed(term, u"FULLTEXT")) {
            const COruUString given = mdAttribute(term, u"word");
            if (given.isEmpty())
                return missed();
            COruUString word = xpathWord(given);
            if (!addTable(T))
                return false;
            long code = -1;
            // The parenthesis must be in the buffer before ConstructXpath adds its clause; the
            // code then says whether that clause is the group's first or follows another.
            if (!openXpath(code))
                return false;
            COruUString noTag;
            if (ConstructXpath(qinfo, false, word, noTag, nullptr, nullptr, folderMask, xpath, code,
                               0) != 0)
                return false;
            state.hasXpath = true;
        } else if (mdNamed(term, u"TAGTEXT")) {
            COruUString tag = mdAttribute(term, u"tag");
            COruUString word = xpathWord(mdAttribute(term, u"word"));
            const COruUString zcodeText = mdAttribute(term, u"zcode");
            const long zcode = zcodeText.isEmpty() ? 0 : zcodeText.toLong();
            COruUString attr = mdQuoted(mdAttribute(term, u"attribute"));
            const bool expression = !tag.isEmpty() && tag.charAt(0) == u'/';
            tag = safeTag(tag);
            // A complete expression may stand without a word, while any other tag text needs one.
            // In the next test a nonzero zcode can take the place of the tag.
            if (word.isEmpty() && !expression)
                return missed();
            if (zcode == 0 && tag.isEmpty())
                return missed();
            if (zcode != 0)
                attr.remove();
            if (!addTable(T))
                return false;
            long code = -1;
            if (!openXpath(code))
                return false;
            std::string narrowAttr = mdNarrow(attr, cp);
            if (ConstructXpath(qinfo, false, word, tag, nullptr,
                               narrowAttr.empty() ? nullptr : &narrowAttr[0], folderMask, xpath,
                               code, zcode) != 0)
                return false;
            state.hasXpath = true;
        } else if (mdNamed(term, u"TAGVALUE")) {
            const COruUString zcodeText = mdAttribute(term, u"zcode");
            const long zcode = zcodeText.isEmpty() ? 0 : zcodeText.toLong();
            COruUString tag = mdAttribute(term, u"tag");
            // A tag path is needed to compare values; an alias alone names none.
            if (tag.isEmpty())
                return missed();
            (void)zcode;
            const bool expression = tag.charAt(0) == u'/';
            tag = safeTag(tag);
            const std::string attr = mdNarrow(mdQuoted(mdAttribute(term, u"attribute")), cp);
            CFormatter* plain = nullptr;
            {
                // Values are read with m_formatter but written with an en-US one, so that the
                // constraint has a decimal point: 1,5 read under a decimal comma is written 1.5.
                COruUString language(u"en"), country(u"US"), variant;
                plain = new CFormatter(language, country, variant);
            }
            auto value = [&](const char16_t* name, std::string& out) {
                const COruUString text = mdAttribute(term, name);
                if (text.isEmpty())
                    return false;
                COruUString written;
                plain->double2str(readNumber(text), written);
                out = written.toUTF8();
                return true;
            };
            std::string eq, ne, gt, ge, lt, le;
            const bool hasEq = value(u"equalto", eq), hasNe = value(u"notequalto", ne),
                       hasGt = value(u"greaterthan", gt),
                       hasGe = value(u"greaterthanorequalto", ge), hasLt = value(u"lessthan", lt),
                       hasLe = value(u"lessthanorequalto", le);
            // Released here, after its last use by value() and ahead of the returns below, so that
            // none of them leaks it.
            oruRelease(plain);
            // A path that does not fit is refused, as a tag text's is: cut,
            // it would name another path.
            const std::string narrowTag = mdNarrow(tag, cp);
            // Counts the tag, one more character unless it is a complete expression, the attribute
            // with two more, and the terminator: a tag of 10 with an attribute of 4 needs 10 + 1 +
            // 6 + 1 = 18 of the 256 bytes.
            const size_t needed =
                narrowTag.size() + (expression ? 0 : 1) + (attr.empty() ? 0 : attr.size() + 2) + 1;
            char path[256] = {0};
            if (needed > sizeof path)
                return false;
            std::snprintf(path, sizeof path, "%s", narrowTag.c_str());
            std::string attrCopy(attr);
            // The call has to leave a predicate open at the end of path, since part() closes it
            // with a bracket after the comparison.
            S_make_xmlpath_attribute(path, attrCopy.empty() ? nullptr : &attrCopy[0]);
            std::string clause;
            // Comparisons of one element are linked by the group's operator: greaterthan 5 and
            // lessthan 9 ask for both bounds in an AND group, but for either one in an OR group.
            auto part = [&](const std::string& p) {
                if (!clause.empty())
                    clause += joiner;
                clause += std::string(path) + p + "]";
            };
            if (hasEq)
                part(" = " + eq);
            if (hasNe)
                part(" != " + ne);
            // The strict bound wins when both forms are given: greaterthan 5 with
            // greaterthanorequalto 7 writes only > 5.
            if (hasGt)
                part(" > " + gt);
            else if (hasGe)
                part(" >= " + ge);
            if (hasLt)
                part(" < " + lt);
            else if (hasLe)
                part(" <= " + le);
            // A complete expression may come without a comparison and is then the clause itself; a
            // plain tag may not.
            if (clause.empty()) {
                if (!expression)
                    return missed();
                clause = mdNarrow(tag, cp);
            }
            if (!addTable(T))
                return false;
            long code = -1;
            if (!openXpath(code))
                return false;
            const size_t used = std::strlen(xpath);
            std::string add;
            // This clause does not go through ConstructXpath, so the joiner is put in here; it is
            // left out right after an opening parenthesis.
            if (code != -1 && used > 0 && xpath[used - 1] != '(')
                add = joiner;
            if (!appendXpath(add + clause))
                return false;
            if (!setXpath())
                return false;
            state.hasXpath = true;
        } else if (mdNamed(term, u"AREA")) {
            CFormatter* plain = nullptr;
            {
                COruUString language(u"en"), country(u"US"), variant;
                plain = new CFormatter(language, country, variant);
            }
            // The order fixes the indexes used below: 0 and 2 are upper bounds, 1 and 3 lower
            // bounds, 4 and 5 equality and inequality.
            const char16_t* names[] = {u"lessthan",          u"greaterthan",
                                       u"lessthanorequalto", u"greaterthanorequalto",
                                       u"equalto",           u"notequalto"};
            std::string values[6];
            bool given[6] = {};
            bool ok = true;
            for (int i = 0; i < 6 && ok; ++i) {
                COruUString text = mdAttribute(term, names[i]);
                if (text.isEmpty())
                    continue;
                COruUString out;
                ok = validateDouble(text, plain, out);
                values[i] = out.toUTF8();
                given[i] = true;
            }
            oruRelease(plain);
            if (!ok)
                return false;
            const std::string column = T + ".FootprintArea ";
            std::string fragment;
            // equalto outranks notequalto, and either outranks the bounds. Otherwise greaterthan
            // 10 with lessthan 20 asks for an area >10 AND <20, joined by AND even in an OR group.
            if (given[4]) {
                fragment = "(" + column + "= " + values[4] + ")";
            } else if (given[5]) {
                fragment = "(" + column + "<> " + values[5] + ")";
            } else {
                std::string greater, lesser;
                if (given[1])
                    greater = column + ">" + values[1];
                else if (given[3])
                    greater = column + ">=" + values[3];
                if (given[0])
                    lesser = column + "<" + values[0];
                else if (given[2])
                    lesser = column + "<=" + values[2];
                if (greater.empty() && lesser.empty())
                    return missed();
                fragment = "(" + greater + (greater.empty() || lesser.empty() ? "" : " AND ") +
                           lesser + ")";
            }
            if (!addTable(T) || !addWhere(fragment))
                return false;
        } else if (mdNamed(term, u"UPDATED")) {
            long after = 0, before = 0;
            if (!dateRange(term, after, before)) {
                printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINVDATE");
                return false;
            }
            const std::string fragment = updateDateCondition(after, before);
            // With neither date given both sides are 0 and the condition is empty, which counts as
            // a missing attribute rather than as a match for everything.
            if (fragment.empty())
                return missed();
            if (!addTable(T) || !addWhere(fragment))
                return false;
        }
    }
    // The constraint is set after the closing parenthesis is in, so the engine ends up with the
    // balanced text. A group that opened none skips this.
    if (closeXpath) {
        if (!appendXpath(" ) ") || !setXpath())
            return false;
    }
    if (closeWhere) {
        state.where += ")";
        const int rc = ZE_queryinfo_set_where_clause(*qinfo, state.where.c_str());
        if (rc != 0)
            return false;
    }
    return true;
}
