// The engine's graphics: a map's display transformation, the elements of
// each kind drawn with a map (points, lines, polygons and texts with their
// symbols), the collections of custom graphics, and the map surrounds (the
// alternating scale bar and the marker north arrow). Each element and
// surround answers, for the image service that draws the map, the acetate
// OBJECT that draws as it does.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VelMapServer.h"

namespace vel {

namespace {

// Ten significant digits, with trailing zeros dropped: 0.50 gives "0.5" and 1234567.891 keeps its
// three decimals. A value needing more than ten digits before the point turns to exponent form, so
// 12345678901 gives "1.23456789e+10".
std::string gnum(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Flat x, y, x, y numbers become "x y" pairs joined by semicolons: {1, 2, 3, 4} gives "1 2;3 4".
// The i + 1 test drops an odd number left at the end instead of reading past it, and an empty list
// gives an empty string.
std::string gpairs(const std::vector<double>& xy) {
    std::string out;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (i)
            out += ";";
        out += gnum(xy[i]) + " " + gnum(xy[i + 1]);
    }
    return out;
}

// One object plays both the screen display and its transformation. It keeps no copy of the display
// state: the setters write through m_d into the frame it was made for, so a change is at once
// visible to whatever else reads that DocFrame.
class DisplayTransformation : public IDisplayTransformation,
                              public IScreenDisplay,
                              public WincomObject {
  public:
    // The frame must not be null and must belong to doc, because holding doc is what keeps the
    // reference to frame->display valid.
    DisplayTransformation(std::shared_ptr<Document> doc, DocFrame* frame)
        : m_doc(std::move(doc)), m_d(frame->display) {}
    WINCOM_UNKNOWN(IDisplayTransformation)
    void* findInterface(REFIID iid) override {
        // The casts matter with several interface bases: each base has its own address within the
        // object, so the void pointer must come from the very interface that was asked for.
        if (iid == IID_IDisplayTransformation)
            return static_cast<IDisplayTransformation*>(this);
        if (iid == IID_IScreenDisplay)
            return static_cast<IScreenDisplay*>(this);
        return nullptr;
    }
    // The display is its own transformation, so the caller gets another interface of this same
    // object.
    HRESULT get_DisplayTransformation(IDisplayTransformation** t) override {
        return putRef(t, static_cast<IDisplayTransformation*>(this));
    }
    HRESULT get_DeviceFrame(tagRECT* r) override {
        if (!r)
            return E_POINTER;
        *r = {m_d.frame[0], m_d.frame[1], m_d.frame[2], m_d.frame[3]};
        return S_OK;
    }
    HRESULT put_DeviceFrame(tagRECT* r) override {
        if (!r)
            return E_POINTER;
        // The frame is held as left, top, right, bottom, the order in which the conversions below
        // index it.
        m_d.frame[0] = r->left, m_d.frame[1] = r->top, m_d.frame[2] = r->right,
        m_d.frame[3] = r->bottom;
        return S_OK;
    }
    HRESULT get_VisibleBounds(IEnvelope** e) override {
        if (!e)
            return E_POINTER;
        *e = nullptr;
        // With no bounds set the result is S_FALSE and a null envelope. S_FALSE counts as success,
        // so a caller that tests with FAILED must also check the pointer.
        if (!m_d.hasBounds)
            return S_FALSE;
        Shape s;
        s.kind = ovinGeometryEnvelope;
        s.xmin = m_d.bounds[0], s.ymin = m_d.bounds[1], s.xmax = m_d.bounds[2],
        s.ymax = m_d.bounds[3];
        s.empty = false;
        CComPtr<IGeometry> g;
        // Attach takes over the reference that makeGeometry returns without adding one. The
        // QueryInterface below gives the caller a reference of its own, and g drops the first on
        // return.
        g.Attach(makeGeometry(s, m_d.reference));
        return g ? g->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(e)) : E_OUTOFMEMORY;
    }
    // A null envelope clears the extent. The old numbers stay in m_d.bounds but are not used while
    // hasBounds is false, and the pixel conversions then fail.
    HRESULT put_VisibleBounds(IEnvelope* e) override {
        if (!e) {
            m_d.hasBounds = false;
            return S_OK;
        }
        e->QueryCoords(&m_d.bounds[0], &m_d.bounds[1], &m_d.bounds[2], &m_d.bounds[3]);
        m_d.hasBounds = true;
        return S_OK;
    }
    HRESULT get_Resolution(double* dpi) override {
        if (!dpi)
            return E_POINTER;
        *dpi = m_d.dpi;
        return S_OK;
    }
    // The resolution is only stored here. The pixel conversions work from the frame and the bounds
    // and do not change with it.
    HRESULT put_Resolution(double dpi) override {
        m_d.dpi = dpi;
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** r) override {
        return putRef(r, m_d.reference.get());
    }
    HRESULT putref_SpatialReference(ISpatialReference* r) override {
        m_d.reference = r;
        return S_OK;
    }
    // The device pixel of a map point (its centre nearest), rows from the top.
    HRESULT FromMapPoint(IPoint* p, long* x, long* y) override {
        if (!p || !x || !y)
            return E_POINTER;
        // w and h are map units per pixel. With bounds 0 to 100 both ways and a frame of 0, 0,
        // 200, 200 both are 0.5, so the point (10, 90) falls in pixel (20, 20), y being counted
        // down from the top bound. floor rather than a plain cast sends a point just left of the
        // frame to -1, not 0. Nothing is clamped: a point on the right bound gives 200, one past
        // the last column.
        double w, h, mx, my;
        if (!scales(w, h))
            return fail(E_UNEXPECTED, "The display shows no map extent.");
        p->get_X(&mx);
        p->get_Y(&my);
        *x = long(std::floor(m_d.frame[0] + (mx - m_d.bounds[0]) / w));
        *y = long(std::floor(m_d.frame[1] + (m_d.bounds[3] - my) / h));
        return S_OK;
    }
    // The map point at the centre of a device pixel.
    HRESULT ToMapPoint(long x, long y, IPoint** p) override {
        if (!p)
            return E_POINTER;
        *p = nullptr;
        double w, h;
        if (!scales(w, h))
            return fail(E_UNEXPECTED, "The display shows no map extent.");
        // The half pixel moves from the pixel's corner to its centre, which lets FromMapPoint
        // return the same pixel. With a left bound of 0, a frame starting at 0 and w of 2, column
        // 10 gives x = 10.5 * 2 = 21, and 21 / 2 floors back to 10.
        Shape s;
        s.kind = ovinGeometryPoint;
        s.parts = {{m_d.bounds[0] + (double(x - m_d.frame[0]) + 0.5) * w,
                    m_d.bounds[3] - (double(y - m_d.frame[1]) + 0.5) * h}};
        s.empty = false;
        CComPtr<IGeometry> g;
        g.Attach(makeGeometry(s, m_d.reference));
        return g ? g->QueryInterface(IID_IPoint, reinterpret_cast<void**>(p)) : E_OUTOFMEMORY;
    }

  private:
    // Works out map units per pixel for each axis on its own, so pixels need not be square. It
    // returns false for missing bounds, for a frame without width or height, and for a flat or
    // inverted extent. Both conversions rely on this, as FromMapPoint divides by w and h.
    bool scales(double& w, double& h) const {
        double pw = m_d.frame[2] - m_d.frame[0], ph = m_d.frame[3] - m_d.frame[1];
        if (!m_d.hasBounds || pw <= 0 || ph <= 0)
            return false;
        w = (m_d.bounds[2] - m_d.bounds[0]) / pw;
        h = (m_d.bounds[3] - m_d.bounds[1]) / ph;
        return w > 0 && h > 0;
    }
    std::shared_ptr<Document> m_doc; // keeps the frame alive
    // A reference into the document's frame, not a copy; it is valid only as long as m_doc is
    // held.
    DocDisplay& m_d;
};

enum class ElementKind { Marker, Line, Polygon, Text };

// One class serves the four kinds. m_kind, fixed at construction, decides which kind-specific
// interface is offered and which tag compose writes. Geometry, symbol and text are kept as given
// and turned into markup only when the definition is asked for, so they may be set in any order.
class ElementObject : public IElement,
                      public IElementGeometry,
                      public IMarkerElement,
                      public ILineElement,
                      public IFillShapeElement,
                      public ITextElement,
                      public IElementProperties3,
                      public IGraphicElement,
                      public WincomObject {
  public:
    explicit ElementObject(ElementKind kind) : m_kind(kind) {}
    WINCOM_UNKNOWN(IElement)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IElement)
            return static_cast<IElement*>(this);
        if (iid == IID_IElementGeometry)
            return static_cast<IElementGeometry*>(this);
        if (iid == IID_IElementProperties3)
            return static_cast<IElementProperties3*>(this);
        if (iid == IID_IGraphicElement)
            return static_cast<IGraphicElement*>(this);
        // The kind-specific interfaces are refused for other kinds, so a line element asked for
        // IMarkerElement answers null although the class inherits it. Callers can thus tell the
        // kind by asking.
        if (m_kind == ElementKind::Marker && iid == IID_IMarkerElement)
            return static_cast<IMarkerElement*>(this);
        if (m_kind == ElementKind::Line && iid == IID_ILineElement)
            return static_cast<ILineElement*>(this);
        if (m_kind == ElementKind::Polygon && iid == IID_IFillShapeElement)
            return static_cast<IFillShapeElement*>(this);
        if (m_kind == ElementKind::Text && iid == IID_ITextElement)
            return static_cast<ITextElement*>(this);
        return nullptr;
    }
    // A definition set here takes the place of the composed one and hides geometry, symbol and
    // text. Setting an empty one brings composing back.
    HRESULT put_Definition(BSTR object) override {
        m_definition = utf8(object);
        return S_OK;
    }
    HRESULT get_Definition(BSTR* object) override {
        // A composed definition read this way has pixel units. Map units come only through
        // elementObjects, which calls compose itself.
        return putBstr(object, m_definition.empty() ? compose(false) : m_definition);
    }
    HRESULT putref_Geometry(IGeometry* g) override {
        m_geometry = g;
        return S_OK;
    }
    HRESULT get_Geometry(IGeometry** g) override { return putRef(g, m_geometry.get()); }
    // Each symbol interface needs its own overload, but all four end in keep, which stores the
    // symbol under the common ISymbol interface. Composing then need not know its kind.
    HRESULT putref_Symbol(IMarkerSymbol* s) override { return keep(s); }
    HRESULT putref_Symbol(ILineSymbol* s) override { return keep(s); }
    HRESULT putref_Symbol(IFillSymbol* s) override { return keep(s); }
    HRESULT putref_Symbol(ITextSymbol* s) override { return keep(s); }
    HRESULT put_Text(BSTR text) override {
        m_text = utf8(text);
        return S_OK;
    }
    HRESULT put_AnchorPoint(long anchor) override {
        m_anchor = anchor;
        return S_OK;
    }

    // The acetate objects of the element (one a part), in map units or in
    // image pixels from the lower left.
    std::string compose(bool mapUnits) const {
        if (!m_definition.empty())
            return m_definition;
        Shape shape;
        if (!m_geometry || !shapeOf(m_geometry, shape))
            return {};
        std::string symbol = definitionOf(m_symbol.get());
        std::string head =
            std::string("<OBJECT units=\"") + (mapUnits ? "database" : "pixel") + "\">";
        std::string out;
        // An envelope has its corners in separate fields, so it is rewritten as one part running
        // lower left, upper left, upper right, lower right. The envelope 0, 0 to 10, 5 becomes "0
        // 0;0 5;10 5;10 0". The first corner is not repeated at the end.
        if (shape.kind == ovinGeometryEnvelope) {
            shape.parts = {{shape.xmin, shape.ymin, shape.xmin, shape.ymax, shape.xmax, shape.ymax,
                            shape.xmax, shape.ymin}};
        }
        for (const auto& part : shape.parts) {
            // A part with fewer than two numbers holds no point. Skipping it also keeps part[0]
            // and part[1] in the text case within range.
            if (part.size() < 2)
                continue;
            switch (m_kind) {
            case ElementKind::Marker:
                // Each point gets an OBJECT of its own, so a part of three points draws the symbol
                // three times.
                for (size_t i = 0; i + 1 < part.size(); i += 2)
                    out += head + "<POINT coords=\"" + gnum(part[i]) + " " + gnum(part[i + 1]) +
                           "\">" + symbol + "</POINT></OBJECT>";
                break;
            case ElementKind::Line:
                out +=
                    head + "<LINE coords=\"" + gpairs(part) + "\">" + symbol + "</LINE></OBJECT>";
                break;
            case ElementKind::Polygon:
                out += head + "<POLYGON coords=\"" + gpairs(part) + "\">" + symbol +
                       "</POLYGON></OBJECT>";
                break;
            case ElementKind::Text:
                // The label is free text inside an attribute, so it must be escaped. The symbol is
                // markup already and goes in as it is.
                out += head + "<TEXT coords=\"" + gnum(part[0]) + " " + gnum(part[1]) +
                       "\" label=\"" + xmlEscape(m_text) + "\">" + symbol + "</TEXT></OBJECT>";
                // A text is placed at the first point of the first usable part. Returning here
                // keeps a geometry of several parts from repeating the label.
                return out;
            }
        }
        return out;
    }

  private:
    HRESULT keep(IUnknown* symbol) {
        // The old symbol must be released first, since QueryInterface writes straight into the
        // pointer and would otherwise leak the reference held there. Passing null therefore just
        // clears the symbol.
        m_symbol.Release();
        if (symbol)
            symbol->QueryInterface(IID_ISymbol, reinterpret_cast<void**>(&m_symbol));
        return S_OK;
    }
    ElementKind m_kind;
    std::string m_definition;
    CComPtr<IGeometry> m_geometry;
    CComPtr<ISymbol> m_symbol;
    std::string m_text;
    long m_anchor = 6;
};

// An ordered list that holds a reference to each element. Adding the same element twice stores it
// twice.
class GraphicElements : public IGraphicElements, public WincomObject {
  public:
    WINCOM_UNKNOWN(IGraphicElements)
    void* findInterface(REFIID iid) override {
        return iid == IID_IGraphicElements ? static_cast<IGraphicElements*>(this) : nullptr;
    }
    HRESULT Add(IGraphicElement* e) override {
        if (!e)
            return E_INVALIDARG;
        items.emplace_back(e);
        return S_OK;
    }
    HRESULT get_Count(long* n) override {
        if (!n)
            return E_POINTER;
        *n = long(items.size());
        return S_OK;
    }
    HRESULT get_Element(long i, IGraphicElement** e) override {
        // Indexes start at 0. The negative test comes before the cast to size_t, which would turn
        // -1 into a huge number.
        if (i < 0 || size_t(i) >= items.size())
            return E_INVALIDARG;
        return putRef(e, items[size_t(i)].get());
    }
    std::vector<CComPtr<IGraphicElement>> items;
};

// The north arrow's glyphs of the engine's arrow font, by the request's
// arrow type 1 to 8.
const long kArrowGlyphs[] = {173, 167, 177, 176, 178, 182, 180, 179};

// One class serves both the scale bar and the north arrow. m_scaleBar, fixed at construction,
// decides which symbol is created, which interfaces are offered and which branch of compose runs.
// m_label is filled at the start only for a bar, m_marker only for an arrow.
class Surround : public IMapSurround,
                 public IScaleBar,
                 public INorthArrow,
                 public IMarkerNorthArrow,
                 public WincomObject {
  public:
    explicit Surround(bool scaleBar) : m_scaleBar(scaleBar) {
        IUnknown* text = nullptr;
        // The default symbol comes from the class registry, so the symbol classes must be
        // registered before a surround is made. If creation fails the members stay null, and
        // compose then leaves out the font attributes or falls back to arrow type 1.
        AfCreateInstance(scaleBar ? CLSID_TextSymbol : CLSID_CharacterMarkerSymbol, nullptr,
                         CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&text));
        if (text) {
            if (scaleBar)
                text->QueryInterface(IID_ITextSymbol, reinterpret_cast<void**>(&m_label));
            else
                text->QueryInterface(IID_IMarkerSymbol, reinterpret_cast<void**>(&m_marker));
            // m_label or m_marker now holds its own reference, so the one from creation is given
            // back.
            text->Release();
        }
        // Only an arrow gets here with a marker. It starts on the first glyph, which compose
        // reports as type 1.
        if (m_marker) {
            CComPtr<ICharacterMarkerSymbol> c;
            m_marker->QueryInterface(IID_ICharacterMarkerSymbol, reinterpret_cast<void**>(&c));
            if (c)
                c->put_CharacterIndex(kArrowGlyphs[0]);
        }
    }
    WINCOM_UNKNOWN(IMapSurround)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IMapSurround)
            return static_cast<IMapSurround*>(this);
        // IMapSurround is offered by both kinds; the others depend on the flag, so a bar asked for
        // INorthArrow answers null.
        if (m_scaleBar && iid == IID_IScaleBar)
            return static_cast<IScaleBar*>(this);
        if (!m_scaleBar && iid == IID_INorthArrow)
            return static_cast<INorthArrow*>(this);
        if (!m_scaleBar && iid == IID_IMarkerNorthArrow)
            return static_cast<IMarkerNorthArrow*>(this);
        return nullptr;
    }
    // IScaleBar
    HRESULT putref_BarColor(IColor* c) override {
        m_barColor = c;
        return S_OK;
    }
    HRESULT put_BarHeight(double h) override {
        m_barHeight = h;
        return S_OK;
    }
    HRESULT put_Divisions(long) override { return S_OK; }
    HRESULT put_Subdivisions(long) override { return S_OK; }
    HRESULT put_LabelGap(double) override { return S_OK; }
    HRESULT put_UnitLabelGap(double) override { return S_OK; }
    HRESULT put_LabelPosition(long) override { return S_OK; }
    // Hands out the symbol that compose reads, so a caller who changes its font changes the next
    // scale bar drawn.
    HRESULT get_LabelSymbol(ITextSymbol** s) override { return putRef(s, m_label.get()); }
    HRESULT putref_LabelSymbol(ITextSymbol* s) override {
        m_label = s;
        return S_OK;
    }
    HRESULT putref_UnitLabelSymbol(ITextSymbol*) override { return S_OK; }
    HRESULT put_LabelFrequency(long) override { return S_OK; }
    HRESULT put_DivisionsBeforeZero(long) override { return S_OK; }
    HRESULT put_ResizeHint(long) override { return S_OK; }
    HRESULT put_Units(long u) override {
        m_units = u;
        return S_OK;
    }
    HRESULT put_Division(double d) override {
        m_division = d;
        return S_OK;
    }
    // INorthArrow
    HRESULT put_Angle(double a) override {
        m_angle = a;
        return S_OK;
    }
    HRESULT put_Size(double points) override {
        m_size = points;
        return S_OK;
    }
    HRESULT get_MarkerSymbol(IMarkerSymbol** s) override { return putRef(s, m_marker.get()); }
    HRESULT putref_MarkerSymbol(IMarkerSymbol* s) override {
        m_marker = s;
        return S_OK;
    }

    // The acetate object at the pixel (x from the left, y from the bottom).
    std::string compose(double x, double y, long mapUnits, double dpi, double unitsPerPixel) const {
        std::string coords = gnum(x) + " " + gnum(y);
        if (!m_scaleBar) {
            // The arrow's type is found by looking up the marker's glyph in kArrowGlyphs: 176
            // stands at index 3, so it gives type 4. A glyph not in the table, or a marker that is
            // no character marker, gives type 1.
            long glyph = kArrowGlyphs[0];
            CComPtr<ICharacterMarkerSymbol> c;
            if (m_marker)
                m_marker->QueryInterface(IID_ICharacterMarkerSymbol, reinterpret_cast<void**>(&c));
            if (c)
                c->get_CharacterIndex(&glyph);
            long type = 1;
            for (long i = 0; i < 8; ++i)
                if (kArrowGlyphs[i] == glyph)
                    type = i + 1;
            // The size is held in points and written in whole pixels: 24 points at 96 dpi is 24 *
            // 96 / 72 = 32. The angle is written with its sign turned, so 30 goes out as -30.
            return "<OBJECT units=\"pixel\"><NORTHARROW coords=\"" + coords + "\" type=\"" +
                   std::to_string(type) + "\" size=\"" + gnum(std::round(m_size * dpi / 72.0)) +
                   "\" angle=\"" + gnum(-m_angle) + "\" /></OBJECT>";
        }
        // Indexed by the unit code, 0 to 12, in the same order as the meters table below. The two
        // must be changed together.
        static const char* const names[] = {
            "unknown",    "inches",          "points",      "feet",        "yards",
            "miles",      "nautical_miles",  "millimeters", "centimeters", "meters",
            "kilometers", "decimal_degrees", "decimeters"};
        // Codes outside the table become "unknown" rather than reading past its end.
        auto name = [&](long u) { return u >= 0 && u <= 12 ? names[u] : "unknown"; };
        CComPtr<ISymbol> labelSymbol;
        if (m_label)
            m_label->QueryInterface(IID_ISymbol, reinterpret_cast<void**>(&labelSymbol));
        std::string text = definitionOf(labelSymbol.get());
        // Cuts a whole attribute out of the symbol's markup, leading space and quotes included,
        // such as ' font="Arial"', ready to be appended to the tag. The space before and the '="'
        // after the name keep "font" from matching "fontsize". An absent attribute gives an empty
        // string.
        auto pick = [&](const char* attribute) {
            size_t at = text.find(std::string(" ") + attribute + "=\"");
            if (at == std::string::npos)
                return std::string();
            // The 3 counts the space, the equals sign and the opening quote, so the search starts
            // at the first character of the value and finds the closing quote.
            size_t end = text.find('"', at + std::strlen(attribute) + 3);
            return text.substr(at, end + 1 - at);
        };
        // These values colour the bar when no colour has been set.
        long r = 255, g = 162, b = 115;
        if (m_barColor) {
            m_barColor->get_Red(&r);
            m_barColor->get_Green(&g);
            m_barColor->get_Blue(&b);
        }
        // The bar is one division long on the map.
        static const double meters[] = {0,        0.0254,        0.0254 / 72, 0.3048, 0.9144,
                                        1609.344, 1852,          0.001,       0.01,   1,
                                        1000,     111319.490793, 0.1};
        // Metres in one unit of the bar and in one unit of the map. A bar unit outside 1 to 12
        // counts as miles, a map unit outside it as metres. A decimal degree has one fixed length
        // here, whatever the latitude of the map.
        double from = m_units >= 1 && m_units <= 12 ? meters[m_units] : meters[5];
        double to = mapUnits >= 1 && mapUnits <= 12 ? meters[mapUnits] : 1;
        // The division goes from the bar's units to metres, to map units, to pixels. Ten miles on
        // a map in metres at 100 units per pixel is 10 * 1609.344 / 1 / 100 = 160.9, written as
        // 161. Without a positive unitsPerPixel the length is 130 pixels, which also avoids
        // dividing by zero.
        double screen = unitsPerPixel > 0 ? m_division * from / to / unitsPerPixel : 130;
        return "<OBJECT units=\"pixel\"><SCALEBAR coords=\"" + coords + "\" screenlength=\"" +
               gnum(std::round(screen)) + "\" distance=\"" + gnum(m_division) + "\" barwidth=\"" +
               gnum(m_barHeight) + "\" barcolor=\"" + std::to_string(r) + "," + std::to_string(g) +
               "," + std::to_string(b) + "\" mapunits=\"" + name(mapUnits) + "\" scaleunits=\"" +
               name(m_units) + "\"" + pick("font") + pick("fontstyle") + pick("fontsize") +
               pick("fontcolor") + " /></OBJECT>";
    }

  private:
    bool m_scaleBar;
    CComPtr<IColor> m_barColor;
    double m_barHeight = 5;
    CComPtr<ITextSymbol> m_label;
    CComPtr<IMarkerSymbol> m_marker;
    // An index into the unit tables of compose; 5 is miles.
    long m_units = 5;
    double m_division = 0;
    double m_angle = 0, m_size = 24;
};

// The kind is a template argument so that each instance is a plain function without parameters, as
// registration needs. The cast to IElement picks one of the object's several IUnknown bases; a
// direct conversion would be ambiguous.
template <ElementKind K> IUnknown* makeElement() {
    return static_cast<IElement*>(new ElementObject(K));
}

} // namespace

IScreenDisplay* newScreenDisplay(const std::shared_ptr<Document>& doc, DocFrame* frame) {
    return static_cast<IScreenDisplay*>(new DisplayTransformation(doc, frame));
}

// An element of this engine is composed in the units asked for. Any other implementation of
// IElement supplies its own definition, on which mapUnits has no effect. Null, or an object that
// is no element, gives an empty string.
std::string elementObjects(IUnknown* element, bool mapUnits) {
    CComPtr<IElement> e;
    if (!element || FAILED(element->QueryInterface(IID_IElement, reinterpret_cast<void**>(&e))))
        return {};
    if (auto* k = dynamic_cast<ElementObject*>(e.get()))
        return k->compose(mapUnits);
    CComBSTR text;
    e->get_Definition(&text);
    return utf8(text);
}

std::string surroundObject(IMapSurround* surround, long x, long yFromTop, long height,
                           long mapUnits, double dpi, double unitsPerPixel) {
    // A legend is an IMapSurround too but not a Surround, so it gives an empty string here; its
    // settings go out through legendAttributes.
    auto* s = dynamic_cast<Surround*>(surround);
    if (!s)
        return {};
    // compose counts y from the bottom, so the row is turned over: 30 from the top of an image 400
    // high becomes 370.
    return s->compose(double(x), double(height - yFromTop), mapUnits, dpi, unitsPerPixel);
}

// ---------------------------------------------------------------- legends

namespace {

// Returns a reference that the caller owns, which the constructors below take over with Attach.
// The result is null if the text symbol class cannot be created.
ITextSymbol* newTextSymbol() {
    ITextSymbol* text = nullptr;
    IUnknown* made = nullptr;
    AfCreateInstance(CLSID_TextSymbol, nullptr, CLSCTX_ALL, IID_IUnknown,
                     reinterpret_cast<void**>(&made));
    if (made) {
        made->QueryInterface(IID_ITextSymbol, reinterpret_cast<void**>(&text));
        made->Release();
    }
    return text;
}

class Uid : public IUID, public WincomObject {
  public:
    // The variant must be initialised before the first put_Value, because VariantCopy clears its
    // destination and would otherwise free whatever random content it found.
    Uid() { VariantInit(&m_value); }
    ~Uid() override { VariantClear(&m_value); }
    WINCOM_UNKNOWN(IUID)
    void* findInterface(REFIID iid) override {
        return iid == IID_IUID ? static_cast<IUID*>(this) : nullptr;
    }
    HRESULT put_Value(VARIANT value) override { return VariantCopy(&m_value, &value); }
    HRESULT get_Value(VARIANT* value) override {
        if (!value)
            return E_POINTER;
        // The caller's variant is treated as uninitialised, so anything it held is overwritten
        // without being freed. The caller receives a copy of its own to clear.
        VariantInit(value);
        return VariantCopy(value, &m_value);
    }

  private:
    VARIANT m_value;
};

// The text symbols of a legend's parts.
class LegendClassFormat : public ILegendClassFormat, public WincomObject {
  public:
    LegendClassFormat() { m_label.Attach(newTextSymbol()); }
    WINCOM_UNKNOWN(ILegendClassFormat)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILegendClassFormat ? static_cast<ILegendClassFormat*>(this) : nullptr;
    }
    HRESULT get_LabelSymbol(ITextSymbol** s) override { return putRef(s, m_label.get()); }
    HRESULT putref_LabelSymbol(ITextSymbol* s) override {
        m_label = s;
        return S_OK;
    }
    CComPtr<ITextSymbol> m_label;
};

// Starts with a name symbol and a class format already in place, so a caller can fetch and change
// them without setting new ones. The members are public because legendAttributes reads them
// directly.
class LegendItem : public ILegendItem, public WincomObject {
  public:
    LegendItem() {
        m_name.Attach(newTextSymbol());
        m_classes.Attach(new LegendClassFormat);
    }
    WINCOM_UNKNOWN(ILegendItem)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILegendItem ? static_cast<ILegendItem*>(this) : nullptr;
    }
    HRESULT get_LayerNameSymbol(ITextSymbol** s) override { return putRef(s, m_name.get()); }
    HRESULT putref_LayerNameSymbol(ITextSymbol* s) override {
        m_name = s;
        return S_OK;
    }
    HRESULT get_LegendClassFormat(ILegendClassFormat** f) override {
        return putRef(f, m_classes.get());
    }
    HRESULT putref_LegendClassFormat(ILegendClassFormat* f) override {
        m_classes = f;
        return S_OK;
    }
    CComPtr<ITextSymbol> m_name;
    CComPtr<ILegendClassFormat> m_classes;
};

class LegendFormat : public ILegendFormat, public WincomObject {
  public:
    LegendFormat() { m_title.Attach(newTextSymbol()); }
    WINCOM_UNKNOWN(ILegendFormat)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILegendFormat ? static_cast<ILegendFormat*>(this) : nullptr;
    }
    HRESULT get_TitleSymbol(ITextSymbol** s) override { return putRef(s, m_title.get()); }
    HRESULT putref_TitleSymbol(ITextSymbol* s) override {
        m_title = s;
        return S_OK;
    }
    HRESULT put_DefaultPatchWidth(double w) override {
        m_patchWidth = w;
        return S_OK;
    }
    HRESULT put_DefaultPatchHeight(double h) override {
        m_patchHeight = h;
        return S_OK;
    }
    CComPtr<ITextSymbol> m_title;
    double m_patchWidth = 0, m_patchHeight = 0; // 0: the engine's
};

// Holds the settings of a legend but composes no object of its own: legendAttributes reads the
// fields and writes them as request attributes. The number of items is fixed at construction, and
// zero or less gives none.
class Legend : public ILegend, public IMapSurround, public WincomObject {
  public:
    explicit Legend(long items) {
        m_format.Attach(new LegendFormat);
        for (long i = 0; i < items; ++i) {
            m_items.emplace_back();
            m_items.back().Attach(new LegendItem);
        }
    }
    WINCOM_UNKNOWN(ILegend)
    void* findInterface(REFIID iid) override {
        if (iid == IID_ILegend)
            return static_cast<ILegend*>(this);
        if (iid == IID_IMapSurround)
            return static_cast<IMapSurround*>(this);
        return nullptr;
    }
    HRESULT put_Title(BSTR title) override {
        m_title = utf8(title);
        m_hasTitle = true;
        return S_OK;
    }
    HRESULT get_Format(ILegendFormat** f) override { return putRef(f, m_format.get()); }
    HRESULT putref_Format(ILegendFormat* f) override {
        // Null is refused, so the legend keeps the format it has and m_format stays set from the
        // constructor on.
        if (!f)
            return E_INVALIDARG;
        m_format = f;
        return S_OK;
    }
    HRESULT get_ItemCount(long* n) override {
        if (!n)
            return E_POINTER;
        *n = long(m_items.size());
        return S_OK;
    }
    HRESULT get_Item(long i, ILegendItem** item) override {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        if (i < 0 || size_t(i) >= m_items.size())
            return E_INVALIDARG;
        return putRef(item, m_items[size_t(i)].get());
    }
    std::string m_title;
    // Tells a title set to empty text, which is still written as title="", from one never set,
    // which is left out.
    bool m_hasTitle = false;
    CComPtr<ILegendFormat> m_format;
    std::vector<CComPtr<ILegendItem>> m_items;
};

// An attribute of a symbol's request-protocol element ("" when absent).
std::string symbolAttribute(ITextSymbol* text, const char* name) {
    CComPtr<ISymbol> symbol;
    if (!text || FAILED(text->QueryInterface(IID_ISymbol, reinterpret_cast<void**>(&symbol))))
        return std::string();
    const std::string element = definitionOf(symbol);
    // The leading space and the '="' make the match exact, so "font" does not find "fontsize".
    // From ' fontsize="12"' the result is 12 alone, whereas the pick helper in Surround keeps the
    // name and quotes.
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = element.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + key.size(), to = element.find('"', from);
    return to == std::string::npos ? std::string() : element.substr(from, to - from);
}

std::string sizeAttribute(const char* name, ITextSymbol* text) {
    const std::string size = symbolAttribute(text, "fontsize");
    double v = 0;
    // Only a size above 0 and up to 1000 passes. Writing the test as !(v > 0) also turns away a
    // value that is not a number. sscanf reads the leading number, so "11.6" is accepted and
    // rounded to 12 below.
    if (size.empty() || std::sscanf(size.c_str(), "%lf", &v) != 1 || !(v > 0) || v > 1000)
        return std::string();
    return std::string(" ") + name + "=\"" + std::to_string(long(std::lround(v))) + "\"";
}

} // namespace

IUnknown* newLegendSurround(long items) {
    // Legend has two interface bases, so the cast goes through ILegend to settle which IUnknown is
    // returned.
    return static_cast<IUnknown*>(static_cast<ILegend*>(new Legend(items)));
}

// Returns attributes that each begin with a space, to be appended inside a tag. What is unset or
// out of range is left out, so a legend nobody has touched adds no title or swatch size. An
// ILegend of another class gives an empty string.
std::string legendAttributes(ILegend* legendIn) {
    auto* legend = dynamic_cast<Legend*>(legendIn);
    if (!legend)
        return std::string();
    std::string out;
    if (legend->m_hasTitle)
        out += " title=\"" + xmlEscape(legend->m_title) + "\"";
    // A format supplied by the caller may be another implementation. The cast then gives null, and
    // its font and swatch settings are skipped while title and items are still written.
    auto* format = dynamic_cast<LegendFormat*>(legend->m_format.get());
    if (format) {
        // The face is copied from the symbol's markup, in the form it has there, whereas the title
        // above is plain text and has to be escaped.
        const std::string face = symbolAttribute(format->m_title, "font");
        if (!face.empty())
            out += " font=\"" + face + "\"";
        out += sizeAttribute("titlefontsize", format->m_title);
        // 0 means not set, so nothing is written for it; a width above 1000 is left out as well. A
        // width of 24.6 is written as 25.
        if (format->m_patchWidth > 0 && format->m_patchWidth <= 1000)
            out +=
                " swatchwidth=\"" + std::to_string(long(std::lround(format->m_patchWidth))) + "\"";
        if (format->m_patchHeight > 0 && format->m_patchHeight <= 1000)
            out += " swatchheight=\"" + std::to_string(long(std::lround(format->m_patchHeight))) +
                   "\"";
    }
    // The attributes hold one layer size and one value size for the whole legend, so the first
    // item speaks for all of them. Symbols set on later items have no effect here.
    if (!legend->m_items.empty()) {
        auto* item = dynamic_cast<LegendItem*>(legend->m_items[0].get());
        if (item) {
            out += sizeAttribute("layerfontsize", item->m_name);
            auto* classes = dynamic_cast<LegendClassFormat*>(item->m_classes.get());
            if (classes)
                out += sizeAttribute("valuefontsize", classes->m_label);
        }
    }
    return out;
}

// Makes the classes of this unit creatable by their ids. The factories run only when an object is
// created, so the order of these calls does not matter. Legends are not registered, since
// newLegendSurround needs the number of items.
void registerGraphicClasses() {
    WincomRegisterClass(CLSID_UID, [] { return static_cast<IUnknown*>(new Uid); });
    WincomRegisterClass(CLSID_MarkerElement, makeElement<ElementKind::Marker>);
    WincomRegisterClass(CLSID_LineElement, makeElement<ElementKind::Line>);
    WincomRegisterClass(CLSID_PolygonElement, makeElement<ElementKind::Polygon>);
    WincomRegisterClass(CLSID_TextElement, makeElement<ElementKind::Text>);
    WincomRegisterClass(CLSID_GraphicElements, [] {
        return static_cast<IUnknown*>(static_cast<IGraphicElements*>(new GraphicElements));
    });
    // The two surrounds share a class and differ only in the flag passed: true makes the scale
    // bar, false the north arrow.
    WincomRegisterClass(CLSID_AlternatingScaleBar, [] {
        return static_cast<IUnknown*>(static_cast<IMapSurround*>(new Surround(true)));
    });
    WincomRegisterClass(CLSID_MarkerNorthArrow, [] {
        return static_cast<IUnknown*>(static_cast<IMapSurround*>(new Surround(false)));
    });
}

} // namespace vel
