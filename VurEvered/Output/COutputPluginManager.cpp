/*
 * Maps output type names to plug-ins and passes each image to the one registered for its type.
 * init sets the context first, then instantiatePlugins registers the built-in plug-in and after it
 * those described by the .cfg files in the etc directory below the plug-in path. They are all
 * created with one forwarder, so setContext can change the context without touching them. process
 * finds the plug-in by type and hands it the buffer's pixels and colours. Loaded libraries stay in
 * memory until freePlugins, which lets go of the plug-ins first.
 */
#include "COutputPluginManager.h"

#include <climits>
#include <cstdlib>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/XMLString.hpp>

#include <unicode/fmtable.h>

#include "CColorTableImpl.h"
#include "CDefOutputImpl.h"
#include "COruUStringArray.h"
#include "COutputPluginContext.h"
#include "IMapBuffer.h"
#include "IOutputPlugin.h"
#include "ITypeEnum.h"
#include "KeyValueCollection.h"
#include "OruDirBrowser.h"
#include "OruSharedLib.h"
#include "kellutil.h"

XERCES_CPP_NAMESPACE_USE

// The context every plug-in is created with: it stays the same object for
// the plug-ins' whole life and passes each call to the manager's current
// context.
class COutputPluginForwarder : public TOruRefCounted<IOruPluginContext>, public COruAllocated {
  public:
    // Without a target, messages are dropped with 0 as the answer, and the path below is empty
    // text, not null.
    int printError(const char* key) override { return m_target ? m_target->printError(key) : 0; }
    int printWarning(const char* key) override {
        return m_target ? m_target->printWarning(key) : 0;
    }
    const char* getCFGPath() override { return m_target ? m_target->getCFGPath() : ""; }
    void beforeWritingEvent() override {
        if (m_target)
            m_target->beforeWritingEvent();
    }
    // Not held: the manager holds its current context and clears this
    // before dropping it.
    void setTarget(IOruPluginContext* target) { m_target = target; }

  private:
    // Null until the first setContext and again once the manager is destroyed, so a plug-in that
    // still holds the forwarder then gets the neutral answers.
    IOruPluginContext* m_target = nullptr;
};

namespace {

void outPluginReport(int level, const char* key, const COruUString& argument) {
    Formattable arg(argument);
    printMsg(level, "kellms", key, &arg);
}

// An attribute of an element as text (empty when absent).
COruUString outPluginAttribute(const DOMElement* element, const char* name) {
    // The transcoded name is a separate allocation and can be released before the value is used,
    // because the value belongs to the element.
    XMLCh* xname = XMLString::transcode(name);
    const XMLCh* value = element->getAttribute(xname);
    XMLString::release(&xname);
    return value ? COruUString(reinterpret_cast<const UChar*>(value)) : COruUString();
}

} // namespace

COutputPluginManager::COutputPluginManager() {
    // Made before any plug-in, since each create call is given this object.
    m_forwarder = new COutputPluginForwarder();
}

COutputPluginManager::~COutputPluginManager() {
    // The plug-ins go while the forwarder still has its target, so they can use the context as
    // they shut down. Then the target is cleared, and the context is released last.
    freePlugins();
    if (m_forwarder)
        m_forwarder->setTarget(nullptr);
    oruRelease(m_forwarder);
    oruRelease(m_context);
}

int COutputPluginManager::init(const COruUString& path, IOruPluginContext* context) {
    // Set before setContext, which builds a default context from this path when it is given null.
    m_pluginPath = path;
    TOruRef<IOruPluginContext> old(setContext(context));
    old.reset(); // the context held before goes before the plug-ins load
    return instantiatePlugins(m_pluginPath);
}

// The old context's reference passes to the caller, which must release it; on the first call there
// may be none. Passing the context already held works too, because the new reference is taken
// before the old one is given up.
IOruPluginContext* COutputPluginManager::setContext(IOruPluginContext* context) {
    IOruPluginContext* old = m_context;
    if (context) {
        context->addRef();
        m_context = context;
    } else {
        m_context = new COutputPluginContext(m_pluginPath);
    }
    if (m_forwarder)
        m_forwarder->setTarget(m_context);
    return old;
}

KeyValueCollection* COutputPluginManager::getTypes() const {
    return oruWithRef(m_types);
}

void COutputPluginManager::freePlugins() {
    // The plug-ins go first, while their libraries are still loaded.
    oruRelease(m_types);
    // This reference is separate from those of the type table, so both must be dropped before the
    // plug-in can go.
    oruRelease(m_builtIn);
    for (int i = 0; i < m_libraryCount; ++i) {
        if (m_libraries[i]) {
            m_libraries[i]->freeLib();
            delete m_libraries[i];
        }
    }
    oruDelete(m_libraries);
    m_libraries = nullptr;
    // With the counts at zero and the array null, a repeated call finds nothing left to free;
    // instantiatePlugins and the destructor both rely on this.
    m_libraryCount = 0;
    m_librarySlots = 0;
}

// Can be called again to rebuild everything. The built-in plug-in is then a new object with
// default quality, compression and interlacing, so the setters below must be called after this,
// not before.
int COutputPluginManager::instantiatePlugins(const COruUString& path) {
    freePlugins();
    m_pluginPath = path;
    m_types = new KeyValueCollection();
    initPlugin();
    IPlugin* builtIn = createPlugin(m_forwarder);
    if (builtIn) {
        // Undoes the casts made in createPlugin and keeps the reference it returned. The typed
        // pointer is what the setters need, as IPlugin does not offer them.
        m_builtIn = static_cast<CDefOutputImpl*>(static_cast<IOutputPlugin*>(builtIn));
        registerPlugin(builtIn);
    }
    parseAdditionalPlugins();
    return 1;
}

// Adds one entry per type name, all pointing to the same plug-in: the built-in one gives five. A
// plug-in without the output interface or a type list is passed over silently. The caller keeps
// its own reference.
void COutputPluginManager::registerPlugin(IPlugin* plugin) {
    if (!plugin || !m_types)
        return;
    TOruRef<IOutputPlugin> output = oruQuery<IOutputPlugin>(plugin, ORU_IID_OUTPUTPLUGIN);
    if (!output)
        return;
    TOruRef<ITypeEnum> types(output->getSupportedTypes());
    if (!types)
        return;
    for (int i = 0; i < types->getCount(); ++i) {
        const char* name = types->getType(i);
        TOruRef<KeyValue> entry(new KeyValue(COruUString(name ? name : ""), output.get()));
        if (!entry)
            break;
        m_types->add(*entry.get());
    }
}

// Fills the path even when it returns false, so the caller can name it in the warning.
bool COutputPluginManager::libraryPath(const COruUString& exe, COruUString& path) const {
    path = m_pluginPath;
    path.addFile(exe);
    // Both resolved: the library must lie inside the plug-in directory.
    const std::string dir = m_pluginPath.toUTF8(), lib = path.toUTF8();
    char realDir[PATH_MAX], realLib[PATH_MAX];
    // Resolving follows symbolic links and ".." parts and fails for a file that does not exist, so
    // the comparison below works on real locations.
    if (!realpath(dir.c_str(), realDir) || !realpath(lib.c_str(), realLib))
        return false;
    const std::string d(realDir), l(realLib);
    // A matching prefix is not enough. With the directory "/opt/plug", the library
    // "/opt/plug2/a.so" has the prefix, but its character at index 9 is '2' and not '/', so it is
    // refused; "/opt/plug/a.so" passes.
    return l.size() > d.size() + 1 && l.compare(0, d.size(), d) == 0 && l[d.size()] == '/';
}

// A faulty file costs only its own plug-in: the loop skips it and goes on. False means that there
// were no files or that the array or parser could not be set up; the built-in plug-in is
// registered by then either way.
bool COutputPluginManager::parseAdditionalPlugins() {
    COruUString etc(m_pluginPath);
    etc.addFile(COruUString("etc"));
    COruUStringArray files;
    veloru_listFiles(files, etc, "*.cfg", false);
    const int count = files.getCount();
    if (count <= 0)
        return false;
    // One slot per .cfg file is enough, because each file loads at most one library.
    m_libraries = static_cast<OruSharedLib**>(oruCalloc(size_t(count), sizeof(OruSharedLib*)));
    if (!m_libraries)
        return false;
    m_librarySlots = count;
    XercesDOMParser* parser = nullptr;
    try {
        parser = new XercesDOMParser();
        // The files are read as plain elements, with no schema or validation, and the parser does
        // not fetch external entities by itself.
        parser->setDoNamespaces(false);
        parser->setDoSchema(false);
        parser->setValidationScheme(XercesDOMParser::Val_Never);
        parser->setCreateEntityReferenceNodes(false);
        parser->setDisableDefaultEntityResolution(true);
    } catch (...) {
        delete parser;
        return false;
    }
    // The default handler throws on a fatal error, so a malformed file lands in the catch below
    // and is reported through its null root.
    HandlerBase errors;
    parser->setErrorHandler(&errors);
    for (int i = 0; i < count; ++i) {
        const COruUString file = files.get(i);
        DOMElement* root = nullptr;
        try {
            const std::string name = file.toUTF8();
            parser->parse(name.c_str());
            DOMDocument* doc = parser->getDocument();
            root = doc ? doc->getDocumentElement() : nullptr;
        } catch (...) {
            root = nullptr;
        }
        if (!root || !COruUString(reinterpret_cast<const UChar*>(root->getTagName()))
                          .isEqualTo(COruUString("IMAGESERVERPLUGIN"))) {
            outPluginReport(ORU_LEVEL_ERROR, "msgMS_E_XMLERR_OUTPLUGIN", file);
            continue;
        }
        const COruUString type = outPluginAttribute(root, "type");
        if (type.length() == 0) {
            outPluginReport(ORU_LEVEL_ERROR, "msgMS_E_NOTYPE_OUTPLUGIN", file);
            continue;
        }
        // Other kinds of plug-in are passed over without a message.
        if (!type.isEqualTo(COruUString("output")))
            continue;
        const COruUString exe = outPluginAttribute(root, "exe");
        if (exe.length() == 0) {
            outPluginReport(ORU_LEVEL_WARNING, "msgMS_E_NOEXE_OUTPLUGIN", file);
            continue;
        }
        COruUString libPath;
        if (!libraryPath(exe, libPath)) {
            outPluginReport(ORU_LEVEL_WARNING, "msgMS_E_LOADFAILED_OUTPLUGIN", libPath);
            continue;
        }
        OruSharedLib* lib = new OruSharedLib();
        if (!lib)
            continue;
        if (!lib->loadLib(libPath, 0)) {
            outPluginReport(ORU_LEVEL_WARNING, "msgMS_E_LOADFAILED_OUTPLUGIN", libPath);
            delete lib;
            continue;
        }
        OruInitPluginFn init = reinterpret_cast<OruInitPluginFn>(lib->getProcAddr("initPlugin"));
        if (!init) {
            outPluginReport(ORU_LEVEL_WARNING, "msgMS_E_INITFAILED_OUTPLUGIN", libPath);
            delete lib;
            continue;
        }
        OruCreatePluginFn create =
            reinterpret_cast<OruCreatePluginFn>(lib->getProcAddr("createPlugin"));
        if (!create) {
            outPluginReport(ORU_LEVEL_WARNING, "msgMS_E_CREATEFAILED_OUTPLUGIN", libPath);
            delete lib;
            continue;
        }
        // init runs before create, and a 0 from it means that the library declines to be used.
        if (init() == 0) {
            outPluginReport(ORU_LEVEL_WARNING, "msgMS_E_INITFAILED_OUTPLUGIN", libPath);
            delete lib;
            continue;
        }
        // Stored before create is called: from here the array owns the library, so a create that
        // returns null leaves it loaded until freePlugins.
        m_libraries[m_libraryCount++] = lib;
        TOruRef<IPlugin> plugin(create(m_forwarder));
        if (!plugin) {
            outPluginReport(ORU_LEVEL_WARNING, "msgMS_E_CREATEFAILED_OUTPLUGIN", libPath);
            continue;
        }
        registerPlugin(plugin.get());
    }
    delete parser;
    return true;
}

int COutputPluginManager::supportedType(const char* type) {
    if (!m_types || !type)
        return 0;
    // Case does not matter: "png8" finds the entry "PNG8".
    TOruRef<KeyValue> entry(m_types->FindNoCase(COruUString(type)));
    return entry ? 1 : 0;
}

// Every failure gives empty text: no table, an unknown type, or a plug-in that names no extension.
COruUString COutputPluginManager::getDefaultExt(const char* type) {
    COruUString ext;
    if (!m_types || !type)
        return ext;
    TOruRef<KeyValue> entry(m_types->FindNoCase(COruUString(type)));
    if (!entry)
        return ext;
    TOruRef<IOruObject> value(entry->getValue());
    TOruRef<IOutputPlugin> plugin = oruQuery<IOutputPlugin>(value.get(), ORU_IID_OUTPUTPLUGIN);
    if (!plugin)
        return ext;
    TOruRef<ITypeEnum> types(plugin->getSupportedTypes());
    if (!types)
        return ext;
    const char* e = types->getDefaultExt(type);
    if (e) {
        // Plug-ins may answer with or without the dot; ".tif" and "tif" both give "tif".
        if (*e == '.')
            ++e;
        ext = COruUString(e);
    }
    return ext;
}

// An unknown type or an entry that is no output plug-in is logged; a null type or buffer returns 0
// without a message.
int COutputPluginManager::process(const char* type, IMapBuffer* buffer, std::ostream& out) {
    if (!m_types || !type)
        return 0;
    TOruRef<KeyValue> entry(m_types->FindNoCase(COruUString(type)));
    if (!entry) {
        printMsg(ORU_LEVEL_ERROR, "kellms", "msgMS_E_TYPENOTFOUND_OUTPLUGIN");
        return 0;
    }
    TOruRef<IOruObject> value(entry->getValue());
    TOruRef<IOutputPlugin> plugin = oruQuery<IOutputPlugin>(value.get(), ORU_IID_OUTPUTPLUGIN);
    if (!plugin) {
        printMsg(ORU_LEVEL_ERROR, "kellms", "msgMS_E_NULL_OUTPLUGIN");
        return 0;
    }
    if (!buffer)
        return 0;
    const GColor trans = buffer->getTransColor();
    // Red goes in the highest of the three bytes: red 255, green 128, blue 0 gives 16711680 +
    // 32768 + 0 = 16744448.
    const int packed = int(trans.red) * 65536 + int(trans.green) * 256 + int(trans.blue);
    TOruRef<CColorTableImpl> colors;
    // A buffer without a colour table passes null. Otherwise the manager's reference to the copy
    // ends with this call, so a plug-in that wants it longer must add its own.
    if (GColorTable* table = buffer->getColorTable())
        colors.reset(new CColorTableImpl(*table));
    return plugin->process(type, out, buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                           buffer->getColorDepth(), buffer->hasTransparency(), packed,
                           colors.get());
}

// This and the two setters below reach only the built-in plug-in and do nothing before it exists.
// The value is passed on without a range check.
void COutputPluginManager::setJpegQuality(int quality) {
    if (m_builtIn)
        m_builtIn->setJpegQuality(quality);
}

void COutputPluginManager::setInterlacedGIF(int interlaced) {
    if (m_builtIn)
        m_builtIn->setInterlacedGIF(interlaced);
}

void COutputPluginManager::setPngCompression(int level) {
    if (m_builtIn)
        m_builtIn->setPngCompression(level);
}
