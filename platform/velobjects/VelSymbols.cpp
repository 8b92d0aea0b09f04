// The engine's symbols of each kind (markers, lines, fills, gradients and
// texts) with their dash templates, colour ramps, text backgrounds and
// pictures. The engine draws through the image service, so each symbol
// answers, as its definition, the request-protocol symbol element that
// draws as it does.

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "VelMapServer.h"
#include "VelObjectsImpl.h"

namespace vel {

namespace {

// Ten significant digits with no trailing zeros: 3.0 becomes "3" and 0.25 stays "0.25". Very large
// or very small values turn to exponent form, which still fits the buffer.
std::string numText(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// A null colour reads as black, "0,0,0". The composed elements rely on this, since a symbol that
// was never given a colour passes null here.
std::string rgbText(IColor* color) {
    long r = 0, g = 0, b = 0;
    if (color) {
        color->get_Red(&r);
        color->get_Green(&g);
        color->get_Blue(&b);
    }
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// The colour's opacity (its transparency byte: 255 opaque).
double opacityOf(IColor* color) {
    // Opaque is the starting value, so a null colour yields 1.0 and opacityXmlAttr then writes
    // nothing for it.
    uint8_t byte = 255;
    if (color)
        color->get_Transparency(&byte);
    return double(byte) / 255.0;
}

// The leading space lets callers join attributes straight onto an element name or onto each other.
// The value is escaped here, so callers must pass raw text; escaping it beforehand would double
// it. The name is written as given.
std::string xmlAttr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlEscape(value) + "\"";
}

// Written only for colours that are not fully opaque, rounded to three decimals: byte 128 gives
// 128/255 = 0.50196 and so "0.502". The number is an opacity, 0 being invisible, even where the
// attribute's name says transparency.
std::string opacityXmlAttr(const char* name, IColor* color) {
    double o = opacityOf(color);
    return o < 1.0 ? xmlAttr(name, numText(std::round(o * 1000) / 1000)) : std::string();
}

// A picture file the engine loaded (the image service draws it by path).
class PictureFile : public IPictureDisp, public WincomObject {
  public:
    // Holds nothing but the path. The file is not kept open, and its contents are not read again
    // by this class.
    explicit PictureFile(std::string path) : m_path(std::move(path)) {}
    WINCOM_UNKNOWN(IPictureDisp)
    void* findInterface(REFIID iid) override {
        return iid == IID_IPictureDisp ? static_cast<IPictureDisp*>(this) : nullptr;
    }
    // There are no pixels to hand out: the pointer is set to null and the call fails. A picture
    // fill therefore tests for this class, and takes its path, before it asks any picture for a
    // bitmap.
    HRESULT get_Bitmap(const WincomBitmap** bitmap) override {
        if (!bitmap)
            return E_POINTER;
        *bitmap = nullptr;
        return E_NOTIMPL;
    }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// The way from a file name to a PictureFile. It keeps no state itself, so one object can load any
// number of pictures.
class RasterPicture : public IRasterPicture, public WincomObject {
  public:
    WINCOM_UNKNOWN(IRasterPicture)
    void* findInterface(REFIID iid) override {
        return iid == IID_IRasterPicture ? static_cast<IRasterPicture*>(this) : nullptr;
    }
    // A regular file that begins as a PNG, JPEG or GIF does.
    HRESULT LoadPicture(BSTR path, IPictureDisp** picture) override {
        // The out pointer is cleared before the file is looked at, so a refused file leaves the
        // caller with null and not with an old pointer.
        if (!picture)
            return E_POINTER;
        *picture = nullptr;
        std::string file = utf8(path);
        struct stat st;
        // The empty name is refused first, then a path that cannot be queried, then anything that
        // is not a regular file, such as a directory. All three give the same error text.
        if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail(E_INVALIDARG, "The picture file does not exist.");
        std::ifstream in(file, std::ios::binary);
        // Zeroed so that a file shorter than eight bytes, or one that cannot be opened, leaves
        // zeros behind. These match none of the signatures below, so such a file is refused
        // without a separate read check.
        unsigned char head[8] = {0};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        // Only the leading bytes decide; the extension plays no part, and the rest of the picture
        // is not examined.
        bool png = head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
        bool jpeg = head[0] == 0xFF && head[1] == 0xD8;
        bool gif = head[0] == 'G' && head[1] == 'I' && head[2] == 'F';
        if (!png && !jpeg && !gif)
            return fail(E_INVALIDARG, "The picture file is not a PNG, JPEG or GIF picture.");
        *picture = new PictureFile(file);
        return S_OK;
    }
};

// A list of mark and gap pairs with an interval. KindSymbol casts back to this class and reads the
// fields directly, in two ways: a line takes its dash type from the elements, a hash line takes
// its tick spacing from the interval.
class Template : public ITemplate, public WincomObject {
  public:
    WINCOM_UNKNOWN(ITemplate)
    void* findInterface(REFIID iid) override {
        return iid == IID_ITemplate ? static_cast<ITemplate*>(this) : nullptr;
    }
    // Empties the pairs only; the interval keeps its value. A line whose template has no pairs
    // gets no type attribute.
    HRESULT ClearPatternElements() override {
        elements.clear();
        return S_OK;
    }
    // Pairs keep the order in which they were added. Their number picks the dash type, and the
    // mark length matters when there is a single pair.
    HRESULT AddPatternElement(double mark, double gap) override {
        elements.emplace_back(mark, gap);
        return S_OK;
    }
    HRESULT put_Interval(double v) override {
        interval = v;
        return S_OK;
    }
    std::vector<std::pair<double, double>> elements;
    // A hash line with a fresh template therefore gets interval 1, while one with no template at
    // all gets 8.
    double interval = 1;
};

// Keeps the two end colours that a gradient fill writes as its start and finish. A ramp with an
// end left null gives black at that end.
class ColorRamp : public IAlgorithmicColorRamp, public WincomObject {
  public:
    WINCOM_UNKNOWN(IAlgorithmicColorRamp)
    void* findInterface(REFIID iid) override {
        // One pointer answers both ids, because a gradient fill takes its ramp as the general
        // IColorRamp and later casts it back to this class.
        if (iid == IID_IColorRamp || iid == IID_IAlgorithmicColorRamp)
            return static_cast<IAlgorithmicColorRamp*>(this);
        return nullptr;
    }
    HRESULT put_Algorithm(long a) override {
        algorithm = a;
        return S_OK;
    }
    HRESULT putref_FromColor(IColor* c) override {
        from = c;
        return S_OK;
    }
    HRESULT putref_ToColor(IColor* c) override {
        to = c;
        return S_OK;
    }
    long algorithm = 0;
    CComPtr<IColor> from, to;
};

// The background of a text. Of all it accepts, the fill symbol is what a text symbol reads: that
// fill's colour becomes the text's blockout colour.
class Callout : public IBalloonCallout,
                public ITextMargins,
                public ITextBackground,
                public WincomObject {
  public:
    WINCOM_UNKNOWN(IBalloonCallout)
    void* findInterface(REFIID iid) override {
        // Each id needs the cast to its own base. The bases lie at different addresses in the
        // object, and once the pointer is returned as void* nothing can adjust it.
        if (iid == IID_IBalloonCallout)
            return static_cast<IBalloonCallout*>(this);
        if (iid == IID_ITextMargins)
            return static_cast<ITextMargins*>(this);
        if (iid == IID_ITextBackground)
            return static_cast<ITextBackground*>(this);
        return nullptr;
    }
    HRESULT put_LeaderTolerance(double) override { return S_OK; }
    HRESULT putref_AnchorPoint(IPoint*) override { return S_OK; }
    HRESULT put_Style(long) override { return S_OK; }
    // The fill is shared with the caller, so a colour set on it later still shows the next time
    // the text's element is composed. Null takes the blockout away.
    HRESULT putref_Symbol(IFillSymbol* s) override {
        symbol = s;
        return S_OK;
    }
    HRESULT PutMargins(double, double, double, double) override { return S_OK; }
    CComPtr<IFillSymbol> symbol;
};

// The order matters. findInterface tells markers, lines and fills apart by comparing enumerators,
// so a new kind must stand inside its group's range: up to PictureMarker, SimpleLine to
// MultiLayerLine, SimpleFill to GradientFill.
enum class Kind {
    SimpleMarker,
    CharacterMarker,
    PictureMarker,
    SimpleLine,
    CartographicLine,
    HashLine,
    MultiLayerLine,
    SimpleFill,
    LineFill,
    MultiLayerFill,
    PictureFill,
    GradientFill,
    Text
};

// One class serves every kind of symbol. The setters store into common fields, m_kind decides
// which interfaces a caller can reach, and compose() turns the fields that matter for the kind
// into the request element. A new property needs its setter, its field and its place in compose().
class KindSymbol : public ISimpleFillSymbol,
                   public IMarkerSymbol,
                   public ISimpleMarkerSymbol,
                   public ICharacterMarkerSymbol,
                   public IPictureMarkerSymbol,
                   public ILineSymbol,
                   public ICartographicLineSymbol,
                   public ILineProperties,
                   public IHashLineSymbol,
                   public IMultiLayerLineSymbol,
                   public IFillSymbol,
                   public ILineFillSymbol,
                   public IMultiLayerFillSymbol,
                   public ILayerColorLock,
                   public IPictureFillSymbol,
                   public IGradientFillSymbol,
                   public ITextSymbol,
                   public IFormattedTextSymbol,
                   public IClone,
                   public WincomObject {
  public:
    // Fills and hash lines create a further symbol here. The nesting stops at once, since a
    // SimpleLine creates none.
    explicit KindSymbol(Kind kind) : m_kind(kind) {
        if (kind == Kind::SimpleFill || kind == Kind::LineFill || kind == Kind::MultiLayerFill ||
            kind == Kind::PictureFill || kind == Kind::GradientFill) {
            // A fill has a thin black outline until it is given another.
            auto* line = new KindSymbol(Kind::SimpleLine);
            // Attach takes over the reference the new object was made with, where an assignment
            // would add another. The cast selects the ILineSymbol base among the many this class
            // has.
            m_outline.Attach(static_cast<ILineSymbol*>(line));
        }
        // The tick line exists from the start, so get_HashSymbol gives the caller something to
        // alter even when no tick line was ever set.
        if (kind == Kind::HashLine)
            m_hash.Attach(static_cast<ILineSymbol*>(new KindSymbol(Kind::SimpleLine)));
        // Texts start at size 10; the other kinds keep the field's default of 3.
        if (kind == Kind::Text)
            m_size = 10;
    }
    WINCOM_UNKNOWN(ISimpleFillSymbol)
    void* findInterface(REFIID iid) override {
        // The class inherits every interface, yet answers only those that fit its kind. A caller
        // can thus tell kinds apart by asking: a line fill answers IFillSymbol and refuses
        // ISimpleFillSymbol.
        bool marker = m_kind <= Kind::PictureMarker;
        bool line = m_kind >= Kind::SimpleLine && m_kind <= Kind::MultiLayerLine;
        bool fill = m_kind >= Kind::SimpleFill && m_kind <= Kind::GradientFill;
        // Several bases could serve as ISymbol. The ISimpleFillSymbol one is used for every kind,
        // fills or not, which is also the base makeKind returns.
        if (iid == IID_ISymbol)
            return static_cast<ISimpleFillSymbol*>(this);
        if (iid == IID_IClone)
            return static_cast<IClone*>(this);
        if (marker && iid == IID_IMarkerSymbol)
            return static_cast<IMarkerSymbol*>(this);
        if (m_kind == Kind::SimpleMarker && iid == IID_ISimpleMarkerSymbol)
            return static_cast<ISimpleMarkerSymbol*>(this);
        if (m_kind == Kind::CharacterMarker && iid == IID_ICharacterMarkerSymbol)
            return static_cast<ICharacterMarkerSymbol*>(this);
        if (m_kind == Kind::PictureMarker && iid == IID_IPictureMarkerSymbol)
            return static_cast<IPictureMarkerSymbol*>(this);
        if (line && iid == IID_ILineSymbol)
            return static_cast<ILineSymbol*>(this);
        if (m_kind == Kind::CartographicLine && iid == IID_ICartographicLineSymbol)
            return static_cast<ICartographicLineSymbol*>(this);
        if ((m_kind == Kind::CartographicLine || m_kind == Kind::HashLine) &&
            iid == IID_ILineProperties)
            return static_cast<ILineProperties*>(this);
        if (m_kind == Kind::HashLine && iid == IID_IHashLineSymbol)
            return static_cast<IHashLineSymbol*>(this);
        if (m_kind == Kind::MultiLayerLine && iid == IID_IMultiLayerLineSymbol)
            return static_cast<IMultiLayerLineSymbol*>(this);
        if (fill && iid == IID_IFillSymbol)
            return static_cast<IFillSymbol*>(this);
        if (m_kind == Kind::SimpleFill && iid == IID_ISimpleFillSymbol)
            return static_cast<ISimpleFillSymbol*>(this);
        if (m_kind == Kind::LineFill && iid == IID_ILineFillSymbol)
            return static_cast<ILineFillSymbol*>(this);
        // Each branch casts to its own base first, so that the address is that of the interface
        // asked for. The outer cast to void* gives the two branches a common type.
        if (m_kind == Kind::MultiLayerFill &&
            (iid == IID_IMultiLayerFillSymbol || iid == IID_ILayerColorLock))
            return iid == IID_ILayerColorLock
                       ? static_cast<void*>(static_cast<ILayerColorLock*>(this))
                       : static_cast<IMultiLayerFillSymbol*>(this);
        if (m_kind == Kind::PictureFill && iid == IID_IPictureFillSymbol)
            return static_cast<IPictureFillSymbol*>(this);
        if (m_kind == Kind::GradientFill && iid == IID_IGradientFillSymbol)
            return static_cast<IGradientFillSymbol*>(this);
        if (m_kind == Kind::Text && iid == IID_ITextSymbol)
            return static_cast<ITextSymbol*>(this);
        if (m_kind == Kind::Text && iid == IID_IFormattedTextSymbol)
            return static_cast<IFormattedTextSymbol*>(this);
        return nullptr;
    }

    // ISymbol
    HRESULT get_Definition(BSTR* element) override {
        // A definition put as text wins over the fields. Without one the element is composed anew
        // on each call, so changes made meanwhile to a shared outline, template or layer are
        // included.
        return putBstr(element, m_definition.empty() ? compose() : m_definition);
    }
    HRESULT put_Definition(BSTR element) override {
        // Once a text is stored, later setters no longer show in get_Definition. Putting an empty
        // text returns the symbol to composing from its fields.
        m_definition = utf8(element);
        return S_OK;
    }
    // Colours (every kind).
    HRESULT putref_Color(IColor* color) override {
        // For the multi-layer kinds the colour is also passed down to the layers present now. A
        // layer added afterwards keeps its own colour, so the order of AddLayer and putref_Color
        // matters.
        m_color = color;
        if (m_kind == Kind::MultiLayerLine || m_kind == Kind::MultiLayerFill)
            for (auto& l : m_layers) {
                // Declared inside the loop so that both pointers are empty on each pass;
                // QueryInterface writes through their address without releasing an earlier value.
                CComPtr<ILineSymbol> ls;
                CComPtr<IFillSymbol> fs;
                // Layers are stored as IUnknown, so each is asked what it is, first a line and
                // then a fill. One that is neither is passed over. A layer that is itself
                // multi-layer hands the colour on to its own layers.
                if (SUCCEEDED(l->QueryInterface(IID_ILineSymbol, reinterpret_cast<void**>(&ls))))
                    ls->putref_Color(color);
                else if (SUCCEEDED(
                             l->QueryInterface(IID_IFillSymbol, reinterpret_cast<void**>(&fs))))
                    fs->putref_Color(color);
            }
        return S_OK;
    }
    // The caller receives an added reference and must release it. With no colour set the call
    // succeeds and gives null.
    HRESULT get_Color(IColor** color) override { return putRef(color, m_color.get()); }
    // Markers and texts.
    HRESULT put_Size(double v) override {
        m_size = v;
        return S_OK;
    }
    HRESULT put_Angle(double v) override {
        m_angle = v;
        // Remembers that an angle was given, so that an explicit 0 is written as angle "0" while
        // an untouched symbol writes no angle at all.
        m_hasAngle = true;
        return S_OK;
    }
    HRESULT put_XOffset(double v) override {
        m_xOffset = v;
        return S_OK;
    }
    HRESULT put_YOffset(double v) override {
        m_yOffset = v;
        return S_OK;
    }
    // Stored unchecked. compose() reads it for simple markers, where a value outside 0 to 2 gives
    // a circle.
    HRESULT put_Style(long v) override {
        m_style = v;
        return S_OK;
    }
    HRESULT put_Outline(VARIANT_BOOL v) override {
        // Only the exact VARIANT_TRUE, which is -1, switches the outline on; a plain 1 counts as
        // off.
        m_markerOutline = v == VARIANT_TRUE;
        return S_OK;
    }
    HRESULT putref_OutlineColor(IColor* c) override {
        m_outlineColor = c;
        return S_OK;
    }
    HRESULT put_CharacterIndex(long v) override {
        m_character = v;
        return S_OK;
    }
    HRESULT get_CharacterIndex(long* v) override {
        if (!v)
            return E_POINTER;
        *v = m_character;
        return S_OK;
    }
    HRESULT putref_Font(IFontDisp* f) override {
        m_font = f;
        return S_OK;
    }
    HRESULT putref_Picture(IPictureDisp* p) override {
        m_picture = p;
        return S_OK;
    }
    // Lines.
    HRESULT put_Width(double v) override {
        m_width = v;
        return S_OK;
    }
    HRESULT get_Width(double* v) override {
        if (!v)
            return E_POINTER;
        *v = m_width;
        return S_OK;
    }
    // Cap and join are stored unchecked and limited when the element is composed. They are written
    // for cartographic lines.
    HRESULT put_Cap(long v) override {
        m_cap = v;
        return S_OK;
    }
    HRESULT put_Join(long v) override {
        m_join = v;
        return S_OK;
    }
    // The template is shared, not copied: pairs added to it after this call still change the
    // line's next composed element.
    HRESULT putref_Template(ITemplate* t) override {
        m_template = t;
        return S_OK;
    }
    // Hands out the tick line itself with an added reference, so changing its width changes this
    // hash line.
    HRESULT get_HashSymbol(ILineSymbol** s) override { return putRef(s, m_hash.get()); }
    HRESULT putref_HashSymbol(ILineSymbol* s) override {
        m_hash = s;
        return S_OK;
    }
    HRESULT AddLayer(ILineSymbol* l) override {
        // Null is refused here because putref_Color later calls through each layer without testing
        // it.
        if (!l)
            return E_INVALIDARG;
        // Line and fill layers go into the same list, in the order added. That order counts: in a
        // layered line the last of each sort is used, in a layered fill the first gives the
        // interval.
        m_layers.emplace_back(l);
        return S_OK;
    }
    // Fills.
    HRESULT putref_Outline(ILineSymbol* l) override {
        // Null removes the outline, including the default one, and the fill is then written with
        // boundary "false".
        m_outline = l;
        return S_OK;
    }
    HRESULT put_Separation(double v) override {
        m_separation = v;
        return S_OK;
    }
    HRESULT AddLayer(IFillSymbol* l) override {
        if (!l)
            return E_INVALIDARG;
        m_layers.emplace_back(l);
        return S_OK;
    }
    HRESULT put_LayerColorLock(VARIANT_BOOL) override { return S_OK; }
    HRESULT put_GradientAngle(double v) override {
        // Shares its field with put_Angle but leaves m_hasAngle alone, since a gradient looks at
        // the value and not at whether one was given.
        m_angle = v;
        return S_OK;
    }
    HRESULT putref_ColorRamp(IColorRamp* r) override {
        m_ramp = r;
        return S_OK;
    }
    HRESULT put_IntervalCount(long) override { return S_OK; }
    // Texts.
    HRESULT put_HorizontalAlignment(long v) override {
        m_hAlign = v;
        return S_OK;
    }
    HRESULT put_VerticalAlignment(long v) override {
        m_vAlign = v;
        return S_OK;
    }
    HRESULT putref_FillSymbol(IFillSymbol* f) override {
        m_textFill = f;
        return S_OK;
    }
    HRESULT putref_ShadowColor(IColor* c) override {
        m_shadow = c;
        return S_OK;
    }
    HRESULT put_ShadowXOffset(double) override { return S_OK; }
    HRESULT put_ShadowYOffset(double) override { return S_OK; }
    HRESULT putref_Background(ITextBackground* b) override {
        m_background = b;
        return S_OK;
    }
    // IClone: the symbol's own definition (its parts are shared, not copied).
    HRESULT Clone(IClone** copy) override {
        // The copy stores the source's element as text, so later changes to the source or its
        // parts do not reach that text. Setters called on the copy do not alter it either while it
        // stands.
        if (!copy)
            return E_POINTER;
        // The new object's first reference passes to the caller, who must release it.
        auto* s = new KindSymbol(m_kind);
        s->m_definition = m_definition.empty() ? compose() : m_definition;
        s->m_color = m_color;
        *copy = static_cast<IClone*>(s);
        return S_OK;
    }

  private:
    // Finds the engine's own object behind an interface, or null for a null pointer or a symbol of
    // another class. The temporary reference is dropped on return, so the result is borrowed: it
    // is valid only while the member it came from still holds the symbol.
    static KindSymbol* of(IUnknown* u) {
        CComPtr<ISymbol> s;
        if (!u || FAILED(u->QueryInterface(IID_ISymbol, reinterpret_cast<void**>(&s))))
            return nullptr;
        return dynamic_cast<KindSymbol*>(s.get());
    }
    // The attributes of a line symbol (with a prefix for a fill's boundary).
    std::string lineAttrs(const std::string& prefix) const {
        // An empty prefix describes a line on its own; "boundary" turns the same values into
        // boundarycolor, boundarywidth and so on inside a fill's element.
        std::string out = xmlAttr((prefix + "color").c_str(), rgbText(m_color)) +
                          xmlAttr((prefix + "width").c_str(), numText(m_width)) +
                          opacityXmlAttr((prefix + "transparency").c_str(), m_color);
        static const char* const caps[] = {"butt", "round", "square"};
        static const char* const joins[] = {"miter", "round", "bevel"};
        if (m_kind == Kind::CartographicLine) {
            // A code outside the table must not index it: such a cap becomes butt and such a join
            // becomes round.
            out +=
                xmlAttr((prefix + "captype").c_str(), caps[m_cap >= 0 && m_cap <= 2 ? m_cap : 0]);
            out += xmlAttr((prefix + "jointype").c_str(),
                           joins[m_join >= 0 && m_join <= 2 ? m_join : 1]);
        }
        // The cast gives null both for no template and for one of another class; the type
        // attribute is then left out.
        auto* t = dynamic_cast<Template*>(m_template.get());
        if (t && !t->elements.empty()) {
            const auto& e = t->elements;
            std::string type = "solid";
            // The number of pairs names the pattern, not their lengths: two pairs are always
            // dash_dot, and four or more dash_dot_dot_dot. For a single pair the mark decides:
            // length 3 is a dash, length 1 a dot.
            if (e.size() == 1)
                type = e[0].first >= 3 ? "dash" : "dot";
            else if (e.size() == 2)
                type = "dash_dot";
            else if (e.size() == 3)
                type = "dash_dot_dot";
            else
                type = "dash_dot_dot_dot";
            out += xmlAttr((prefix + "type").c_str(), type);
        }
        return out;
    }
    // The fill's boundary attributes.
    std::string boundary() const {
        // A fill with its untouched default outline writes boundarycolor "0,0,0" and boundarywidth
        // "1". A null outline, or one that is not of this engine, counts as no boundary.
        KindSymbol* line = of(m_outline);
        if (!line)
            return xmlAttr("boundary", "false");
        return line->lineAttrs("boundary");
    }
    std::string fontAttrs() const {
        std::string out;
        // With no font set nothing is written, neither face nor style.
        if (m_font) {
            CComBSTR face;
            m_font->get_Name(&face);
            int32_t bold = 0, italic = 0, underline = 0;
            m_font->get_Bold(&bold);
            m_font->get_Italic(&italic);
            m_font->get_Underline(&underline);
            // The engine's default face is drawn in the image service's
            // default font.
            if (!sameText(utf8(face), "Arial"))
                out += xmlAttr("font", utf8(face));
            // The attribute holds one style, so the choice is ranked: bold and italic come before
            // underline. A bold underlined font is written as "bold", and underline appears only
            // when it stands alone.
            const char* style = bold && italic ? "bolditalic"
                                : bold         ? "bold"
                                : italic       ? "italic"
                                : underline    ? "underline"
                                               : nullptr;
            if (style)
                out += xmlAttr("fontstyle", style);
        }
        return out;
    }
    std::string compose() const {
        // Every case returns a complete, self-closed element built from the fields as they are
        // now. Nothing is stored, so the method can be const and may call itself on a layer.
        switch (m_kind) {
        case Kind::SimpleMarker: {
            static const char* const types[] = {"circle", "square", "cross"};
            std::string out = "<SIMPLEMARKERSYMBOL" +
                              xmlAttr("type", types[m_style >= 0 && m_style <= 2 ? m_style : 0]) +
                              xmlAttr("color", rgbText(m_color)) +
                              xmlAttr("width", numText(m_size)) +
                              opacityXmlAttr("transparency", m_color);
            // Both the switch and a colour are needed; an outline turned on without a colour
            // writes nothing.
            if (m_markerOutline && m_outlineColor)
                out += xmlAttr("outline", rgbText(m_outlineColor));
            return out + " />";
        }
        case Kind::CharacterMarker:
            // The engine's marker font: glyph 35 is the triangle, 94 the star.
            if (!m_font && (m_character == 35 || m_character == 94))
                return "<SIMPLEMARKERSYMBOL" +
                       xmlAttr("type", m_character == 35 ? "triangle" : "star") +
                       xmlAttr("color", rgbText(m_color)) + xmlAttr("width", numText(m_size)) +
                       opacityXmlAttr("transparency", m_color) + " />";
            // Reached for the other glyphs, and for 35 and 94 as soon as a font is set, because
            // the index then refers to that font and not to the engine's marker glyphs.
            return "<TRUETYPEMARKERSYMBOL" + xmlAttr("character", std::to_string(m_character)) +
                   fontAttrs() + xmlAttr("fontsize", numText(m_size)) +
                   xmlAttr("fontcolor", rgbText(m_color)) +
                   opacityXmlAttr("transparency", m_color) +
                   (m_hasAngle ? xmlAttr("angle", numText(m_angle)) : std::string()) + " />";
        case Kind::PictureMarker: {
            // Only a PictureFile has a path. With no picture, or one of another class, the image
            // attribute is written empty.
            auto* p = dynamic_cast<PictureFile*>(m_picture.get());
            std::string size = numText(m_size) + "," + numText(m_size);
            std::string out = "<RASTERMARKERSYMBOL" + xmlAttr("image", p ? p->path() : "") +
                              xmlAttr("size", size);
            // The hotspot is measured from the picture's corner, so the offsets are taken from its
            // middle. Size 20 with offsets 4 and -2 gives 10 - 4 and 10 + 2, that is "6,12".
            // Without offsets the attribute is left out.
            if (m_xOffset != 0 || m_yOffset != 0)
                out += xmlAttr("hotspot", numText(m_size * 0.5 - m_xOffset) + "," +
                                              numText(m_size * 0.5 - m_yOffset));
            return out + " />";
        }
        case Kind::SimpleLine:
        case Kind::CartographicLine:
            return "<SIMPLELINESYMBOL" + lineAttrs("") + " />";
        case Kind::HashLine:
        case Kind::MultiLayerLine: {
            // A hash line over a simple line: the request's foreground hash.
            KindSymbol* hash = nullptr;
            KindSymbol* base = nullptr;
            // Sorts the layers into the hash and the line beneath it. With several of a sort the
            // last one wins, and layers that are not of this engine are skipped.
            for (const auto& l : m_layers) {
                KindSymbol* k = of(l);
                if (k && k->m_kind == Kind::HashLine)
                    hash = k;
                else if (k)
                    base = k;
            }
            // A hash line on its own is its own hash and has no base, so its linethickness falls
            // to 1. The const_cast only lets it share the variable; the object is read and not
            // changed.
            if (m_kind == Kind::HashLine)
                hash = const_cast<KindSymbol*>(this);
            // Without a hash layer the whole symbol is drawn as its base line, or as a bare line
            // element when there is no usable layer.
            if (!hash)
                return base ? base->compose() : "<SIMPLELINESYMBOL />";
            KindSymbol* tick = of(hash->m_hash);
            auto* t = dynamic_cast<Template*>(hash->m_template.get());
            // The outer symbol's colour goes before the hash layer's own. If both are null the
            // ticks are black and opaque.
            IColor* color = m_color ? m_color.get() : hash->m_color.get();
            // For example, a line of width 2 under a hash line of width 6 whose template interval
            // is 10 gives width 6, interval 10 and linethickness 2, with tickthickness 1 from the
            // default tick line.
            return "<HASHLINESYMBOL" + xmlAttr("type", "foreground") +
                   xmlAttr("color", rgbText(color)) + opacityXmlAttr("transparency", color) +
                   xmlAttr("width", numText(hash->m_width)) +
                   xmlAttr("interval", numText(t ? t->interval : 8)) +
                   xmlAttr("linethickness", numText(base ? base->m_width : 1)) +
                   xmlAttr("tickthickness", numText(tick ? tick->m_width : 1)) + " />";
        }
        case Kind::SimpleFill:
            return "<SIMPLEPOLYGONSYMBOL" + xmlAttr("filltype", "solid") +
                   xmlAttr("fillcolor", rgbText(m_color)) +
                   opacityXmlAttr("filltransparency", m_color) + boundary() + " />";
        case Kind::LineFill: {
            // Brings any angle into the range from 0 up to but not including 180, since a hatch
            // looks the same after half a turn. -45 becomes 135 and is bdiagonal; 225 becomes 45
            // and is fdiagonal; 180 becomes 0. Angles other than 45, 90 and 135 are written as
            // horizontal.
            double a = std::fmod(std::fmod(m_angle, 180.0) + 180.0, 180.0);
            const char* type = a == 135  ? "bdiagonal"
                               : a == 45 ? "fdiagonal"
                               : a == 90 ? "vertical"
                                         : "horizontal";
            return "<SIMPLEPOLYGONSYMBOL" + xmlAttr("filltype", type) +
                   xmlAttr("fillinterval", numText(m_separation)) +
                   xmlAttr("fillcolor", rgbText(m_color)) +
                   opacityXmlAttr("filltransparency", m_color) + boundary() + " />";
        }
        case Kind::MultiLayerFill: {
            bool diagonal = false;
            // One line-fill layer that is not at a multiple of 90 degrees is enough for a diagonal
            // cross: 45 leaves a remainder of 45, while 0 and 90 leave none.
            for (const auto& l : m_layers)
                if (KindSymbol* k = of(l); k && k->m_kind == Kind::LineFill)
                    diagonal = diagonal || std::fmod(k->m_angle, 90.0) != 0;
            // The first layer's separation stands for all of them. 6, the same as a new symbol's
            // separation, is used when there are no layers or the first is not of this engine.
            double interval = 6;
            if (!m_layers.empty())
                if (KindSymbol* k = of(m_layers.front()))
                    interval = k->m_separation;
            return "<SIMPLEPOLYGONSYMBOL" + xmlAttr("filltype", diagonal ? "diagcross" : "cross") +
                   xmlAttr("fillinterval", numText(interval)) +
                   xmlAttr("fillcolor", rgbText(m_color)) +
                   opacityXmlAttr("filltransparency", m_color) + boundary() + " />";
        }
        case Kind::PictureFill: {
            // A picture loaded from a file is passed on by its path and needs no fill colour or
            // boundary; any other picture is judged by its pixels below.
            if (auto* p = dynamic_cast<PictureFile*>(m_picture.get()))
                return "<RASTERFILLSYMBOL" + xmlAttr("image", p->path()) + " />";
            // A gray pattern: its share of set pixels names its shade.
            const WincomBitmap* bitmap = nullptr;
            if (m_picture)
                m_picture->get_Bitmap(&bitmap);
            // The width is widened before multiplying, so the product is formed as a long. With no
            // bitmap the count is 0 and the loop does not run.
            long set = 0, all = bitmap ? long(bitmap->width) * bitmap->height : 0;
            for (long i = 0; i < all; ++i)
                if ((bitmap->pixels[i] & 0xFFFFFFu) == 0)
                    ++set;
            // In an 8 by 8 pattern, 16 set pixels give 0.25 and lightgray, 32 give 0.5 and gray,
            // 48 give 0.75 and darkgray. An absent or empty bitmap takes 0.5, which also avoids
            // dividing by zero, and so becomes gray.
            double share = all ? double(set) / double(all) : 0.5;
            const char* type = share < 0.375 ? "lightgray" : share < 0.625 ? "gray" : "darkgray";
            return "<SIMPLEPOLYGONSYMBOL" + xmlAttr("filltype", type) +
                   xmlAttr("fillcolor", rgbText(m_color)) +
                   opacityXmlAttr("filltransparency", m_color) + boundary() + " />";
        }
        case Kind::GradientFill: {
            auto* ramp = dynamic_cast<ColorRamp*>(m_ramp.get());
            // Compared as given, without the folding used for line fills: 0, 45 and 90 have their
            // own names and every other angle, 135 among them, is bdiagonal. A gradient whose
            // angle was never set is horizontal.
            double a = m_angle;
            const char* type = a == 45   ? "fdiagonal"
                               : a == 0  ? "horizontal"
                               : a == 90 ? "vertical"
                                         : "bdiagonal";
            // With no ramp, or one of another class, both ends are written as black.
            return "<GRADIENTFILLSYMBOL" + xmlAttr("type", type) +
                   xmlAttr("startcolor", rgbText(ramp ? ramp->from.get() : nullptr)) +
                   xmlAttr("finishcolor", rgbText(ramp ? ramp->to.get() : nullptr)) + " />";
        }
        case Kind::Text: {
            // Alignment codes 0 (horizontal) and 3 (vertical) are the
            // request protocol's defaults.
            std::string out =
                "<TEXTMARKERSYMBOL" + fontAttrs() + xmlAttr("fontsize", numText(m_size)) +
                xmlAttr("fontcolor", rgbText(m_color)) + opacityXmlAttr("transparency", m_color);
            // Other codes write nothing and so leave the protocol's default in force; the same
            // holds for the vertical code below.
            if (m_hAlign == 1 || m_hAlign == 2)
                out += xmlAttr("halignment", m_hAlign == 1 ? "center" : "left");
            if (m_vAlign == 0 || m_vAlign == 1)
                out += xmlAttr("valignment", m_vAlign == 0 ? "bottom" : "center");
            if (m_hasAngle)
                out += xmlAttr("angle", numText(m_angle));
            // Of the text's fill, only its outline colour is used. Since a new fill already has a
            // black outline, giving a text such a fill is enough to write outline "0,0,0"; a fill
            // whose outline was set to null writes none.
            if (KindSymbol* fill = of(m_textFill))
                if (KindSymbol* line = of(fill->m_outline))
                    out += xmlAttr("outline", rgbText(line->m_color));
            if (m_shadow)
                out += xmlAttr("shadow", rgbText(m_shadow));
            // Three things must hold for a blockout: the background is this engine's callout, it
            // has a fill, and that fill is one of this engine's symbols. Otherwise the attribute
            // is left out.
            if (auto* callout = dynamic_cast<Callout*>(m_background.get()))
                if (KindSymbol* box = of(callout->symbol))
                    out += xmlAttr("blockout", rgbText(box->m_color));
            return out + " />";
        }
        }
        // Every enumerator has returned above; this only gives a value for a kind outside the
        // list.
        return {};
    }

    // Set by the constructor and not changed afterwards; it decides which of the fields below have
    // a meaning.
    Kind m_kind;
    // Empty means that the element is composed from the fields.
    std::string m_definition;
    CComPtr<IColor> m_color;
    // Shared between kinds: the size serves markers and texts, the angle serves character markers,
    // texts, line fills and gradients.
    double m_size = 3, m_angle = 0, m_xOffset = 0, m_yOffset = 0;
    bool m_hasAngle = false;
    long m_style = 0;
    bool m_markerOutline = false;
    CComPtr<IColor> m_outlineColor;
    long m_character = 0;
    CComPtr<IFontDisp> m_font;
    CComPtr<IPictureDisp> m_picture;
    double m_width = 1;
    // Indexes into the tables of lineAttrs: a butt cap and a round join.
    long m_cap = 0, m_join = 1;
    CComPtr<ITemplate> m_template;
    CComPtr<ILineSymbol> m_hash;
    // Held as IUnknown because the list takes both line and fill layers; of() or QueryInterface
    // recovers the type.
    std::vector<CComPtr<IUnknown>> m_layers;
    CComPtr<ILineSymbol> m_outline;
    double m_separation = 6;
    CComPtr<IColorRamp> m_ramp;
    // These two values write no alignment attributes.
    long m_hAlign = 0, m_vAlign = 3;
    CComPtr<IFillSymbol> m_textFill;
    CComPtr<IColor> m_shadow;
    CComPtr<ITextBackground> m_background;
};

// Each kind gets its own plain function, which needs no argument and so can be registered as a
// factory. The cast names one base because IUnknown is reached through many of them and a direct
// conversion would be ambiguous.
template <Kind K> IUnknown* makeKind() {
    return static_cast<ISimpleFillSymbol*>(new KindSymbol(K));
}

} // namespace

// Binds each class id to a factory that makes a new object per call. It has to run before any of
// these classes is created by its id, and a new Kind needs a line here to be reachable that way.
void registerSymbolClasses() {
    WincomRegisterClass(CLSID_SimpleMarkerSymbol, makeKind<Kind::SimpleMarker>);
    WincomRegisterClass(CLSID_CharacterMarkerSymbol, makeKind<Kind::CharacterMarker>);
    WincomRegisterClass(CLSID_PictureMarkerSymbol, makeKind<Kind::PictureMarker>);
    WincomRegisterClass(CLSID_SimpleLineSymbol, makeKind<Kind::SimpleLine>);
    WincomRegisterClass(CLSID_CartographicLineSymbol, makeKind<Kind::CartographicLine>);
    WincomRegisterClass(CLSID_HashLineSymbol, makeKind<Kind::HashLine>);
    WincomRegisterClass(CLSID_MultiLayerLineSymbol, makeKind<Kind::MultiLayerLine>);
    WincomRegisterClass(CLSID_SimpleFillSymbol, makeKind<Kind::SimpleFill>);
    WincomRegisterClass(CLSID_LineFillSymbol, makeKind<Kind::LineFill>);
    WincomRegisterClass(CLSID_MultiLayerFillSymbol, makeKind<Kind::MultiLayerFill>);
    WincomRegisterClass(CLSID_PictureFillSymbol, makeKind<Kind::PictureFill>);
    WincomRegisterClass(CLSID_GradientFillSymbol, makeKind<Kind::GradientFill>);
    WincomRegisterClass(CLSID_TextSymbol, makeKind<Kind::Text>);
    // The classes that are not a KindSymbol use lambdas without captures in the same role, again
    // going through a named interface to reach IUnknown.
    WincomRegisterClass(CLSID_Template, [] {
        return static_cast<IUnknown*>(static_cast<ITemplate*>(new Template));
    });
    WincomRegisterClass(CLSID_AlgorithmicColorRamp, [] {
        return static_cast<IUnknown*>(static_cast<IAlgorithmicColorRamp*>(new ColorRamp));
    });
    // Here the inner cast is essential: Callout has three interface bases, each with its own
    // IUnknown.
    WincomRegisterClass(CLSID_BalloonCallout, [] {
        return static_cast<IUnknown*>(static_cast<IBalloonCallout*>(new Callout));
    });
    WincomRegisterClass(CLSID_BasicRasterPicture, [] {
        return static_cast<IUnknown*>(static_cast<IRasterPicture*>(new RasterPicture));
    });
}

} // namespace vel
