#include "dbxml_alter_lists.h"

void db_xml_alter_lists(const _ZE_XmlIndexInfo* stored, _ZE_XmlIndexInfo* fresh, int redo,
                        bool (*same)(void* context, const WCHAR* a, const WCHAR* b), void* context,
                        DB_XmlAlterLists* out) {
    const LONG have = stored->num_tags > 0 ? stored->num_tags : 0;
    std::vector<bool> kept(static_cast<size_t>(have), false);
    for (LONG i = 0; i < fresh->num_tags; ++i) {
        XMLTAG_INFO& t = fresh->tags[i];
        LONG found = -1;
        for (LONG k = 0; k < have && found < 0; ++k)
            if (same(context, t.name, stored->tags[k].name))
                found = k;
        if (found >= 0)
            kept[static_cast<size_t>(found)] = true;
        if (found >= 0 && stored->tags[found].data_type == t.data_type && !redo) {
            const XMLTAG_INFO& was = stored->tags[found];
            if (was.alias != t.alias || !same(context, was.description, t.description))
                out->updates.push_back(t);
            // Its rows stay valid: they are not written again.
            t.unused = 0;
            continue;
        }
        if (found >= 0)
            out->deletes.push_back(stored->tags[found]);
        out->inserts.push_back(t);
        out->sources.push_back(&t);
    }
    for (LONG k = 0; k < have; ++k)
        if (!kept[static_cast<size_t>(k)])
            out->deletes.push_back(stored->tags[k]);
}
