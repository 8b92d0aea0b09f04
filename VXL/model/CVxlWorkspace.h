#pragma once

#include "VxlForward.h"
#include <xercesc/util/XercesDefs.hpp>

#include "COruUString.h"
#include "CVxlObject.h"
#include "OruDataIds.h"

class COruObjectList;
class IOruCoordSys;
class IOruDataset;
class IOruEnvelope;
class IOruFeatureClass;
class IOruServerController;
class IOruWorkspace;

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

// One workspace of a service: its name, its kind (the element's tag name),
// its geocoding index directory and the data-source connection that the host
// creates from the workspace element on first use. It also writes the
// feature-class part of the service information (FCLASS, ENVELOPE, FIELD).
class CVxlWorkspace : public CVxlObject {
  public:
    // The controller makes the connection; one reference is held. A null
    // controller is a caller's mistake: the node then reads nothing and never
    // connects (read and connect answer false).
    explicit CVxlWorkspace(IOruServerController* controller);
    ~CVxlWorkspace() override;

    // Reads a parsed workspace element (any element child of WORKSPACES).
    // True once read; false only for an element that is not a workspace or
    // when the node has no controller.
    bool read(IVxlObject* element) override;
    // Appends the element text: the element as received, with the values of
    // its user-name and password attributes written empty.
    void toString(COruUString& out) override;

    // Creates the connection once through the controller. True when
    // connected; false (and "msgCNCTFAIL" logged) when the host cannot make
    // it, and a later call asks the host again.
    bool connect();
    // The connection with a reference added, or null before connect succeeds.
    IOruWorkspace* getOruWorkspace();
    // The connection's dataset of that name (a new reference), or null.
    IOruDataset* getOruDataset(const COruUString& name);

    COruUString* getName() { return &m_name; }
    COruUString* getTagName() { return &m_tagName; }
    COruUString* getGeoIndexDir() { return &m_geoIndexDir; }
    // The workspace element's private DOM copy (connection settings included),
    // which the host creates the connection from. It belongs to the parsed
    // element, which this node holds a reference on so that the copy stays
    // valid for the node's whole life. Null before read.
    XERCES_CPP_NAMESPACE::DOMNode* getNode() { return m_node; }

    // Appends the FCLASS fragments of the named dataset: every feature class
    // of `type` for a feature dataset, the class itself otherwise. False when
    // not connected or the dataset is unknown (nothing written).
    bool getDatasetInfo(const COruUString& datasetName, COruUString& out, OruFeatureType type,
                        COruObjectList* joinTables, icu::NumberFormat* format,
                        IOruCoordSys* coordSys, bool withEnvelope, bool withFields,
                        const COruUString* subfields);

    // Appends one FCLASS fragment (type, optional ENVELOPE in `coordSys`,
    // optional FIELD lines). Always true.
    static bool getFeatureClassInfo(COruUString& out, IOruFeatureClass* featureClass,
                                    OruFeatureType type, COruObjectList* joinTables,
                                    icu::NumberFormat* format, IOruCoordSys* coordSys,
                                    bool withEnvelope, bool withFields,
                                    const COruUString* subfields);
    // Appends the FIELD lines of the feature class and of the joined tables'
    // field collections (`joinTables` holds IOruFieldCollection objects).
    // `subfields`: null or "#ALL#" lists every field; otherwise blank-separated
    // names, and the row-id and shape fields are always listed.
    static void getFieldsInfo(COruUString& out, IOruFeatureClass* featureClass,
                              COruObjectList* joinTables, const COruUString* subfields);
    // Appends one FIELD line.
    static void fillFieldInfo(COruUString& out, const COruUString& name, int type, int size,
                              int precision);
    // The feature class's extent in `coordSys` (a new reference), or null when
    // the class has no extent or no coordinate system, or projection fails. A
    // null `coordSys` or one equal to the class's gives the extent itself.
    static IOruEnvelope* reprojectEnvelope(IOruFeatureClass* featureClass, IOruCoordSys* coordSys);

  private:
    COruUString m_geoIndexDir;
    COruUString m_tagName;
    COruUString m_name;
    COruUString m_elementText;
    XERCES_CPP_NAMESPACE::DOMNode* m_node = nullptr;
    IVxlObject* m_element = nullptr; // owner of m_node, one reference
    IOruWorkspace* m_connection = nullptr;
    IOruServerController* m_controller = nullptr;
};
