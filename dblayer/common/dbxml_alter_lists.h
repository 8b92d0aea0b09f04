#pragma once

// The three lists of an XML index altered tag by tag, as both database
// layers draw them: tags whose alias or description changed (updated in
// place), stored tags whose index rows go (dropped, retyped, or every
// shared tag with redo), and tags that need new ids (with the tag of the
// new definition each came from, to write its new id back). A tag that
// stays as it is gets tag id 0 in the new definition: its rows are kept and
// not written again.

#include <vector>

#include "zelschema.h"

struct DB_XmlAlterLists {
    std::vector<XMLTAG_INFO> updates;
    std::vector<XMLTAG_INFO> deletes;
    std::vector<XMLTAG_INFO> inserts;
    std::vector<XMLTAG_INFO*> sources; // per insert, its tag in the new definition
};

// same(context, a, b): whether two tag names (and two descriptions) are the
// same under the database's rule.
void db_xml_alter_lists(const _ZE_XmlIndexInfo* stored, _ZE_XmlIndexInfo* fresh, int redo,
                        bool (*same)(void* context, const WCHAR* a, const WCHAR* b), void* context,
                        DB_XmlAlterLists* out);
