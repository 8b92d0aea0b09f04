// PUT_METADATA: one metadata document stored in the catalogue, or put in
// place of the document of the same identifier; its row, folder link,
// counters, extent and thumbnail, and the text index brought up to date.

#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include <unicode/fmtable.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "MDParseErrorHandler.h"
#include "MDPublishKit.h"
#include "MDTextHelpers.h"
#include "MetadataIndex.h"
#include "MetadataServer.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;
using namespace mdpublish;

namespace {

enum { kPutUuidLength = 38, kPutTextLength = 255 };

COruUString unescapedAttribute(DOMNode* node, const char16_t* name) {
    COruUString value = mdsearch::mdAttribute(node, name);
    value.unEscape();
    return value;
}

bool equalsIgnoringCase(const COruUString& text, const char16_t* word) {
    return text.isEqualTo(COruUString(reinterpret_cast<const UChar*>(word)));
}

// The one letter stored for the request's service type and content.
COruUString serviceTypeOf(const COruUString& type, const COruUString& content) {
    COruUString stored;
    if (type.isEmpty())
        stored = COruUString(u"U");
    else if (equalsIgnoringCase(type, u"wms"))
        stored = COruUString(u"C");
    else if (equalsIgnoringCase(type, u"feature"))
        stored = COruUString(u"B");
    else if (equalsIgnoringCase(type, u"image"))
        stored = COruUString(u"A");
    else
        stored = type;
    if (stored != COruUString(u"U"))
        return stored;
    static const struct {
        const char16_t* content;
        const char16_t* letter;
    } kinds[] = {{u"liveData", u"D"},
                 {u"downloadableData", u"E"},
                 {u"offlineData", u"F"},
                 {u"staticMapImage", u"G"},
                 {u"document", u"H"},
                 {u"application", u"I"},
                 {u"geographicService", u"J"},
                 {u"clearinghouse", u"K"},
                 {u"mapFiles", u"L"},
                 {u"geographicActivities", u"M"},
                 {u"unknown", u"U"}};
    for (const auto& k : kinds)
        if (equalsIgnoringCase(content, k.content))
            return COruUString(reinterpret_cast<const UChar*>(k.letter));
    return content.length() == 1 ? content : stored;
}

// The text of a THUMBNAIL element: that of its first child element, or
// the first child's own value.
COruUString thumbnailText(DOMNode* thumbnail) {
    DOMNode* first = thumbnail->getFirstChild();
    if (!first)
        return COruUString();
    const XMLCh* text = first->getNodeType() == DOMNode::ELEMENT_NODE ? first->getTextContent()
                                                                      : first->getNodeValue();
    return DOM2ORUString(text);
}

// Whether a Base64 text holds only the alphabet, padding and white space.
bool isBase64Text(const COruUString& text) {
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (DecodeBase64Char(c) == 128 && c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

void cutTo(COruUString& text, int length) {
    if (text.length() > length)
        text.truncate(length);
}

} // namespace

int MetadataServer::DoPut(DOMNode* command, IOruServerOutputStream* output) {
    COruUString name = mdsearch::mdAttribute(command, u"name");
    if (name.isEmpty())
        return sendAction(output, "msgNONAME");
    name.unEscape();
    COruUString uuid = mdsearch::mdAttribute(command, u"docid");
    if (uuid.isEmpty())
        return sendAction(output, "msgNOUSERID");
    uuid.unEscape();
    if (!isValidUUID(uuid))
        return sendAction(output, "msgINVUUID");

    SgShapeEnvelope extent = {-180.0, -90.0, 180.0, 90.0};
    if (DOMNode* envelope = GetChildByName(command, u"ENVELOPE")) {
        double* values[] = {&extent.minx, &extent.miny, &extent.maxx, &extent.maxy};
        const char16_t* names[] = {u"minx", u"miny", u"maxx", u"maxy"};
        for (int i = 0; i < 4; ++i) {
            COruUString value = mdsearch::mdAttribute(envelope, names[i]);
            if (value.isEmpty())
                continue;
            value.setFormatter(m_formatter);
            *values[i] = value.toDouble();
        }
    }
    if (!(extent.minx < extent.maxx))
        extent.maxx = extent.minx + 0.000001;
    if (!(extent.miny < extent.maxy))
        extent.maxy = extent.miny + 0.000001;

    COruUString onlink = unescapedAttribute(command, u"onlink");
    COruUString server = unescapedAttribute(command, u"server");
    COruUString service = unescapedAttribute(command, u"service");
    COruUString serviceType = serviceTypeOf(mdsearch::mdAttribute(command, u"servicetype"),
                                            mdsearch::mdAttribute(command, u"content"));
    _InstanceData* s = m_current;
    long isPrivate = 0;
    if (s->privateDefault >= 0)
        isPrivate = s->privateDefault;
    else
        isPrivate = equalsIgnoringCase(mdsearch::mdAttribute(command, u"private"), u"true") ? 1 : 0;
    const long folder =
        equalsIgnoringCase(mdsearch::mdAttribute(command, u"folder"), u"true") ? 1 : 0;
    COruUString parent = unescapedAttribute(command, u"parentdocid");

    COruUString rootDoc, rootCollection;
    long rootId = 0, roots = 0;
    if (!ZESelectRoot(rootDoc, rootCollection, &rootId, &roots) || roots != 1)
        return sendAction(output, "msgNOROOT");
    if (parent.isEmpty())
        parent = rootDoc;

    std::unique_ptr<unsigned char[]> thumbnail;
    int thumbnailLength = 0;
    bool hasThumbnail = false;
    if (DOMNode* element = GetChildByName(command, u"THUMBNAIL")) {
        const COruUString text = thumbnailText(element);
        unsigned char* bytes = nullptr;
        // A thumbnail text with characters no Base64 text holds is refused
        // rather than stored as whatever part of it decodes.
        if (!isBase64Text(text) ||
            !DecodeBinaryFromBase64(reinterpret_cast<const char16_t*>(text.getBuffer()), &bytes,
                                    &thumbnailLength))
            return sendAction(output, "msgDECODEERR");
        // An empty text still gives an array: the request carries a thumbnail.
        if (!bytes)
            bytes = new (std::nothrow) unsigned char[1];
        if (!bytes)
            return sendAction(output, "msgDECODEERR");
        thumbnail.reset(bytes);
        hasThumbnail = true;
    }

    DOMNode* comment = command->getFirstChild();
    while (comment && comment->getNodeType() != DOMNode::COMMENT_NODE)
        comment = comment->getNextSibling();
    if (!comment)
        return sendAction(output, "msgNODOC");
    COruUString text = DOM2ORUString(comment->getNodeValue());
    // The document's parse frees the request's tree: nothing of the request
    // is used after it.
    command = nullptr;
    comment = nullptr;
    newParser();
    m_errorHandler->resetErrors();
    bool parsed = true;
    try {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.getBuffer()),
                                 static_cast<XMLSize_t>(text.length()) * sizeof(UChar),
                                 "DocumentData", false);
        // The text's own declaration does not name the bytes it now is in.
        source.setEncoding(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                               ? XMLUni::fgUTF16LEncodingString
                               : XMLUni::fgUTF16BEncodingString);
        m_parser->parse(source);
    } catch (...) {
        parsed = false;
    }
    if (!parsed) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINCORRECTDOC");
        return sendAction(output, "msgINVVELXMLDOC");
    }
    if (m_errorHandler->isError() || m_errorHandler->isFatalError())
        return sendAction(output, "msgINVVELXMLDOC");
    DOMDocument* document = m_parser->getDocument();
    if (!document) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgGETDOCFAILED");
        return sendAction(output, "msgINVVELXMLDOC");
    }
    if (!document->getDocumentElement()) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgGETDOCELEMFAILED");
        return sendAction(output, "msgINVVELXMLDOC");
    }

    if (m_roleLevel != 5) {
        const std::string where =
            "DocUUID = " + literal(uuid, s->codePage) + " AND Owner <> " + std::to_string(m_userId);
        long others = 0;
        if (SelectCountFrom(s->table(ORU_MD_SLOT_MAIN), where.c_str(), others) != 0) {
            printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgREADERROR");
            return sendAction(output, "msgREADERROR");
        }
        if (others > 0) {
            printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINVOWNER");
            return sendAction(output, "msgINVOWNER");
        }
    }

    int replaced = 0;
    if (!InsertMetadata(uuid, name, extent, onlink, server, service, serviceType, isPrivate, folder,
                        text, hasThumbnail ? thumbnail.get() : nullptr, thumbnailLength, parent,
                        replaced)) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgDOPUTINSERTFAILED");
        return sendAction(output, "msgPUTERR");
    }
    if (s->indexWords) {
        const COruUString table(s->table(ORU_MD_SLOT_MAIN), nullptr);
        const int rc = ZE_xmlindex_update_text_indexW(
            s->connection, reinterpret_cast<const WCHAR*>(table.getBuffer()), u"XML");
        if (rc != 0 && !textIndexUpToDate(rc)) {
            printError(rc, "ZE_xmlindex_update_text_index()", nullptr);
            printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINDEXERR");
            return sendAction(output, "msgINDEXERR");
        }
    }
    return sendAction(output, replaced ? "REPLACED" : nullptr);
}

bool MetadataServer::textIndexUpToDate(int rc) {
    // DB2 answers "no rows" (database code 100) when there is nothing to
    // index.
    if (rc != -51 || (m_current->dbmsId != 4 && m_current->dbmsId != 8))
        return false;
    ZE_ERROR error;
    std::memset(&error, 0, sizeof error);
    return ZE_connection_get_ext_error(m_current->connection, &error) == 0 &&
           error.ext_error == 100;
}

bool MetadataServer::InsertMetadata(COruUString& uuid, COruUString& name, SgShapeEnvelope& extent,
                                    COruUString& onlink, COruUString& server, COruUString& service,
                                    COruUString& serviceType, long isPrivate, long folder,
                                    COruUString& text, unsigned char* thumbnail,
                                    int thumbnailLength, COruUString& parent, int& replaced) {
    // A request with a THUMBNAIL element carries bytes, perhaps none.
    const bool hasThumbnail = thumbnail != nullptr;
    replaced = 0;
    _InstanceData* s = m_current;
    auto fail = [](const char* key) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", key);
        return false;
    };
    long parents = 0;
    if (SelectCountFrom(s->table(ORU_MD_SLOT_MAIN),
                        ("DocUUID = " + literal(parent, s->codePage)).c_str(), parents) != 0) {
        Formattable argument(parent);
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgSELECTDOCID2FILED", &argument);
        return false;
    }
    if (parents == 0)
        return fail("msgNOPARENT");
    long id = 0, count = 0;
    if (!ZESelectMetadataDocID(uuid, &id, &count, 0)) {
        Formattable argument(uuid);
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgSELECTDOCID2FILED", &argument);
        return false;
    }
    replaced = count > 0 ? 1 : 0;
    if (replaced) {
        if (!ZEDeleteMetadataDocUUID(uuid))
            return fail("msgDELETEDOCIDFAILED");
        if (hasThumbnail && !ZEDeleteMetadataThumbnailsDocUUID(uuid))
            return fail("msgDELETETHUMBFAILED");
        MetadataIndex index(s);
        if (!index.DeleteIndex(id))
            return false;
    }
    COruUString rootDoc, rootCollection;
    long rootId = 0, roots = 0;
    if (!ZESelectRoot(rootDoc, rootCollection, &rootId, &roots) || roots != 1)
        return false;
    if (!ZEInsertMetadata(uuid, rootDoc, name, m_userId, onlink, server, service, serviceType,
                          isPrivate, folder, extent, text, 0))
        return fail("msgINSERTMETAFAILED");
    if (replaced) {
        if (!ZERecalcMetadataRefCount(uuid))
            return fail("msgRECALCREFCNTFAILED");
        if (!ZERecalcMetadataNumChildren(uuid))
            return fail("msgRECALCNUMCHLDFAILED");
        if (!ZERecalcMetadataNumSiblings(uuid))
            return fail("msgRECALCNUMSBLNFAILED");
    }
    long written = 0;
    if (!ZEInsertMetadataRelationshipsAddChild(parent, uuid, &written))
        return fail("msgADDCHILDRELFILED");
    if (written >= 1) {
        if (!ZEUpdateMetadataNumChildren(parent, true))
            return fail("msgUPDATENUMCHLDFAILED");
        if (!ZEUpdateMetadataRefCount(uuid, true))
            return fail("msgUPDATEREFCNTFAILED");
    }
    if (!ZEUpdateMetadataExtent(uuid, extent.minx, extent.miny, extent.maxx, extent.maxy))
        return fail("msgUPDATEEXTENTFAILED");
    if (!hasThumbnail && replaced)
        return true;
    if (!ZEInsertMetadataThumbnails(uuid, thumbnail, thumbnailLength))
        return fail("msgINSERTTHUMBFAILED");
    return true;
}

bool MetadataServer::ZEInsertMetadata(COruUString& uuid, COruUString collection, COruUString& name,
                                      long owner, COruUString& onlink, COruUString& server,
                                      COruUString& service, COruUString& serviceType,
                                      long isPrivate, long folder, SgShapeEnvelope& extent,
                                      COruUString& text, long children) {
    _InstanceData* s = m_current;
    ORU_METADATAINFO record = nullptr;
    int rc = ORU_metadatainfo_create(&record);
    if (rc != 0)
        return printError(rc, "ORU_metadatainfo_create", nullptr);
    ZE_XMLDOCHANDLE xml = nullptr;
    // The record and the document are freed on every path.
    struct Held {
        ORU_METADATAINFO& record;
        ZE_XMLDOCHANDLE& xml;
        ~Held() {
            if (xml)
                ZE_xmldoc_free(xml);
            ORU_metadatainfo_free(record);
        }
    } held{record, xml};
    if ((rc = ZE_xmldoc_create(&xml)) != 0)
        return printError(rc, "ZE_xmldoc_create", nullptr);

    ZE_ENVELOPE box = {extent.minx, extent.miny, extent.maxx, extent.maxy};
    if (ZE_shape_generate_rectangle(&box, s->workShapes[0]) != 0) {
        box = {-180.0, -90.0, 180.0, 90.0};
        if ((rc = ZE_shape_generate_rectangle(&box, s->workShapes[0])) != 0)
            return printError(rc, "ZE_shape_generate_rectangle", nullptr);
    }
    if ((rc = ORU_metadatainfo_set_footprint(record, &s->workShapes[0])) != 0)
        return printError(rc, "ORU_metadatainfo_set_footprint()", nullptr);

    cutTo(uuid, kPutUuidLength);
    cutTo(name, kPutTextLength);
    cutTo(onlink, kPutTextLength);
    cutTo(server, kPutTextLength);
    cutTo(service, kPutTextLength);
    cutTo(serviceType, 1);
    const long now = static_cast<long>(std::time(nullptr));
    const long zero = 0;
    const struct {
        int (*setText)(ORU_METADATAINFO, const char*);
        int (*setNumber)(ORU_METADATAINFO, const long*);
        const COruUString* text;
        const long* number;
        const char* label;
    } fields[] = {
        {ORU_metadatainfo_set_doc_uuid, nullptr, &uuid, nullptr, "ORU_metadatainfo_set_doc_uuid()"},
        {ORU_metadatainfo_set_datasetname, nullptr, &name, nullptr,
         "ORU_metadatainfo_set_datasetname()"},
        {nullptr, ORU_metadatainfo_set_owner, nullptr, &owner, "ORU_metadatainfo_set_owner()"},
        {ORU_metadatainfo_set_onlink, nullptr, &onlink, nullptr, "ORU_metadatainfo_set_onlink()"},
        {nullptr, ORU_metadatainfo_set_update_date, nullptr, &now,
         "ORU_metadatainfo_set_updatedate()"},
        {nullptr, ORU_metadatainfo_set_num_children, nullptr, &children,
         "ORU_metadatainfo_set_num_children()"},
        {nullptr, ORU_metadatainfo_set_num_siblings, nullptr, &zero,
         "ORU_metadatainfo_set_num_siblings()"},
        {nullptr, ORU_metadatainfo_set_relevance, nullptr, &zero,
         "ORU_metadatainfo_set_relevance()"},
        {nullptr, ORU_metadatainfo_set_private, nullptr, &isPrivate,
         "ORU_metadatainfo_set_private()"},
        {nullptr, ORU_metadatainfo_set_folder, nullptr, &folder, "ORU_metadatainfo_set_folder()"},
        {nullptr, ORU_metadatainfo_set_reference_count, nullptr, &zero,
         "ORU_metadatainfo_set_reference_count()"},
        {ORU_metadatainfo_set_server, nullptr, &server, nullptr, "ORU_metadatainfo_set_server()"},
        {ORU_metadatainfo_set_service, nullptr, &service, nullptr,
         "ORU_metadatainfo_set_service()"},
        {ORU_metadatainfo_set_service_type, nullptr, &serviceType, nullptr,
         "ORU_metadatainfo_set_service_type()"},
    };
    for (const auto& f : fields) {
        if (f.text) {
            const std::string bytes = mdNarrow(*f.text, s->codePage);
            rc = f.setText(record, bytes.c_str());
        } else {
            rc = f.setNumber(record, f.number);
        }
        if (rc != 0)
            return printError(rc, f.label, nullptr);
    }

    COruUString document(text);
    SetXmlEncoding(document);
    const std::string utf8 = document.toUTF8();
    if ((rc = ZE_xmldoc_set_text(xml, static_cast<LONG>(utf8.size() + 1), utf8.c_str())) != 0)
        return printError(rc, "ZE_xmldoc_set_text()", nullptr);
    if ((rc = ORU_metadatainfo_set_xmldoc(record, &xml)) != 0)
        return printError(rc, "ORU_metadatainfo_set_xmldoc()", nullptr);
    const std::string collectionText = mdNarrow(collection, nullptr);
    if ((rc = ORU_metadatainfo_set_collection_uuid(record, collectionText.c_str())) != 0)
        return printError(rc, "ORU_metadatainfo_set_collection_uuid()", nullptr);
    {
        OruMutexLock lock(meta_Mutex);
        rc = ORU_metadata_publish(s->connection, &s->catalogue[0][0], record);
    }
    if (rc != 0)
        return printError(rc, "ORU_metadata_publish", nullptr);
    if (!ZEInsertAdminTable(uuid)) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINSERTADMINFAILED");
        return false;
    }
    ZE_STREAM stream = nullptr;
    if ((rc = ZE_stream_create(s->connection, &stream)) != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    const std::string where = "DocUUID = " + literal(uuid, s->codePage);
    rc = ZE_stream_delete_from_table(stream, s->table(ORU_MD_SLOT_DELETED), where.c_str());
    if (rc != 0 && rc != kNoRowsDeleted)
        return printError(rc, "ZE_stream_delete_from_table", stream);
    if ((rc = ZE_stream_free(stream)) != 0)
        printError(rc, "ZE_stream_free", nullptr);
    return true;
}

bool MetadataServer::ZEInsertMetadataThumbnails(COruUString& uuid, unsigned char* bytes,
                                                int length) {
    _InstanceData* s = m_current;
    ORU_METADATAINFO record = nullptr;
    int rc = ORU_metadatainfo_create(&record);
    if (rc != 0)
        return printError(rc, "ORU_metadatainfo_create", nullptr);
    std::unique_ptr<ORU_MetadataInfoRecord, void (*)(ORU_METADATAINFO)> held(record,
                                                                             ORU_metadatainfo_free);
    const std::string docText = mdNarrow(uuid, nullptr);
    if ((rc = ORU_metadatainfo_set_doc_uuid(record, docText.c_str())) != 0)
        return printError(rc, "ORU_metadatainfo_set_docuuid", nullptr);
    if (bytes && length != 0) {
        const ZE_BLOB_INFO blob = {static_cast<LONG>(length), reinterpret_cast<CHAR*>(bytes)};
        if ((rc = ORU_metadatainfo_set_thumbnail(record, &blob)) != 0)
            return printError(rc, "ORU_metadatainfo_set_thumbnail", nullptr);
    }
    if ((rc = ORUS_metadata_alter(s->connection, &s->catalogue[0][0], record)) != 0)
        return printError(rc, "ORUS_metadata_alter()", nullptr);
    return true;
}
