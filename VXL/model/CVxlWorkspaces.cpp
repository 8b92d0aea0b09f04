/*
 * Keeps a growing array of workspace nodes, one reference held on each, and decides which
 * workspaces of a request a service may use. The array is filled by one of the two reads or
 * extended by add; a read turns each usable element into a new CVxlWorkspace and appends it.
 * Lookups return a reference of their own, so a caller's workspace can outlive the list. The
 * permission checks compare the DOM nodes of two workspaces and connect nothing, so they can run
 * before a request's list is merged.
 */
#include "CVxlWorkspaces.h"

#include <cstring>

#include <xercesc/dom/DOM.hpp>

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "CVxlWorkspace.h"
#include "IOruServerController.h"
#include "IVxlMap.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

// Null becomes an empty string. The cast relies on XMLCh and UChar both being 16-bit UTF-16 units.
COruUString domText(const XMLCh* text) {
    return text ? COruUString(reinterpret_cast<const UChar*>(text)) : COruUString();
}

bool isNameAttribute(const XMLCh* name) {
    return domText(name).isEqualTo(COruUString(u"name"));
}

// True when the two workspace elements give the same connection settings:
// the same attributes with the same values (the name aside, which the
// caller compares) and the same child content.
bool sameSettings(xercesc::DOMNode* a, xercesc::DOMNode* b) {
    // Two null nodes do not count as equal, so workspaces without an element never match.
    if (!a || !b || a->getNodeType() != xercesc::DOMNode::ELEMENT_NODE ||
        b->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return false;
    xercesc::DOMNamedNodeMap* aa = a->getAttributes();
    xercesc::DOMNamedNodeMap* ba = b->getAttributes();
    // A missing map counts as zero attributes, so the loop below never reaches through a null
    // `from`.
    XMLSize_t an = aa ? aa->getLength() : 0;
    XMLSize_t bn = ba ? ba->getLength() : 0;
    // Every attribute of each side, but the name, must be on the other side
    // with the same value (attribute names as written, exactly).
    for (int side = 0; side < 2; ++side) {
        // One direction is not enough: if a has two attributes and b has the same two plus a
        // third, the pass over a finds no difference and the pass over b fails on the third.
        xercesc::DOMNamedNodeMap* from = side == 0 ? aa : ba;
        xercesc::DOMNamedNodeMap* to = side == 0 ? ba : aa;
        XMLSize_t n = side == 0 ? an : bn;
        for (XMLSize_t i = 0; i < n; ++i) {
            xercesc::DOMNode* attr = from->item(i);
            if (isNameAttribute(attr->getNodeName()))
                continue;
            xercesc::DOMNode* other = to ? to->getNamedItem(attr->getNodeName()) : nullptr;
            if (!other)
                return false;
            if (!xercesc::XMLString::equals(attr->getNodeValue(), other->getNodeValue()))
                return false;
        }
    }
    // Child elements and text, exactly.
    xercesc::DOMNode* ac = a->getFirstChild();
    xercesc::DOMNode* bc = b->getFirstChild();
    // Children are paired by position, so the same children in another order are a difference.
    // isEqualNode compares whole subtrees, and a text node between elements counts as a child too.
    while (ac && bc) {
        if (!ac->isEqualNode(bc))
            return false;
        ac = ac->getNextSibling();
        bc = bc->getNextSibling();
    }
    // With two children against three the loop ends after two equal pairs and bc is still set,
    // which makes the settings differ.
    return !ac && !bc;
}

} // namespace

CVxlWorkspaces::CVxlWorkspaces(IOruServerController* controller)
    : m_controller(oruWithRef(controller)) {
    // A missing controller is a caller's mistake; the list then refuses to
    // read instead of stopping the server.
}

CVxlWorkspaces::~CVxlWorkspaces() {
    // The references go before the array that holds them. An empty list has count 0, so its null
    // array is not touched.
    for (int32_t i = 0; i < m_count; ++i)
        m_workspaces[i]->release();
    oruDelete(m_workspaces);
    oruRelease(m_controller);
}

bool CVxlWorkspaces::append(CVxlWorkspace* workspace) {
    // The result goes to a local first: when growing fails, the old array and its count stay
    // valid.
    auto* grown = static_cast<CVxlWorkspace**>(
        oruRealloc(m_workspaces, sizeof(CVxlWorkspace*) * (m_count + 1)));
    if (!grown)
        return false;
    m_workspaces = grown;
    m_workspaces[m_count++] = oruWithRef(workspace);
    return true;
}

bool CVxlWorkspaces::read(IVxlObject* map) {
    // A non-null array marks the list as filled. A list extended by add therefore refuses a read,
    // while one whose read found no workspace can be read again.
    if (m_workspaces)
        return false;
    if (!m_controller) {
        printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgNOSCONTROLLER");
        return false;
    }
    auto vmap = oruQuery<IVxlMap>(map, VXL_IID_MAP);
    if (!vmap)
        return false;
    TOruRef<COruObjectList> list(vmap->getWorkspaces());
    // A map that gives no workspace list is a success with an empty list, not a failure.
    return list ? read(list.get()) : true;
}

bool CVxlWorkspaces::read(COruObjectList* workspaceElements) {
    if (m_workspaces)
        return false;
    if (!m_controller) {
        printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgNOSCONTROLLER");
        return false;
    }
    if (!workspaceElements)
        return true;
    // getNext also moves pos on, so skipping an object that is not an IVxlObject cannot stall the
    // loop.
    for (COruPosition* pos = workspaceElements->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(workspaceElements->getNext(pos));
        auto element = oruQuery<IVxlObject>(o.get(), VXL_IID_OBJECT);
        if (!element)
            continue;
        TOruRef<CVxlWorkspace> ws(new CVxlWorkspace(m_controller));
        if (ws) {
            ws->read(element.get());
            // append takes its own reference, because ws drops the one held here at the end of
            // each pass.
            append(ws.get());
        }
    }
    return true;
}

void CVxlWorkspaces::add(CVxlWorkspaces* other) {
    if (!other || other->m_count == 0)
        return;
    int32_t ownCount = m_count;
    int32_t otherCount = other->m_count; // fixed before growing: `other` may be this list
    auto* merged = static_cast<CVxlWorkspace**>(
        oruMalloc(sizeof(CVxlWorkspace*) * static_cast<size_t>(ownCount + otherCount)));
    if (!merged)
        return;
    // Own entries move with the references they already have; entries from `other` get a new one
    // each. Adding a list of two to itself gives four entries, with two references held on each
    // workspace.
    for (int32_t i = 0; i < ownCount; ++i)
        merged[i] = m_workspaces[i];
    for (int32_t i = 0; i < otherCount; ++i)
        merged[ownCount + i] = oruWithRef(other->m_workspaces[i]);
    // The old array is freed after both loops, since `other` may be this list and the second loop
    // then still reads from it.
    oruDelete(m_workspaces);
    m_workspaces = merged;
    m_count = ownCount + otherCount;
}

CVxlWorkspace* CVxlWorkspaces::getWorkspace(int index) {
    if (index < 0 || index >= m_count)
        return nullptr;
    return oruWithRef(m_workspaces[index]);
}

CVxlWorkspace* CVxlWorkspaces::getWorkspace(const COruUString& name) {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_workspaces[i]->getName()->isEqualTo(name))
            return oruWithRef(m_workspaces[i]);
    }
    Formattable arg(name);
    printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgWSNOTINLIST", &arg);
    return nullptr;
}

void CVxlWorkspaces::toString(COruUString& out) {
    out.append(u"<WORKSPACES>\r\n");
    for (int32_t i = 0; i < m_count; ++i) {
        m_workspaces[i]->toString(out);
        out.append(u"\r\n");
    }
    out.append(u"</WORKSPACES>");
}

IOruServerController* CVxlWorkspaces::getServerController() {
    return oruWithRef(m_controller);
}

bool CVxlWorkspaces::allowsRequestWorkspace(CVxlWorkspace* requested, bool dynamic) {
    if (!requested)
        return false;
    if (dynamic)
        return true;
    COruUString* name = requested->getName();
    // Looked up quietly: an unknown name is reported as not allowed.
    for (int32_t i = 0; i < m_count; ++i) {
        CVxlWorkspace* own = m_workspaces[i];
        if (!own->getName()->isEqualTo(*name))
            continue;
        // The kind is compared before the settings. sameSettings answers false for a null node, so
        // a workspace that was never read is refused here.
        if (own->getTagName()->isEqualTo(*requested->getTagName()) &&
            sameSettings(own->getNode(), requested->getNode()))
            return true;
        break; // the first of that name decides, as for getWorkspace
    }
    Formattable arg(*name);
    printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgWSNOTALLOWED", &arg);
    return false;
}

bool CVxlWorkspaces::allowsRequestWorkspaces(CVxlWorkspaces* requested, bool dynamic) {
    if (!requested)
        return true;
    for (int32_t i = 0; i < requested->m_count; ++i) {
        if (!allowsRequestWorkspace(requested->m_workspaces[i], dynamic))
            return false;
    }
    return true;
}
