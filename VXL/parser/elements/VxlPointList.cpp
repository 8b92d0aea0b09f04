#include "VxlPointList.h"

#include "CContext.h"
#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"

using namespace xercesc;

void vxlDescendants(DOMElement* root, const char16_t* name, std::vector<DOMElement*>& out,
                    const char16_t* skipName, const char16_t* skipName2) {
    if (!root)
        return;
    DOMNode* node = root->getFirstChild();
    while (node) {
        bool enter = node->getNodeType() == DOMNode::ELEMENT_NODE;
        if (enter && vxlIsNamedExactly(node, name))
            out.push_back(static_cast<DOMElement*>(node));
        if (enter && ((skipName && vxlIsNamed(node, skipName)) ||
                      (skipName2 && vxlIsNamed(node, skipName2))))
            enter = false;
        node = vxlNextInSubtree(node, root, enter);
    }
}

void vxlChildren(DOMElement* parent, const char16_t* name, std::vector<DOMElement*>& out) {
    for (DOMElement* c = vxlFirstElement(parent); c; c = vxlNextElement(c))
        if (vxlIsNamed(c, name))
            out.push_back(c);
}

bool vxlReadCoords(DOMElement* coords, UChar cs, UChar ts, CFormatter* formatter, VxlPoints& out) {
    if (!coords || !formatter)
        return false;
    DOMNode* first = coords->getFirstChild();
    if (!first)
        return false;
    const XMLCh* value = first->getNodeValue();
    if (!value)
        return false;
    const UChar* text = reinterpret_cast<const UChar*>(value);
    // First pass: count the pieces, so that the array is sized once.
    unsigned long pieces = 0;
    bool inPiece = false;
    for (const UChar* p = text; *p; ++p) {
        bool sep = *p == cs || *p == ts;
        if (!sep && !inPiece)
            ++pieces;
        inPiece = !sep;
    }
    unsigned long n = pieces / 2;
    if (n < 1)
        return false;
    COruPt* points = new COruPt[n];
    if (!points)
        return false;
    unsigned long piece = 0;
    COruUString number;
    const UChar* p = text;
    while (*p && piece < 2 * n) {
        while (*p && (*p == cs || *p == ts))
            ++p;
        const UChar* start = p;
        while (*p && *p != cs && *p != ts)
            ++p;
        if (p == start)
            break;
        number.setTo(start, static_cast<int32_t>(p - start));
        double v = 0.0;
        if (formatter->str2double(number, v) != 1)
            v = 0.0;
        if (piece % 2 == 0)
            points[piece / 2].x = v;
        else
            points[piece / 2].y = v;
        ++piece;
    }
    delete[] out.points;
    out.points = points;
    out.count = n;
    return true;
}

bool vxlReadPointElements(const std::vector<DOMElement*>& elements, CFormatter* formatter,
                          VxlPoints& out) {
    if (elements.empty())
        return false;
    COruPt* points = new COruPt[elements.size()];
    if (!points)
        return false;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!readPoint(&points[i], elements[i], formatter)) {
            delete[] points;
            return false;
        }
    }
    delete[] out.points;
    out.points = points;
    out.count = static_cast<unsigned long>(elements.size());
    return true;
}

bool vxlReadPartPoints(DOMElement* element, CContext* context, VxlPoints& out,
                       const char16_t* skipName) {
    DOMElement* coords = nullptr;
    CFormatter* formatter = context->borrowFormatter();
    bool ok;
    if (findChild(element, "COORDS", &coords)) {
        ok = vxlReadCoords(coords, context->getCSeparator(), context->getTSeparator(), formatter,
                           out);
    } else {
        std::vector<DOMElement*> pointElements;
        vxlDescendants(element, u"POINT", pointElements, skipName);
        ok = vxlReadPointElements(pointElements, formatter, out);
    }
    return ok;
}

void vxlWritePoints(COruUString& out, const COruPt* points, long count, CFormatter* formatter) {
    COruUString x, y;
    for (long i = 0; points && i < count; ++i) {
        x.remove();
        y.remove();
        if (formatter) {
            formatter->double2str(points[i].x, x);
            formatter->double2str(points[i].y, y);
        }
        out.append(u"<POINT x=\"").append(x).append(u"\" y=\"").append(y).append(u"\" />\r\n");
    }
}
