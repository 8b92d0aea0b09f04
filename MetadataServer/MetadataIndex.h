#pragma once

// The document indexer of the metadata service: reads a stored document's
// XML, walks its tree, finds the tag of every element path and turns every
// text and attribute value into a value (when it is a number) and words with
// their positions, which it hands to its storage operations. It also looks
// tags up and registers them for the semantic road, writes a document's index
// status and removes a document's index entries.
//
// The catalogue keeps no word, word-position or value tables: the storage
// operations store nothing and answer true (an optional MDIndexStore, which
// only tests set, sees what they are handed). The service refreshes the
// engine's XML text index of a stored document instead.
//
// Thread rule: an indexer belongs to one request on one thread.

#include <memory>

#include <xercesc/util/XercesDefs.hpp>

#include "COruUString.h"
#include "zel.h"

struct _InstanceData;
class MDParseErrorHandler;

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
class SecurityManager;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

// What the storage operations are handed. The service has none.
class MDIndexStore {
  public:
    virtual ~MDIndexStore() = default;
    virtual bool selectWordId(COruUString& word, long* wordId, long* count) = 0;
    virtual bool insertWord(COruUString& word) = 0;
    virtual bool insertWordIndex(long docId, long tagId, long wordId, int position) = 0;
    virtual bool insertValue(long docId, long tagId, double value) = 0;
};

// The longest word the index takes, in UTF-16 code units.
inline constexpr int kMdMaxWordLength = 63;

// Calls `emit(context, position, word)` for each word of the lowered text,
// in order, positions counted from 0: runs of word characters of
// `minWordLength` to 63 units that are no noise words, and every Asian letter
// alone. A run of 64 or more units gives no word. False as soon as `emit`
// answers false.
using MDWordEmit = bool (*)(void* context, int position, const char16_t* word);
bool MDSplitWords(const COruUString& lowered, long minWordLength, MDWordEmit emit, void* context);

class MetadataIndex {
  public:
    explicit MetadataIndex(_InstanceData* service);
    ~MetadataIndex();
    MetadataIndex(const MetadataIndex&) = delete;
    MetadataIndex& operator=(const MetadataIndex&) = delete;

    // Reads, parses and walks one document; true (nothing indexed) when no
    // row has the id.
    bool IndexDocument(long docId);
    // Walks one subtree; `path` is the path of the node's parent (empty for
    // the root element).
    bool IndexNode(long docId, XERCES_CPP_NAMESPACE::DOMNode* node, COruUString& path);
    // The tag, value and words of one text node (empty attribute name) or
    // one attribute value.
    bool IndexText(long docId, COruUString& path, COruUString& elementName,
                   COruUString& attributeName, COruUString& text);
    // The word's id and its word-position row.
    bool OutputWord(long docId, long tagId, int position, char16_t* word);
    // Sets `tagId` to the id of the tag of that path (the last row found)
    // and `count` to the number of rows found.
    bool ZESelectMetadataTagsTagID(COruUString& path, COruUString& attributeName, long* tagId,
                                   long* count);
    // Writes `status` into column IndexStatus of the document's row.
    bool SetStatus(long docId, long status);
    // Removes the document's word-position and value rows.
    bool DeleteIndex(long docId);
    // Reports an engine failure under "msgZELERROR" (and
    // "msgZELEXTENDEDERROR"), freeing a given stream; true for 0 and -4.
    bool printError(long code, const char* step, ZE_STREAM stream);

    // Storage operations: true, and nothing stored.
    bool ZESelectMetadataWordsWordID(COruUString& word, long* wordId, long* count);
    bool ZEInsertMetadataWords(COruUString& word);
    bool ZEUpdateMetadataWordsFrequency(long wordId);
    bool ZEInsertMetadataWordIndex(long docId, long tagId, long wordId, int position);
    bool ZEInsertMetadataValues(long docId, long tagId, double value);
    bool ZEInsertMetadataTags(COruUString& path, COruUString& elementName,
                              COruUString& attributeName);
    bool ZEUpdateMetadataTagsSemantic(COruUString& path, COruUString& attributeName, long semantic);
    bool ZEDeleteMetadataWordIndexDocUUID(long docId);
    bool ZEDeleteMetadataValuesDocUUID(long docId);

    // For tests: the store that sees what the storage operations are handed
    // (not owned; null for none).
    void setStore(MDIndexStore* store) { m_store = store; }

  private:
    bool openLookup();
    // Makes the service's tag table when the schema has none yet.
    bool makeTagTable();
    void newParser();

    _InstanceData* m_service; // not owned
    XERCES_CPP_NAMESPACE::XercesDOMParser* m_parser = nullptr;
    std::unique_ptr<XERCES_CPP_NAMESPACE::SecurityManager> m_security;
    std::unique_ptr<MDParseErrorHandler> m_errorHandler;
    ZE_STREAM m_wordStream = nullptr;  // buffered word-position rows
    ZE_STREAM m_valueStream = nullptr; // buffered value rows
    ZE_STREAM m_lookup = nullptr;      // the tag lookup
    ZE_SQL_CONSTRUCT* m_construct = nullptr;
    MDIndexStore* m_store = nullptr;
    bool m_tagTableChecked = false;
};
