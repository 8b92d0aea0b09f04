// A document over the layer's DOM (read and edited: the metadata of the
// DBMS's raster objects): loaded from memory or wrapping a document that
// belongs to someone else; elements found by name (and namespace), their
// texts and attributes read as numbers, nodes detached, replaced, appended
// and copied in from another document. A DOM edit that yields no node and
// the value read of a missing element throw the method's name (a constant
// narrow string); the node lists handed out are freed with the object.
#pragma once

struct ZE_ERRLOG;

// The DOM's handles as the class hands them out.
struct xmlctx;      // the connection's XML context (db_oci_xml_init)
struct xmlnode;     // a node of a document
struct xmlnodelist; // a list of elements
typedef int xmlerr; // 0, or the failure of a load

class OracleXMLDoc {
  public:
    // Wraps an existing document: it is not freed here.
    OracleXMLDoc(xmlctx* context, xmlnode* document);
    // Loads the document from memory (create); freed by the destructor.
    OracleXMLDoc(xmlctx* context, void* buffer, long length, xmlerr* error);
    ~OracleXMLDoc();
    OracleXMLDoc(const OracleXMLDoc&) = delete;
    OracleXMLDoc& operator=(const OracleXMLDoc&) = delete;

    // The document node of the text in buffer, or null (*error set) when it
    // does not parse.
    static xmlnode* create(xmlctx* context, xmlerr* error, void* buffer, long length);

    xmlnode* document() const { return document_; }
    // Frees a document made by create that no object owns.
    static void release(xmlnode* document);

    // The elements named so (by namespace URI and local name when
    // namespace_uri is given) in the whole document, or below parent; null
    // when the list cannot be remembered for freeing.
    xmlnodelist* getNodeList(const char* name, const char* namespace_uri = nullptr,
                             xmlnode* parent = nullptr);
    // Item index of such a list, or null.
    xmlnode* getNode(const char* name, const char* namespace_uri = nullptr,
                     xmlnode* parent = nullptr, long index = 0);
    static xmlnode* getNode(xmlnodelist* list, long index);
    static long getNodeListSize(xmlnodelist* list);

    // The element's text as a base-10 integer or a double; a missing
    // element throws the method's name.
    long getNodeValueInteger(const char* name, const char* namespace_uri = nullptr,
                             xmlnode* parent = nullptr, long index = 0);
    double getNodeValueDouble(const char* name, const char* namespace_uri = nullptr,
                              xmlnode* parent = nullptr, long index = 0);
    // The attribute's value as a base-10 integer or a double (0 when the
    // element lacks it).
    static long getAttrValueInteger(xmlnode* element, const char* attribute);
    static double getAttrValueDouble(xmlnode* element, const char* attribute);

    // Detaches node from its parent.
    xmlnode* removeChild(xmlnode* node);
    // Puts new_node in the place of old_node; returns old_node.
    xmlnode* replaceChild(xmlnode* old_node, xmlnode* new_node);
    // Appends child as the last child of parent.
    xmlnode* appendChild(xmlnode* parent, xmlnode* child);
    // A deep copy in this document of the first element named so in
    // source, not yet inserted (null when source has none).
    xmlnode* importNode(OracleXMLDoc& source, const char* name,
                        const char* namespace_uri = nullptr);

    // "\nError: where\n       what failed\n" at level 0.
    static void printError(const char* where, const char* what, ZE_ERRLOG* log);

  private:
    struct ListEntry {
        xmlnodelist* list;
        ListEntry* next;
    };
    xmlctx* context_;
    xmlnode* document_;
    bool borrowed_;
    ListEntry* lists_ = nullptr;
};
