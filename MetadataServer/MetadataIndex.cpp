// The document indexer: a stored document's XML walked into tags, values and
// words.

#include "MetadataIndex.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <unicode/fmtable.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "CVxlParser.h"
#include "MDParseErrorHandler.h"
#include "MDTextHelpers.h"
#include "MetadataServer.h"
#include "kellutil.h"
#include "zelschema.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

// A NULL column value.
const int kIndexNull = -1004;

void logError(const char* key) {
    printMsg(ORU_LEVEL_ERROR, "kellmeta", key);
}

bool isBinaryKind(const COruUString& value) {
    return value.isEqualTo(COruUString(u"Base64")) || value.isEqualTo(COruUString(u"Image")) ||
           value.isEqualTo(COruUString(u"Picture"));
}

// What a word needs besides its text and position. It travels through MDSplitWords as the untyped
// context, so the splitter knows nothing of the index.
struct WordTarget {
    MetadataIndex* index;
    long docId;
    long tagId;
};

bool emitWord(void* context, int position, const char16_t* word) {
    auto* target = static_cast<WordTarget*>(context);
    return target->index->OutputWord(target->docId, target->tagId, position,
                                     const_cast<char16_t*>(word));
}

} // namespace

// Walks the text once, gathering characters until one does not belong to the word, and stops with
// false as soon as `emit` returns false. Positions count the words given out, not those dropped:
// with a minimum of 3, "the red-brown fox" gives "red-brown" at 0 and "fox" at 1, as "the" is
// noise.
bool MDSplitWords(const COruUString& lowered, long minWordLength, MDWordEmit emit, void* context) {
    const int n = lowered.length();
    // Room for one character more than the longest word, and the zero. `len` stops at that extra
    // character, so a longer word fails the length test in `takeable` and is dropped whole, not
    // cut to its beginning.
    char16_t word[kMdMaxWordLength + 2];
    int len = 0;
    char16_t prev = 0;
    int position = 0;
    auto takeable = [&]() {
        word[len] = 0;
        return len > 0 && minWordLength <= len && len <= kMdMaxWordLength && !IsNoise(word);
    };
    for (int i = 0; i < n; ++i) {
        const char16_t c = lowered.charAt(i);
        const char16_t next = i + 1 < n ? lowered.charAt(i + 1) : 0;
        if (IsPartOfWord(prev, c, next)) {
            if (len < kMdMaxWordLength + 1)
                word[len++] = c;
        } else {
            // The gathered word goes out before the character that ended it, so an Asian letter
            // right behind a word gets the later position.
            if (takeable() && !emit(context, position++, word))
                return false;
            len = 0;
            // Such a letter is a word of its own, given out without regard to the minimum length
            // or the noise words.
            if (IsAsianLetter(c)) {
                const char16_t single[2] = {c, 0};
                if (!emit(context, position++, single))
                    return false;
            }
        }
        prev = c;
    }
    if (takeable() && !emit(context, position, word))
        return false;
    return true;
}

// The parser is made in the body, when the security manager and error handler that newParser needs
// already exist.
MetadataIndex::MetadataIndex(_InstanceData* service)
    : m_service(service), m_security(new SecurityManager()),
      m_errorHandler(new MDParseErrorHandler()) {
    newParser();
}

// The parser goes first: it holds a pointer to the error handler, which is destroyed only after
// this body. Streams given to printError were set to null by then, so the loop does not free them
// again.
MetadataIndex::~MetadataIndex() {
    delete m_parser;
    if (m_construct)
        ZE_sql_construct_free(m_construct);
    for (ZE_STREAM stream : {m_lookup, m_wordStream, m_valueStream})
        if (stream)
            ZE_stream_free(stream);
}

// Deleting the old parser also frees the DOM document it owns, so nodes from an earlier document
// must not be used after this.
void MetadataIndex::newParser() {
    delete m_parser;
    m_parser = new XercesDOMParser();
    // Stored documents are read from their own text alone: no outside DTD
    // or entity is fetched, and entity expansions are bounded.
    CVxlParser::setUpDomParser(*m_parser, *m_security);
    m_parser->setValidationScheme(XercesDOMParser::Val_Never);
    m_parser->setErrorHandler(m_errorHandler.get());
}

bool MetadataIndex::printError(long code, const char* step, ZE_STREAM stream) {
    return MDPrintEngineError(code, step, stream, m_service ? m_service->connection : nullptr);
}

// Reads the document's XML, parses it and hands the root to IndexNode. The status column is not
// touched here; that is a separate call to SetStatus. False means that a step failed, and rows
// written before it are not rolled back here.
bool MetadataIndex::IndexDocument(long docId) {
    ZE_STREAM stream = nullptr;
    ZE_SQL_CONSTRUCT* construct = nullptr;
    ZE_XMLDOCHANDLE doc = nullptr;
    char where[256] = {0};
    // Frees what the read made; the stream goes to printError on a failure.
    auto fail = [&](int rc, const char* step) {
        if (construct)
            ZE_sql_construct_free(construct);
        if (doc)
            ZE_xmldoc_free(doc);
        return printError(rc, step, stream);
    };
    int rc = ZE_stream_create(m_service->connection, &stream);
    if (rc != 0) {
        // `fail` frees or passes on whatever is not null, so a handle whose creation failed is put
        // back to null first. The same holds for the construct and the document below.
        stream = nullptr;
        return fail(rc, "ZE_stream_create");
    }
    if ((rc = ZE_sql_construct_alloc(1, &construct)) != 0) {
        construct = nullptr;
        return fail(rc, "ZE_sql_construct_alloc");
    }
    const char* table = m_service->table(ORU_MD_SLOT_MAIN);
    construct->num_tables = 1;
    std::snprintf(construct->tables[0], ZE_MAX_TABLE_NAME_LEN, "%s", table);
    std::snprintf(where, sizeof where, "%s.DocID = %ld", table, docId);
    construct->where = where;
    const char* columns[] = {"Xml"};
    if ((rc = ZE_stream_query(stream, 1, columns, construct)) != 0)
        return fail(rc, "ZE_stream_query (IndexDocument)");
    if ((rc = ZE_stream_execute(stream)) != 0)
        return fail(rc, "ZE_stream_execute (IndexDocument)");
    // A document id without a row ends here as well, since a fetch that finds nothing does not
    // return 0.
    if ((rc = ZE_stream_fetch(stream)) != 0)
        return fail(rc, "ZE_stream_fetch (IndexDocument)");
    if ((rc = ZE_xmldoc_create(&doc)) != 0) {
        doc = nullptr;
        return fail(rc, "ZE_xmldoc_create");
    }
    std::string text;
    rc = ZE_stream_get_xml(stream, 1, &doc->stored);
    // A NULL column is no read error: the text stays empty. With nothing to parse there is no root
    // element, so the call still ends in false further down.
    if (rc == kIndexNull) {
        rc = 0;
    } else if (rc != 0) {
        return fail(rc, "ZE_stream_get_xml");
    } else {
        LONG length = 0;
        if ((rc = ZE_xmldoc_get_length(doc, &length)) != 0)
            return fail(rc, "ZE_xmldoc_get_length");
        if (length > 0) {
            // One byte more than the length, for the terminating zero; strlen then cuts the string
            // to the text proper, so the parser gets no zero bytes at its end.
            text.assign(static_cast<size_t>(length) + 1, '\0');
            if ((rc = ZE_xmldoc_get_text(doc, &text[0])) != 0)
                return fail(rc, "ZE_xmldoc_get_text");
            text.resize(std::strlen(text.c_str()));
        }
    }
    // `text` holds its own copy by now, so the read's handles go before the long walk, which uses
    // streams of its own.
    ZE_xmldoc_free(doc);
    ZE_sql_construct_free(construct);
    ZE_stream_free(stream);

    newParser();
    // The handler outlives each parser, so errors of the previous document would otherwise fail
    // this one.
    m_errorHandler->resetErrors();
    bool parsed = true;
    try {
        // The source does not copy the bytes, so `text` has to live until parse returns.
        MemBufInputSource input(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                                "DocumentData");
        m_parser->parse(input);
    } catch (...) {
        parsed = false;
    }
    if (!parsed || m_errorHandler->isError() || m_errorHandler->isFatalError()) {
        logError("msgINCORRECTDOC");
        return false;
    }
    DOMDocument* document = m_parser->getDocument();
    if (!document) {
        logError("msgGETDOCFAILED");
        return false;
    }
    DOMElement* root = document->getDocumentElement();
    if (!root) {
        logError("msgGETDOCELEMFAILED");
        return false;
    }
    COruUString path;
    return IndexNode(docId, root, path);
}

bool MetadataIndex::IndexNode(long docId, DOMNode* node, COruUString& path) {
    // For a text node `path` is that of the element around it, and the element's name is its last
    // part: in "a/b/title" the slash is at 3, four characters go and "title" remains.
    if (node->getNodeType() == DOMNode::TEXT_NODE) {
        const int slash = path.lastIndexOf(u'/');
        COruUString elementName(path);
        if (slash >= 0)
            elementName.remove(0, slash + 1);
        COruUString text(reinterpret_cast<const UChar*>(node->getNodeValue()));
        COruUString noAttribute;
        // Only an empty text is passed over. White space between elements goes on to IndexText,
        // where it yields a tag but no words.
        return text.isEmpty() || IndexText(docId, path, elementName, noAttribute, text);
    }
    // Comments, processing instructions and the like carry nothing to index.
    if (node->getNodeType() != DOMNode::ELEMENT_NODE)
        return true;
    COruUString elementName(reinterpret_cast<const UChar*>(node->getNodeName()));
    COruUString elementPath(path);
    if (!elementPath.isEmpty())
        elementPath.append(u'/');
    elementPath.append(elementName);
    bool binary = false;
    if (DOMNamedNodeMap* attributes = node->getAttributes()) {
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            DOMNode* attribute = attributes->item(i);
            COruUString name(reinterpret_cast<const UChar*>(attribute->getNodeName()));
            COruUString value(reinterpret_cast<const UChar*>(attribute->getNodeValue()));
            if (!IndexText(docId, elementPath, elementName, name, value))
                return false;
            // The attribute itself is indexed like the others; the mark only keeps the walk out of
            // the element's children.
            if (name.isEqualTo(COruUString(u"OvinPropertyType")) && isBinaryKind(value))
                binary = true;
        }
    }
    if (!binary) {
        for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
            if (!IndexNode(docId, child, elementPath))
                return false;
    }
    // Only the outermost call has an empty path, so buffered rows are written out once, after the
    // whole tree.
    if (path.isEmpty()) {
        for (ZE_STREAM stream : {m_wordStream, m_valueStream}) {
            if (!stream)
                continue;
            const int rc = ZE_stream_flush_buffered_writes(stream);
            if (rc != 0) {
                // printError frees the stream it is given, so the member is forgotten first; the
                // destructor would otherwise free it again.
                if (stream == m_wordStream)
                    m_wordStream = nullptr;
                else
                    m_valueStream = nullptr;
                return printError(rc, "ZE_stream_flush_buffered_writes", stream);
            }
        }
    }
    return true;
}

bool MetadataIndex::IndexText(long docId, COruUString& path, COruUString& elementName,
                              COruUString& attributeName, COruUString& text) {
    long tagId = 0, count = 0;
    if (!ZESelectMetadataTagsTagID(path, attributeName, &tagId, &count))
        return false;
    // The tag is added on first use. The engine chooses its id, so after the insertion the tag is
    // looked up again, and now exactly one row must be there.
    if (count == 0) {
        if (!ZEInsertMetadataTags(path, elementName, attributeName))
            return false;
        if (!ZESelectMetadataTagsTagID(path, attributeName, &tagId, &count))
            return false;
        if (count != 1)
            return false;
    }
    COruUString lowered(text);
    lowered.toLower();
    // A number is stored as a value and goes on to the word splitter only if indexNumbers is set:
    // "3.50" gives the value 3.5 either way, but can become the word "3.50" just in that case.
    if (IsNumber(lowered)) {
        if (!ZEInsertMetadataValues(docId, tagId, lowered.toDouble()))
            return false;
        if (!m_service->indexNumbers)
            return true;
    }
    WordTarget target{this, docId, tagId};
    return MDSplitWords(lowered, m_service->minWordLength, emitWord, &target);
}

bool MetadataIndex::OutputWord(long docId, long tagId, int position, char16_t* word) {
    long wordId = 0, count = 0;
    COruUString text(word);
    if (!ZESelectMetadataWordsWordID(text, &wordId, &count))
        return false;
    // The same find, insert and find again as for tags, because ZEInsertMetadataWords gives back
    // no id.
    if (count == 0) {
        if (!ZEInsertMetadataWords(text) || !ZESelectMetadataWordsWordID(text, &wordId, &count))
            return false;
        if (count != 1)
            return false;
    }
    return ZEInsertMetadataWordIndex(docId, tagId, wordId, position);
}

// The tag table of the catalogue's word index, one per schema under the
// name that the settings' tag slot holds: each tag path with its element,
// its attribute and its semantic code, its id kept by the engine.
bool MetadataIndex::makeTagTable() {
    // The flag is set only on success, so the check is made once for each object and tried again
    // after a failure.
    if (m_tagTableChecked)
        return true;
    ZE_CONNECTION c = m_service->connection;
    const char* table = m_service->table(ORU_MD_SLOT_TAGS);
    ZE_REGINFO* reg = nullptr;
    int rc = ZE_reginfo_create(&reg);
    if (rc != 0)
        return printError(rc, "ZE_reginfo_create", nullptr);
    rc = ZE_registration_get_info(c, table, reg);
    if (rc == 0) {
        ZE_reginfo_free(reg);
        m_tagTableChecked = true;
        return true;
    }
    auto column = [](const char* name, LONG type, LONG size, BOOL nulls) {
        ZE_COLUMN_DEF def;
        std::memset(&def, 0, sizeof def);
        std::snprintf(def.column_name, sizeof def.column_name, "%s", name);
        def.zel_type = type;
        def.size = size;
        def.nulls_allowed = nulls;
        def.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        return def;
    };
    const ZE_COLUMN_DEF defs[] = {
        column("Tag_ID", ZE_INT32_TYPE, 10, 0),
        column("Tag_Name", ZE_STRING_TYPE, 1024, 0),
        column("Element_Name", ZE_STRING_TYPE, 256, 1),
        column("Attribute_Name", ZE_STRING_TYPE, 256, 1),
        column("ZCode", ZE_INT32_TYPE, 10, 1),
    };
    // The order matters: the table must exist before its registration can be read, and the row id
    // column is set in that registration before it is altered. A failure skips the later steps
    // through `rc`, and `reg` is still freed once.
    rc = ZE_table_create(c, table, 5, defs, m_service->keyword);
    if (rc == ZE_TABLE_EXISTS) {
        // A tag table the instance's administrator made without registering
        // it: its rows are read as they are, its ids are the table's own.
        ZE_reginfo_free(reg);
        m_tagTableChecked = true;
        return true;
    }
    if (rc == 0)
        rc = ZE_registration_get_info(c, table, reg);
    // Once this is stored, the engine fills Tag_ID; ZEInsertMetadataTags relies on it when it
    // leaves that column unset.
    if (rc == 0)
        rc = ZE_reginfo_set_rowid_column(reg, "Tag_ID", ZE_REGINFO_ROWID_BY_ENGINE);
    if (rc == 0)
        rc = ZE_registration_alter(c, reg);
    ZE_reginfo_free(reg);
    if (rc != 0)
        return printError(rc, "ZE_table_create", nullptr);
    m_tagTableChecked = true;
    return true;
}

bool MetadataIndex::openLookup() {
    // Stream and construct are kept between look-ups, as each indexed text and attribute needs at
    // least one. They are tested apart, because after a failed query only the stream is gone.
    if (m_lookup && m_construct)
        return true;
    if (!makeTagTable())
        return false;
    int rc = 0;
    if (!m_lookup && (rc = ZE_stream_create(m_service->connection, &m_lookup)) != 0) {
        m_lookup = nullptr;
        return printError(rc, "ZE_stream_create", nullptr);
    }
    if (!m_construct) {
        if ((rc = ZE_sql_construct_alloc(1, &m_construct)) != 0) {
            m_construct = nullptr;
            return printError(rc, "ZE_sql_construct_alloc", nullptr);
        }
        m_construct->num_tables = 1;
        std::snprintf(m_construct->tables[0], ZE_MAX_TABLE_NAME_LEN, "%s",
                      m_service->table(ORU_MD_SLOT_TAGS));
    }
    return true;
}

bool MetadataIndex::ZESelectMetadataTagsTagID(COruUString& path, COruUString&, long* tagId,
                                              long* count) {
    *tagId = 0;
    *count = 0;
    if (!openLookup())
        return false;
    COruUString clause(u"Tag_Name = '");
    clause.append(mdQuoted(path));
    clause.append(u'\'');
    const std::string where = mdNarrow(clause, m_service->codePage);
    // The construct borrows the characters of `where`; the pointer is cleared before any return
    // below, as the string dies with this call.
    m_construct->where = const_cast<char*>(where.c_str());
    const char* columns[] = {"Tag_ID"};
    int rc = ZE_stream_query(m_lookup, 1, columns, m_construct);
    const char* step = "ZE_stream_query";
    // The fetch writes a bound column at its described width: the id is
    // bound when the column is a 32-bit integer (as the engine makes its
    // tag table) and read from each row otherwise.
    LONG bound = 0;
    SHORT boundNull = 0;
    bool bind = false;
    if (rc == 0) {
        ZE_COLUMN_DEF def;
        std::memset(&def, 0, sizeof def);
        rc = ZE_stream_describe_column(m_lookup, 1, &def);
        bind = rc == 0 && def.zel_type == ZE_INT32_TYPE;
        if (bind)
            rc = ZE_stream_bind_output_column(m_lookup, 1, &bound, &boundNull);
    }
    if (rc == 0) {
        step = "ZE_stream_execute";
        rc = ZE_stream_execute(m_lookup);
    }
    m_construct->where = nullptr;
    if (rc != 0) {
        ZE_STREAM stream = m_lookup;
        m_lookup = nullptr;
        return printError(rc, step, stream);
    }
    while ((rc = ZE_stream_fetch(m_lookup)) == 0) {
        LONG id = bound;
        if (!bind) {
            // The database may keep the id as a 64-bit integer or as a
            // number.
            rc = ZE_stream_get_integer(m_lookup, 1, &id);
            if (rc != 0) {
                // The id is tried in turn as 32-bit, 64-bit and floating number; only when all
                // three fail is the row given up. The wider values are cast to LONG, so ids must
                // fit it.
                ZE_INT64 wide = 0;
                rc = ZE_stream_get_int64(m_lookup, 1, &wide);
                id = static_cast<LONG>(wide);
            }
            if (rc != 0) {
                double number = 0;
                rc = ZE_stream_get_double(m_lookup, 1, &number);
                id = static_cast<LONG>(number);
            }
            if (rc != 0)
                break;
        }
        // Each row overwrites the id, so with several rows the last one stays; the count tells the
        // caller how many there were.
        ++*count;
        *tagId = id;
    }
    // A failed fetch is no end of the rows: the count would be short.
    if (rc != ZE_FINISHED) {
        ZE_STREAM stream = m_lookup;
        m_lookup = nullptr;
        return printError(rc, "ZE_stream_fetch", stream);
    }
    // Closed, not freed, so that the next look-up can query on the same stream.
    ZE_stream_close(m_lookup, true);
    return true;
}

// Writes the status into the document's row of the main table. Nothing here commits; with
// autocommit off, as ResetConnection sets it, that is left to the caller.
bool MetadataIndex::SetStatus(long docId, long status) {
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(m_service->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    char where[64];
    std::snprintf(where, sizeof where, "DocID = %ld", docId);
    const char* columns[] = {"IndexStatus"};
    if ((rc = ZE_stream_update_table(stream, m_service->table(ORU_MD_SLOT_MAIN), 1, columns,
                                     where)) != 0)
        return printError(rc, "ZE_stream_update_table", stream);
    const LONG value = static_cast<LONG>(status);
    if ((rc = ZE_stream_set_integer(stream, 1, &value)) != 0)
        return printError(rc, "ZE_stream_set_integer (SetStatus)", stream);
    meta_Mutex.lock();
    // An exception is turned into -1 so that the mutex is unlocked and the stream freed on that
    // way too.
    try {
        rc = ZE_stream_execute(stream);
    } catch (...) {
        rc = -1;
    }
    meta_Mutex.unlock();
    if (rc != 0)
        return printError(rc, "ZE_stream_execute", stream);
    // The stream is already handed back, so null goes to printError instead of a handle it would
    // free a second time.
    if ((rc = ZE_stream_free(stream)) != 0)
        return printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataIndex::DeleteIndex(long docId) {
    if (!ZEDeleteMetadataWordIndexDocUUID(docId)) {
        logError("msgDELETEWORDIDXFAILED");
        return false;
    }
    if (!ZEDeleteMetadataValuesDocUUID(docId)) {
        logError("msgDELETEVALUESFAILED");
        return false;
    }
    return true;
}

bool MetadataIndex::ZESelectMetadataWordsWordID(COruUString& word, long* wordId, long* count) {
    return !m_store || m_store->selectWordId(word, wordId, count);
}

bool MetadataIndex::ZEInsertMetadataWords(COruUString& word) {
    return !m_store || m_store->insertWord(word);
}

bool MetadataIndex::ZEUpdateMetadataWordsFrequency(long) {
    return true;
}

bool MetadataIndex::ZEInsertMetadataWordIndex(long docId, long tagId, long wordId, int position) {
    return !m_store || m_store->insertWordIndex(docId, tagId, wordId, position);
}

// Without a store nothing is written and the call counts as a success.
bool MetadataIndex::ZEInsertMetadataValues(long docId, long tagId, double value) {
    return !m_store || m_store->insertValue(docId, tagId, value);
}

bool MetadataIndex::ZEInsertMetadataTags(COruUString& path, COruUString& elementName,
                                         COruUString& attributeName) {
    // Adds a row without looking for an equal one; IndexText calls this only after a look-up that
    // counted 0.
    if (!makeTagTable())
        return false;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(m_service->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    // The id column is named and left unset: the engine gives the row its id.
    const char* columns[] = {"Tag_Name", "Element_Name", "Attribute_Name", "Tag_ID"};
    if ((rc = ZE_stream_insert_table(stream, m_service->table(ORU_MD_SLOT_TAGS), 4, columns)) != 0)
        return printError(rc, "ZE_stream_insert_table", stream);
    // Kept in an array up to the end of the call, so the pointers given to ZE_stream_set_string
    // stay valid through the execute. Stream columns count from 1, hence i + 1.
    const std::string texts[] = {mdNarrow(path, m_service->codePage),
                                 mdNarrow(elementName, m_service->codePage),
                                 mdNarrow(attributeName, m_service->codePage)};
    for (SHORT i = 0; i < 3; ++i)
        if ((rc = ZE_stream_set_string(stream, static_cast<SHORT>(i + 1), texts[i].c_str())) != 0)
            return printError(rc, "ZE_stream_set_string (ZEInsertMetadataTags)", stream);
    // The same mutex as in SetStatus and ZEUpdateMetadataTagsSemantic, so these writes run one at
    // a time; the stream is prepared outside it.
    meta_Mutex.lock();
    rc = ZE_stream_execute(stream);
    meta_Mutex.unlock();
    if (rc != 0)
        return printError(rc, "ZE_stream_execute", stream);
    if ((rc = ZE_stream_free(stream)) != 0)
        return printError(rc, "ZE_stream_free", nullptr);
    return true;
}

// Puts a code on a tag that is already there; a path without a row gets none here.
bool MetadataIndex::ZEUpdateMetadataTagsSemantic(COruUString& path, COruUString&, long code) {
    if (!makeTagTable())
        return false;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(m_service->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    COruUString clause(u"Tag_Name = '");
    clause.append(mdQuoted(path));
    clause.append(u'\'');
    const std::string where = mdNarrow(clause, m_service->codePage);
    const char* columns[] = {"ZCode"};
    if ((rc = ZE_stream_update_table(stream, m_service->table(ORU_MD_SLOT_TAGS), 1, columns,
                                     where.c_str())) != 0)
        return printError(rc, "ZE_stream_update_table", stream);
    const LONG value = static_cast<LONG>(code);
    if ((rc = ZE_stream_set_integer(stream, 1, &value)) != 0)
        return printError(rc, "ZE_stream_set_integer (ZEUpdateMetadataTagsSemantic)", stream);
    meta_Mutex.lock();
    rc = ZE_stream_execute(stream);
    meta_Mutex.unlock();
    if (rc != 0)
        return printError(rc, "ZE_stream_execute", stream);
    if ((rc = ZE_stream_free(stream)) != 0)
        return printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataIndex::ZEDeleteMetadataWordIndexDocUUID(long) {
    return true;
}

bool MetadataIndex::ZEDeleteMetadataValuesDocUUID(long) {
    return true;
}
