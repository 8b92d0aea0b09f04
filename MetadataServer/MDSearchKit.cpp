// The small readers the search and retrieval handlers share.

#include "MDSearchKit.h"

#include <cstdio>
#include <cstring>

#include "MDTextHelpers.h"

using namespace XERCES_CPP_NAMESPACE;

namespace mdsearch {

// Gives the handlers their common ways of reading request elements, fetched rows and the
// coordinate system of the footprints. Request attributes come in through mdAttribute, and
// dateRange turns two of them into seconds that updateDateCondition writes as SQL. The column
// readers pass the engine's code back and leave the output text empty unless that code is 0. The
// destructor here frees the construct before the stream, and skips a stream that give() has
// already handed over.
ScopedQuery::~ScopedQuery() {
    if (construct)
        ZE_sql_construct_free(construct);
    if (stream)
        ZE_stream_free(stream);
}

COruUString mdAttribute(const DOMNode* node, const char16_t* name) {
    if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return COruUString();
    const XMLCh* value = static_cast<const DOMElement*>(node)->getAttribute(name);
    return value ? COruUString(reinterpret_cast<const UChar*>(value)) : COruUString();
}

bool mdNamed(const DOMNode* node, const char16_t* name) {
    return node && node->getNodeType() == DOMNode::ELEMENT_NODE &&
           COruUString(reinterpret_cast<const UChar*>(node->getNodeName()))
               .isEqualTo(COruUString(reinterpret_cast<const UChar*>(name)));
}

bool constructTable(ZE_SQL_CONSTRUCT* construct, int index, const std::string& name) {
    // A name of exactly ZE_MAX_TABLE_NAME_LEN characters is refused too, because the terminator
    // needs the last place; without this check snprintf would cut the name and so name another
    // table.
    if (name.empty() || name.size() >= ZE_MAX_TABLE_NAME_LEN)
        return false;
    std::snprintf(construct->tables[index], ZE_MAX_TABLE_NAME_LEN, "%s", name.c_str());
    return true;
}

void trim(COruUString& text) {
    text.trim();
}

int readText(ZE_STREAM stream, short column, const char* codePage, COruUString& out) {
    char value[4096] = {0};
    const int rc = ZE_stream_get_string(stream, column, value);
    out.remove();
    if (rc == 0) {
        out = COruUString(value, codePage);
        trim(out);
    }
    return rc;
}

int readUuid(ZE_STREAM stream, short column, const char* codePage, COruUString& out) {
    char value[128] = {0};
    int rc = ZE_stream_get_uuid(stream, column, value);
    // On -114 the same column is read again as plain text, and the second call's code replaces the
    // first; other codes go back unchanged.
    if (rc == -114)
        rc = ZE_stream_get_string(stream, column, value);
    out.remove();
    if (rc == 0) {
        out = COruUString(value, codePage);
        trim(out);
    }
    return rc;
}

COruUString xpathWord(const COruUString& text) {
    COruUString word(text);
    word.toLower();
    COruUString safe;
    // Given O'Brien "X", the result is o''brien x: double quotes are skipped, and a single quote
    // is appended a second time.
    for (int i = 0; i < word.length(); ++i) {
        const UChar c = word.charAt(i);
        if (c == u'"')
            continue;
        safe.append(c);
        if (c == u'\'')
            safe.append(c);
    }
    return safe;
}

const char* relationshipName(long code) {
    switch (code) {
    case 1:
        return "child";
    case 2:
        return "sibling";
    case 3:
        return "descendant";
    default:
        return "unknown";
    }
}

bool dateRange(const DOMNode* node, long& after, long& before) {
    const COruUString afterText = mdAttribute(node, u"after");
    const COruUString beforeText = mdAttribute(node, u"before");
    // An open side stays 0 and so passes the sign test below, while a negative answer from
    // StrTimeToInt makes the whole range invalid.
    after = afterText.isEmpty() ? 0 : StrTimeToInt(afterText);
    before = beforeText.isEmpty() ? 0 : StrTimeToInt(beforeText);
    return after >= 0 && before >= 0;
}

std::string updateDateCondition(long after, long before) {
    char condition[128] = {0};
    if (after > 0 && before > 0)
        std::snprintf(condition, sizeof condition, "UpdateDate BETWEEN %ld AND %ld", after, before);
    else if (before > 0)
        std::snprintf(condition, sizeof condition, "UpdateDate < %ld", before);
    else if (after > 0)
        std::snprintf(condition, sizeof condition, "UpdateDate > %ld", after);
    return condition;
}

int readFootprintCoordRef(_InstanceData* s, const char** step) {
    ZE_LAYERINFO layer = nullptr;
    *step = "ZE_layerinfo_create";
    int rc = ZE_layerinfo_create(s->coordRef, &layer);
    if (rc != 0)
        return rc;
    *step = "ZE_layer_get_info";
    rc = ZE_layer_get_info(s->connection, s->table(ORU_MD_SLOT_MAIN), "Footprint", layer);
    if (rc == 0) {
        *step = "ZE_layerinfo_get_coordref";
        rc = ZE_layerinfo_get_coordref(layer, s->coordRef);
    }
    // The work shapes take the reference only after it has been read; a failing code ends the
    // loop, so step still names the call that gave it.
    for (int i = 0; rc == 0 && i < 3; ++i) {
        *step = "ZE_shape_set_coordref";
        rc = ZE_shape_set_coordref(s->workShapes[i], s->coordRef);
    }
    ZE_layerinfo_free(layer);
    return rc;
}

} // namespace mdsearch
