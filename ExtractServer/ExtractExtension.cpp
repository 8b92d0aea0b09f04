/*
 * Gathers the extract settings of one layer in a single pass of the constructor and turns free
 * text into a plain file name. The pass starts from the layer's id or name and lets each matching
 * extension override what it sets, while field aliases add up over all of them. Afterwards the
 * object only answers lookups; the configured name is kept as given, and safeFileName has to be
 * applied before it names a file.
 */
#include "ExtractExtension.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unicode/fmtable.h>
#include <unicode/ucnv.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IVxlLayer.h"
#include "IVxlLayerExtension.h"
#include "IVxlLayerExtractExtension.h"
#include "IVxlOutputField.h"
#include "IVxlOutputFile.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

// Returns a reference, possibly to `empty`, so that string has to outlive the use of the result.
const COruUString& extAttrText(CVxlAttrImpl* a, const COruUString& empty) {
    return a && a->isSet() ? a->getString() : empty;
}

bool extIsSet(CVxlAttrImpl* a) {
    return a && a->isSet();
}

} // namespace

ExtractExtension::ExtractExtension(IVxlLayer* element) {
    if (!element)
        return;
    const COruUString empty;
    m_fileName = extIsSet(element->getID()) ? extAttrText(element->getID(), empty)
                                            : extAttrText(element->getName(), empty);
    // The layer's id and name are held escaped for XML: the file is named
    // after the text itself.
    m_fileName.unEscape();
    TOruRef<COruObjectList> extensions(element->getExtensions());
    // getNext also moves `pos` on, so the `continue` statements below cannot stall the loop.
    for (COruPosition* pos = extensions ? extensions->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(extensions->getNext(pos));
        TOruRef<IVxlLayerExtractExtension> extract =
            oruQuery<IVxlLayerExtractExtension>(object.get(), VXL_IID_LAYEREXTRACTEXTENSION);
        if (!extract)
            continue;
        CVxlAttrImpl* type = extract->getType();
        if (!extIsSet(type) || !type->getString().isEqualTo(COruUString(u"EXTRACT")))
            continue;
        TOruRef<IVxlOutputFile> file(extract->getOutputFile());
        if (file) {
            if (extIsSet(file->getFile()))
                m_fileName = file->getFile()->getString();
            TOruRef<COruObjectList> fields(file->getOutputFields());
            for (COruPosition* f = fields ? fields->getHeadPosition() : nullptr; f;) {
                TOruRef<IOruObject> o(fields->getNext(f));
                TOruRef<IVxlOutputField> field =
                    oruQuery<IVxlOutputField>(o.get(), VXL_IID_OUTPUTFIELD);
                // A field counts only with both name and alias. The two arrays grow together, so
                // one index finds a name and its alias.
                if (field && extIsSet(field->getName()) && extIsSet(field->getAlias())) {
                    m_fieldNames.add(field->getName()->getString());
                    m_aliases.add(field->getAlias()->getString());
                }
            }
        }
        if (extIsSet(extract->getClip()))
            m_clip = extract->getClip()->getBool() ? 1 : 0;
        if (extIsSet(extract->getCodePage())) {
            // A code page the converters do not know, or one too long to be a
            // name, is refused: the table would be written in another one
            // than its ".cpg" names.
            std::string name = extract->getCodePage()->getString().toUTF8();
            UErrorCode status = U_ZERO_ERROR;
            // The size limit keeps room for the terminating zero: with the 256-byte buffer, 255
            // bytes is the longest name accepted.
            UConverter* c = name.empty() || name.size() >= sizeof m_codePage
                                ? nullptr
                                : ucnv_open(name.c_str(), &status);
            bool safe = c != nullptr;
            // Opening a converter is not enough, as ICU also accepts options after a comma in the
            // name. Only letters, digits and - _ . : pass.
            for (char ch : name)
                if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ||
                      ch == '.' || ch == ':'))
                    safe = false;
            if (c)
                ucnv_close(c);
            if (safe) {
                std::memcpy(m_codePage, name.c_str(), name.size() + 1);
            } else {
                Formattable a(extract->getCodePage()->getString());
                printMsg(ORU_LEVEL_WARNING, "kelles", "msgBADCODEPAGE", &a);
                // This also drops a code page taken from an earlier extension, so getCodePage
                // returns null unless a later one sets it again.
                m_codePage[0] = 0;
            }
        }
    }
}

const COruUString& ExtractExtension::findAlias(const COruUString& name) const {
    // The result refers to a stored alias or to the argument itself, so the caller has to keep
    // `name` alive while using it.
    for (int i = 0; i < m_fieldNames.getCount() && i < m_aliases.getCount(); ++i)
        if (m_fieldNames[i].isEqualTo(name))
            return m_aliases[i];
    return name;
}

COruUString ExtractExtension::safeFileName(const COruUString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length() && out.size() < 64; ++i) {
        UChar c = text.charAt(i);
        bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                     (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
        // Each UTF-16 unit gives one ASCII byte, so the 64-byte limit cannot cut a character in
        // half.
        out.push_back(plain ? char(c) : '_');
    }
    for (size_t i = 0; i < out.size(); ++i) {
        // No hidden file and no parent step: a leading dot and every dot
        // that follows a dot become '_'.
        if (out[i] == '.' && (i == 0 || out[i - 1] == '.' || out[i - 1] == '_'))
            out[i] = '_';
    }
    // A text with no plain character at all, such as two Chinese characters, has become "__" and
    // ends up here too.
    if (out.empty() || out.find_first_not_of("_.") == std::string::npos)
        out = "layer";
    COruUString result;
    result.setUTF8String(out.c_str());
    return result;
}
