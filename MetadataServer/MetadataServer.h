#pragma once

#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "COruUString.h"
#include "COruUStringArray.h"
#include "IOruServerComponent.h"
#include "ORUmd92.h"
#include "OruMutex.h"
#include "zel.h"

class CFormatter;
class IOruComponentStatus;
class IOruServerOutputStream;
class IOruWorkspace;
class MDParseErrorHandler;

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class DOMNode;
class SecurityManager;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

// The shape-geometry library's rectangle; the engine's envelope has the same
// layout.
struct SgShapeEnvelope {
    double minx, miny, maxx, maxy;
};

// One metadata service's settings and engine connection. A record owns its
// coordinate reference and work shapes and holds one reference to its
// workspace; records move (never copy) when the services table grows or a
// record is removed, and what they own moves with them.
struct _InstanceData {
    explicit _InstanceData(const COruUString& name);
    ~_InstanceData();
    _InstanceData(const _InstanceData&) = delete;
    _InstanceData& operator=(const _InstanceData&) = delete;
    _InstanceData(_InstanceData&& other) noexcept;
    _InstanceData& operator=(_InstanceData&& other) noexcept;

    // Frees the coordinate reference and the work shapes.
    void freeHandles();
    // The name in slot `index` of the catalogue record.
    const char* table(int index) const { return catalogue[index]; }

    COruUString serviceName;
    IOruWorkspace* workspace = nullptr;
    ZE_CONNECTION connection = nullptr;
    ZE_COORDREF coordRef = nullptr;
    ZE_SHAPE workShapes[3] = {nullptr, nullptr, nullptr};
    long dbmsId = 0;
    long dbmsProperties = 0;
    COruUString outputPath;
    COruUString outputUrl;
    bool validate = false;
    bool indexWords = true;
    bool indexNumbers = false;
    long minWordLength = 3;
    COruUString adminTable;
    COruUString adminIdColumn;
    COruUString adminInsert;
    COruUString adminFilter;
    COruUStringArray responseColumns;
    char catalogue[ORU_MD_CATALOGUE_SLOTS][ORU_MD_SLOT_SIZE];
    long privateDefault = -1;
    char keyword[32];
    bool compress = true;
    char indexFile[512];
    const char* codePage = "UTF8";
};

// The metadata service component: keeps a catalogue of XML metadata
// documents in tables of an engine instance, one settings record per
// catalogue service, and answers ADMIN, GET_METADATA and PUBLISH_METADATA
// requests that it parses itself.
// Thread rule: one component object handles one request at a time (its
// per-request state lives in its members); several objects may serve at
// once, each with its own services, connections and parser. The
// administration and catalogue-write mutexes of the library serialise
// catalogue set-up and catalogue writes across all objects of the process.
//
// Virtual operations after those of IOruServerComponent, in slot order:
// RegisterMyself, GetDllName, ProcessGetRequest, ProcessPublishRequest.
class MetadataServer : public IOruServerComponent {
  public:
    MetadataServer();
    ~MetadataServer() override;
    MetadataServer(const MetadataServer&) = delete;
    MetadataServer& operator=(const MetadataServer&) = delete;

    void addRef() override { ++m_count; }
    void release() override;
    IOruObject* queryInterface(long) override { return nullptr; }
    IOruObject* clone() const override { return nullptr; }
    int initialize(IOruServerController* controller,
                   IOruServerComponentParameters* parameters) override;
    int process(IOruCoreProxy* proxy) override;
    void start(IOruComponentStatus* status) override;
    void stop() override {}
    virtual int RegisterMyself(COruUString& serviceName);
    virtual void GetDllName(COruUString& name);
    virtual int ProcessGetRequest(const XERCES_CPP_NAMESPACE::DOMNode* element,
                                  IOruServerOutputStream* output);
    virtual int ProcessPublishRequest(const XERCES_CPP_NAMESPACE::DOMNode* element,
                                      IOruServerOutputStream* output);

    // ADMIN: ADDSERVICE and REMOVESERVICE. 0 when the host is to see the
    // request as failed.
    int DoAdmin(XERCES_CPP_NAMESPACE::DOMNode* admin, IOruServerOutputStream* out);

    // ---- publish commands ------------------------------------------------------
    int DoRename(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    int DoChangeAccess(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    int DoChangeOwner(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    int DoReset(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    int DoGetMetadataID(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    int DoGetUUID(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    bool ZEUpdateMetadataDataset(COruUString& docUUID, long userId, COruUString& newName);
    bool ZEUpdateMetadataAccess(COruUString& docUUID, long userId, long flag);
    bool ZEChangeMetadataOwner(COruUString& docUUID, COruUString& name, long& ownerId);

    // ---- settings, connection and look-ups --------------------------------
    void SelectServiceInfo(COruUString& name);
    void SetTableNames(const char* prefix);
    bool ResetConnection();
    bool ZESelectRoot(COruUString& docUUID, COruUString& collectionUUID, long* docID, long* count);
    bool ZESelectMetadataDocID(COruUString& docUUID, long* docID, long* count, int useAdminTable);
    bool GetDocument(XERCES_CPP_NAMESPACE::DOMElement* element, long* docID);
    bool ZESelectMetadataUsersUserID(COruUString& userName, long* userId);
    bool ZEInsertMetadataUsers(COruUString& userName);
    bool ZETableExists(const char* table);

    // ---- responses and errors ------------------------------------------------
    int sendString(IOruServerOutputStream* output, const COruUString& text);
    int sendStringAppend(IOruServerOutputStream* output, COruUString& closing, COruUString& head);
    int sendDone(IOruServerOutputStream* output, const COruUString& tail);
    int sendError(IOruServerOutputStream* output, const char* key);
    int sendAction(IOruServerOutputStream* output, const char* key);
    bool printError(long code, const char* name, ZE_STREAM stream);
    long SelectCountFrom(const char* table, const char* where, long& count);

    // ---- catalogue tables ------------------------------------------------------
    long ZECreateTables();
    bool ZEDeleteTables();
    long ZECreateView();
    long ZEGetInstallDir(char* dir, size_t size);
    bool ZEInsertAdminTable(COruUString& docUUID);
    bool ZEDeleteAdminTable(COruUString& docUUID);
    // The check of an existing catalogue after ZECreateTables: 0 on success,
    // else the key (or text) of the error to answer.
    const char* CheckCatalogue();

    // For the request road and tests.
    _InstanceData* getCurrentService() { return m_current; }
    size_t getServiceCount() const { return m_services.size(); }
    long getRoleLevel() const { return m_roleLevel; }
    long getUserId() const { return m_userId; }
    const COruUString& getLogRecord() const { return m_logRecord; }

    // ---- search and retrieval ------------------------------------------------
    int DoGet(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    int DoGetRoot(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    int DoGetUsers(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    int DoContentInfo(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    int DoGetDeletedDoc(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    int DoGetRelationships(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out,
                           const char* kind);
    int DoRelevanceFeedback(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    int DoQuery(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    int DoCollectionInfo(XERCES_CPP_NAMESPACE::DOMNode* element, IOruServerOutputStream* out);
    bool ZEPrepareQinfo(ZE_QUERYINFO* qinfo, ZE_FILTERA* filters, long folderMask);
    bool EvaluateTerm(XERCES_CPP_NAMESPACE::DOMNode* group, long folderMask, ZE_QUERYINFO* qinfo,
                      ZE_FILTERA* filters, char* xpath);
    int ConstructXpath(ZE_QUERYINFO* qinfo, bool useNarrowTag, COruUString& word, COruUString& tag,
                       char* narrowTag, char* attribute, long folderMask, char* xpath, long joiner,
                       long zcode);
    // One word of a phrase: its derived table of the word table added to
    // fromList (prefix opens it), and for a word after the first the join
    // that puts it right after the word before it in the same tag.
    void AddWord(COruUString& fromList, COruUString& whereClause, int index, unsigned short* word,
                 COruUString& prefix);
    // The tag of the catalogue's XML index whose alias is zcode: its name,
    // and its description as `second`; both left as they are when no tag
    // has that alias.
    bool ZESelectMetadataTagsZCode(long zcode, COruUString& name, COruUString& second);
    bool validateDouble(COruUString& value, CFormatter* outFormatter, COruUString& result);
    bool ZEOutputMetadata(long maxResults, long startResult, COruUString& sort, COruUString& sort2,
                          int fullOutput, int thumbnail, IOruServerOutputStream* out,
                          ZE_QUERYINFO* qinfo, ZE_FILTERA* filters);
    bool ZEOutputMetadataByDocID(long docId, IOruServerOutputStream* out, bool fullOutput, bool);
    void OutputDataset(COruUString& name, COruUString& owner, COruUString& docUuid,
                       COruUString& onlink, COruUString& server, COruUString& service,
                       COruUString& serviceType, COruUString& content, COruUString& xmlFile,
                       COruUString& thumbnailFile, COruUString& children, COruUString& siblings,
                       COruUString& isPrivate, COruUString& folder, long refCount,
                       SgShapeEnvelope& envelope, COruUString& extraAttributes, long indexStatus,
                       long updated, int fullOutput, int thumbnail, IOruServerOutputStream* out);
    void MakeFileName(COruUString& out, long docId, const char* extension);
    bool ZEOutputMetadataTags(IOruServerOutputStream* out, long zcode);
    bool ZEOutputMetadataWordsTag(IOruServerOutputStream* out, COruUString& tag, long zcode,
                                  COruUString& orderBy);
    bool ZEOutputMetadataWords(IOruServerOutputStream* out, COruUString& orderBy);
    // Writes the named user's stored XML to a file of the output directory
    // and queues a USER element with its address.
    bool ZEOutputMetadataUsers(COruUString& userName, IOruServerOutputStream* out);
    bool ZEUpdateMetadataRelevanceByName(COruUString& docUUID, long delta);
    bool ZEUpdateMetadataRelevanceByID(long docID, char* logfileName, long delta);
    bool ZEUpdateMetadataWordsNumQueries(COruUString& word);
    long getExtentMode() const { return m_extentMode; }
    const SgShapeEnvelope& getSearchEnvelope() const { return m_extent; }

    // ---- relationships and the folder hierarchy ------------------------------
    int DoPutRelationship(XERCES_CPP_NAMESPACE::DOMNode* request, IOruServerOutputStream* out);
    int DoDeleteRelationship(XERCES_CPP_NAMESPACE::DOMNode* request, IOruServerOutputStream* out);
    bool ZEInsertMetadataRelationship(COruUString& from, COruUString& to, long code);
    bool ZEInsertMetadataRelationshipsAddChild(COruUString& parent, COruUString& child,
                                               long* count);
    bool ZEDeleteMetadataRelationship(COruUString& from, COruUString& to, long code);
    bool ZEDeleteMetadataRelationshipRecursive(COruUString& parent, COruUString& child);
    bool ZEInsertMetadataDeletedRelationships(COruUString& from, COruUString& to, long code);
    bool ZEDeleteMetadataRelationshipsDocUUID(COruUString& doc);
    bool ZEUpdateMetadataNumChildren(COruUString& doc, bool increment);
    bool ZEUpdateMetadataNumSiblings(COruUString& doc, bool increment);
    bool ZEUpdateMetadataRefCount(COruUString& doc, bool increment);
    bool ZERecalcMetadataRefCount(COruUString& doc);
    bool ZERecalcMetadataNumChildren(COruUString& doc);
    bool ZERecalcMetadataNumSiblings(COruUString& doc);
    bool ZEUpdateMetadataParents(COruUString& doc);

    // ---- document and folder extents ---------------------------------------------
    bool ZEGetMetadataExtent(COruUString& doc, SgShapeEnvelope& env);
    bool ZEPutMetadataExtent(COruUString& doc, const SgShapeEnvelope& env);
    bool ZEUpdateMetadataExtent(COruUString& doc, double minx, double miny, double maxx,
                                double maxy);
    bool ZEUpdateMetadataExtentAddChild(COruUString& doc);
    bool ZEUpdateMetadataFolderExtent(COruUString& folder, COruUString& member);

    // ---- deleting documents -----------------------------------------------------
    int DoDelete(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    bool ZEDeleteMetadata(COruUString& doc, long user, long& remaining);
    bool ZEDeleteMetadataDocUUID(COruUString& doc);
    bool ZEDeleteMetadataThumbnailsDocUUID(COruUString& doc);

    // ---- putting a document ---------------------------------------------------------
    int DoPut(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    bool InsertMetadata(COruUString& uuid, COruUString& name, SgShapeEnvelope& extent,
                        COruUString& onlink, COruUString& server, COruUString& service,
                        COruUString& serviceType, long isPrivate, long folder, COruUString& text,
                        unsigned char* thumbnail, int thumbnailLength, COruUString& parent,
                        int& replaced);
    bool ZEInsertMetadata(COruUString& uuid, COruUString collection, COruUString& name, long owner,
                          COruUString& onlink, COruUString& server, COruUString& service,
                          COruUString& serviceType, long isPrivate, long folder,
                          SgShapeEnvelope& extent, COruUString& text, long children);
    bool ZEInsertMetadataThumbnails(COruUString& uuid, unsigned char* bytes, int length);

    // ---- semantic and gazetteer entries -------------------------------------------
    int DoPutSemantic(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    int DoPutGazetteer(XERCES_CPP_NAMESPACE::DOMNode* command, IOruServerOutputStream* output);
    bool PutGazetteerEntry(COruUString& uuid, COruUString& collection, COruUString& word,
                           COruUString& description, COruUString& rank, COruUString& extent);

  private:
    // One group of search terms with the state of the whole search.
    bool evaluateGroup(XERCES_CPP_NAMESPACE::DOMNode* group, long folderMask, ZE_QUERYINFO* qinfo,
                       ZE_FILTERA* filters, char* xpath, struct MDSearchState& state);
    int processRoad(IOruCoreProxy* proxy, IOruServerOutputStream* out);
    // One column of the main table's rows of a document set to a value;
    // with `ownerId` >= 0 only the rows of that owner.
    bool updateDocument(COruUString& docUUID, long ownerId, const char* column, const char* text,
                        const long* number, const char* label);
    int handleWorkspaces(XERCES_CPP_NAMESPACE::DOMElement* element, IOruServerOutputStream* out,
                         bool& connected, bool& answered, int& result);
    void removeService(const COruUString& name);
    // Replaces the parser (and the document it holds) with a new one.
    void newParser();
    // One counter of a document's row moved by one, or set to a count.
    bool stepCounter(COruUString& doc, const char* column, bool increment);
    bool setCounter(COruUString& doc, const char* column, const char* condition, bool locked);
    // The relationship element walk of the two relationship requests.
    int relationshipRequest(XERCES_CPP_NAMESPACE::DOMNode* request, IOruServerOutputStream* out,
                            bool put);
    // The footprint of a document read into the first work shape (`found`
    // false when no row gave one; a row without one gives the no-extent
    // rectangle when `nullIsEmpty`).
    bool readFootprint(COruUString& doc, bool& found, bool nullIsEmpty);
    // The walk of ZEUpdateMetadataExtent, with the folders already on its
    // path so that a cycle of folder links ends.
    bool updateExtent(COruUString& doc, const SgShapeEnvelope& extent,
                      std::vector<std::string>& path);
    // Whether a failed text-index refresh only says there was nothing to do.
    bool textIndexUpToDate(int rc);
    // Executes the update prepared on `stream` (under the catalogue-write
    // mutex when `locked`; no row to update is no failure) and frees the
    // stream.
    bool finishUpdate(ZE_STREAM stream, bool locked);
    // One SQL update on its own stream, ended as finishUpdate ends it.
    bool updateBySql(const std::string& sql, bool locked);
    // The footprint of the main-table rows of a document set to `shape`.
    bool writeFootprint(const COruUString& doc, ZE_SHAPE shape);

    long m_count = 1;
    IOruServerController* m_controller = nullptr;
    IOruComponentStatus* m_status = nullptr;
    XERCES_CPP_NAMESPACE::XercesDOMParser* m_parser = nullptr;
    MDParseErrorHandler* m_errorHandler = nullptr;
    XERCES_CPP_NAMESPACE::SecurityManager* m_security = nullptr;
    COruUString m_responseHead;
    COruUString m_responseTail;
    std::vector<_InstanceData> m_services;
    _InstanceData* m_current = nullptr;
    COruUString m_userName;
    COruUString m_password;
    long m_roleLevel = 0;
    COruUString m_requestText;
    long m_userId = 0;
    COruUString m_logRecord;
    COruUString m_pendingResponse;
    CFormatter* m_formatter = nullptr;
    long m_extentMode = 0;
    SgShapeEnvelope m_extent = {0, 0, 0, 0};
};

// The process-wide mutexes of the library: administration (connecting a
// service and checking or creating its catalogue) and catalogue writes.
extern OruMutex admin_Mutex;
extern OruMutex meta_Mutex;

// The text answered when an exception ends a request.
inline constexpr const char* kMdUnrecoverable = "Unrecoverable error on server.";
// The interface id of an engine workspace.
inline constexpr long kMdZelWorkspaceId = 45;

// Free helpers.
XERCES_CPP_NAMESPACE::DOMNode* GetChildByName(const XERCES_CPP_NAMESPACE::DOMNode* node,
                                              const XMLCh* name);
void SetXmlEncoding(COruUString& xml);
void ORU2ANSIString(char* dst, size_t size, const COruUString& text, const char* codePage);
COruUString DOM2ORUString(const XMLCh* text);
// The text with every single quote doubled, for an SQL string literal.
COruUString mdQuoted(const COruUString& text);
// The text in `codePage` (null: the process's default code page, where
// characters it cannot map become "*").
std::string mdNarrow(const COruUString& text, const char* codePage);
// The envelope (-180, -90, -179, -89) that marks a document without an
// extent.
void setExtentEmpty(SgShapeEnvelope& env);
bool isExtentEmpty(const SgShapeEnvelope& env);

// The search helpers of the catalogue's queries and elements.
bool S_update_table_list(char* tableName, ZE_QUERYINFO* qinfo);
int S_make_xmlpath(char* path);
int S_make_xmlpath_attribute(char* path, char* attribute);
int S_make_xmlpath_contains(char* path, char* attribute);
void EvelopeToXML(CFormatter* formatter, const SgShapeEnvelope& envelope, COruUString& out,
                  int named);
char* S_get_date(long time, char* out);

extern "C" __attribute__((visibility("default"))) IOruServerComponent* createORUServerComponent();

// Prints an engine code with its text and the extended error (of the stream,
// else of the connection, when there is one) and frees a given stream: true
// when the code is 0 or ZE_FINISHED.
bool MDPrintEngineError(long code, const char* step, ZE_STREAM stream, ZE_CONNECTION connection);
