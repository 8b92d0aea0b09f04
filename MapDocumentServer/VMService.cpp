/*
 * Runs one map service: opens its document in the engine, keeps it usable and routes each request
 * to the code that answers it. The configuration goes in through read, which finds or writes the
 * document and calls init to open it and build the layout and data frame objects. Each request
 * enters at process, which first calls CheckAndRepair; that reuses the open engine or opens the
 * document again from the stored path. Clear undoes what init built and is the counterpart to call
 * before another init. The service is itself the context for the objects below it, so settings
 * such as the pixel limit and forbidden types are reached through that context.
 */
#include "VMService.h"

#include <unicode/fmtable.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Base64Decoder.h"
#include "CComVariant.h"
#include "CFormatter.h"
#include "COruObjectList.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "IOruServerOutputStream.h"
#include "IVxlConfig.h"
#include "IVxlDocument.h"
#include "IVxlGetFeatures.h"
#include "IVxlGetImage.h"
#include "IVxlGetLayout.h"
#include "IVxlGetProject.h"
#include "IVxlGetRasterInfo.h"
#include "IVxlGetServiceInfo.h"
#include "IVxlImage.h"
#include "IVxlMap.h"
#include "IVxlWorkspace.h"
#include "VMDataframeCollection.h"
#include "VMLayout.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellfilertns.h"
#include "kellutil.h"

// The context receives pointers to the service's own members and not copies. A later change to the
// lists or the switch is therefore seen by whoever reads through these pointers, and the service
// has to outlive those readers.
VMService::VMService(const COruUString& name, IOruComponentStatus* s)
    : VMContext(name, s), m_name(name) {
    error = &m_lastError;
    allowResponsePath = &m_responsePathAllowed;
    forbiddenLayoutTypes = &m_forbiddenLayoutList;
    forbiddenImageTypes = &m_forbiddenImageList;
}

// Clear comes first, so that the engine is shut down before the file it had open is deleted.
// Documents that were only referred to by path are never deleted here.
VMService::~VMService() {
    Clear();
    // A document the service wrote goes with it, except in relay mode.
    if (m_ownsDocument && !veloru_getRelayMode())
        veloru_deleteFile(m_documentPath);
}

// Replaces the list as a whole. A null argument leaves it empty, so that no type is forbidden. The
// same goes for the image list below.
void VMService::setForbiddenLayoutTypes(COruUStringArray* types) {
    m_forbiddenLayoutList.clear();
    if (types)
        m_forbiddenLayoutList.add(types, 0);
}

void VMService::setForbiddenImageTypes(COruUStringArray* types) {
    m_forbiddenImageList.clear();
    if (types)
        m_forbiddenImageList.add(types, 0);
}

// Takes the output settings and the document from the configuration and opens the document.
// Attributes that aren't set keep the context's values; a configuration without an image element
// is refused.
bool VMService::read(IVxlConfig* config) {
    TOruRef<IVxlImage> image(getVxlImage(config));
    if (!image) {
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgIMAGETAGFNOTFOUND");
        return false;
    }
    if (image->getURL() && image->getURL()->isSet())
        outputUrl = image->getURL()->getString();
    if (image->getPath() && image->getPath()->isSet()) {
        outputPath = image->getPath()->getString();
        outputPath.findAndReplace(COruUString(u"\\"), COruUString(u"/"));
    }
    if (image->getType() && image->getType()->isSet())
        imageType = image->getType()->getString();
    if (image->getPixelCount() && image->getPixelCount()->isSet()) {
        double pixels = image->getPixelCount()->getDouble();
        // The limit is read as a double and cut to the range of int, because converting a larger
        // double to int is undefined in C++. For example 5000000000 becomes 2147483647, and -1
        // becomes 0.
        pixelLimit = pixels > 2147483647.0 ? 2147483647 : pixels < 0 ? 0 : int(pixels);
    }
    COruUString path;
    // A document sent along as Base64 takes precedence over a path in the map element, which is
    // then not looked at.
    CVxlAttrImpl* content = config->getBase64EncodedContent();
    if (content && content->isSet()) {
        // The document travels inside the request: it is written under the
        // installation's tmp folder with a name the service makes.
        const char* home = std::getenv("KELLHOME");
        // An empty variable is refused like a missing one, since the path would no longer start at
        // the installation folder.
        if (!home || !*home) {
            getMsg(m_lastError, VMS_BUNDLE, "msgNOKELLHOME");
            return false;
        }
        path.setUTF8String(home);
        path.addFile(COruUString(u"tmp"));
        // The result isn't checked, because the call also fails when the folder already exists. If
        // the folder really can't be made, opening the file below fails and reports it. Mode 0700
        // gives access to the owner only.
        mkdir(path.toUTF8().c_str(), 0700);
        COruUString fileName = getUniqueString();
        CVxlAttrImpl* ext = config->getExt();
        COruUString extension = ext && ext->isSet() ? ext->getString() : COruUString(u"pqz");
        // The extension is the request's: only letters and digits are kept,
        // so that it never leads out of the folder.
        COruUString safe;
        // For example "../q" becomes "q", and ".." becomes empty and then falls back to "pqz".
        // Counting the kept characters in the condition ends the loop once 16 are collected.
        for (int i = 0; i < extension.length() && safe.length() < 16; ++i) {
            UChar c = extension.charAt(i);
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
                safe.append(c);
        }
        if (safe.isEmpty())
            safe = "pqz";
        fileName += COruUString(u".") + safe;
        path.addFile(fileName);
        {
            // The braces around this part close the stream, and with it write out the last
            // buffered bytes, before init lets the engine open the file.
            std::ofstream out(path.toUTF8(), std::ios::binary | std::ios::trunc);
            if (!out) {
                getMsg(m_lastError, VMS_BUNDLE, "msgTMPNOTWRITTEN");
                return false;
            }
            Base64Decoder decoder(out);
            // The UTF-8 text is kept in a variable so that the pointer handed to the decoder stays
            // valid during the call.
            std::string text = content->getString().toUTF8();
            decoder.decodeFromString(text.c_str());
        }
        // Set only once the file exists; from here on the destructor deletes it.
        m_ownsDocument = true;
    } else if (TOruRef<IVxlMap> map{config->getMap()}) {
        TOruRef<COruObjectList> workspaces(map->getWorkspaces());
        COruPosition* pos = workspaces ? workspaces->getHeadPosition() : nullptr;
        // Only the first workspace counts, and only if it names a file; further ones are ignored.
        if (pos) {
            TOruRef<IOruObject> first(workspaces->getNext(pos));
            TOruRef<IVxlWorkspace> ws = oruQuery<IVxlWorkspace>(first.get(), VXL_IID_WORKSPACE);
            if (ws && ws->getFile() && ws->getFile()->isSet())
                path = ws->getFile()->getString();
        }
    }
    // Kept because CheckAndRepair calls init again with this path when the engine has to be
    // restarted.
    m_documentPath = path;
    return init(path);
}

// Creates the engine, opens the document and builds the objects that answer requests. It
// overwrites m_layout and m_dataframes without releasing old ones, so Clear has to run before a
// second call. On false, parts may already be in place; CheckAndRepair removes them with Clear.
bool VMService::init(const COruUString& path) {
    vurEvered.Release();
    vurEveredInit.Release();
    serverStatus = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_VurEvered, nullptr, CLSCTX_ALL, IID_IVurEvered,
                                  reinterpret_cast<void**>(&vurEvered));
    if (FAILED(hr) || !vurEvered)
        return false;
    if (FAILED(vurEvered->QueryInterface(IID_IVurEveredInit,
                                         reinterpret_cast<void**>(&vurEveredInit))))
        return false;
    CComPtr<IPqzServerStatus> stop;
    // serverStatus is a plain pointer that adds no reference, and stop releases its own at the end
    // of init. It is therefore valid only as long as vurEvered is held, and Clear sets it to null
    // before releasing the engine.
    if (SUCCEEDED(vurEvered->QueryInterface(IID_IPqzServerStatus, reinterpret_cast<void**>(&stop))))
        serverStatus = stop.get(); // the map server holds it
    CComBSTR bpath;
    ustr2cbstr(path, bpath);
    // The result is kept in hr and judged further down. The settings in between are applied
    // whatever the outcome, and none of those calls may assign to hr.
    hr = vurEveredInit->Open(bpath);
    maxRecordCount = 10000000;
    vurEveredInit->put_MaxRecordCount(maxRecordCount);
    CComPtr<IObjectConstruct> construct;
    if (SUCCEEDED(vurEvered->QueryInterface(IID_IObjectConstruct,
                                            reinterpret_cast<void**>(&construct)))) {
        CComPtr<IPropertySet> set;
        set.Attach(createObject<IPropertySet>(CLSID_PropertySet, IID_IPropertySet));
        if (set) {
            CComBSTR key("ConnectionCheckInterval");
            CComVariant value{int32_t(m_connectionCheckInterval)};
            set->SetProperty(key, value);
            // The legend library is passed on only when one is configured, so the engine otherwise
            // gets no such property at all.
            if (!m_legendLibrary.isEmpty()) {
                CComBSTR legendKey("LegendLibrary");
                CComBSTR path;
                ustr2cbstr(m_legendLibrary, path);
                CComVariant legend(path.m_str);
                set->SetProperty(legendKey, legend);
            }
            construct->Construct(set);
        }
    }
    if (FAILED(hr)) {
        // The engine's reason is the service's error text.
        IErrorInfo* info = nullptr;
        // GetErrorInfo hands over a reference, which is released as soon as the description has
        // been read. The engine's text goes to the log in each case, but it becomes the service's
        // error only when no message of the service's own applies.
        if (GetErrorInfo(0, &info) == S_OK && info) {
            CComBSTR description;
            info->GetDescription(&description);
            info->Release();
            COruUString reason;
            cbstr2ustr(description, reason);
            printMsg(ORU_LEVEL_ERROR, reason);
            if (hr != STG_E_OLDFORMAT && hr != 1327)
                m_lastError = reason;
        }
        // For an old document format the service's own message replaces the engine's as the error
        // that process sends to the client.
        if (hr == STG_E_OLDFORMAT) {
            getMsg(m_lastError, VMS_BUNDLE, "msgOLDFORMAT");
            printMsg(ORU_LEVEL_ERROR, m_lastError);
        } else if (hr == 1327) {
            getMsg(m_lastError, VMS_BUNDLE, "msgSECURESERVICE");
            printMsg(ORU_LEVEL_ERROR, m_lastError);
        }
        return false;
    }
    // This code is a positive number, and FAILED is true only for negative ones, so it passes the
    // test above as a success. Without this second check the service would carry on as if the
    // document were open.
    if (hr == 1327) {
        getMsg(m_lastError, VMS_BUNDLE, "msgSECURESERVICE");
        printMsg(ORU_LEVEL_ERROR, m_lastError);
        return false;
    }
    m_layout = new VMLayout(this);
    // The result is ignored: a document without a usable layout can still serve its data frames.
    // The data frames themselves are required, and init fails without them.
    m_layout->init();
    m_dataframes = new VMDataframeCollection(this);
    if (!m_dataframes->init())
        return false;
    // The buffers start as empty strings, so a lookup that writes nothing leaves an empty
    // attribute. They hold one character more than the length passed on.
    char language[101] = "", country[101] = "";
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, language, 100);
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 100);
    char limit[64];
    std::snprintf(limit, sizeof limit, "<IMAGELIMIT pixelcount=\"%d\"/>\r\n", pixelLimit);
    // This text is built once per opening, so a pixel limit changed later shows up only after the
    // next init. ENVIRONMENT is left open here; processGetServiceInfo adds the values that depend
    // on the request and closes it.
    m_environment = COruUString(u"<ENVIRONMENT>\r\n<LOCALE language=\"") + language +
                    "\" country=\"" + country + "\"/>\r\n" +
                    "<UIFONT name=\"Arial\" color=\"0,0,0\" size=\"12\" style=\"regular\"/>\r\n" +
                    "<SEPARATORS cs=\" \" ts=\";\"/>\r\n" + limit;
    return true;
}

// Makes sure an engine is running before a request. A running one is asked to activate itself; if
// that fails, it is shut down and the document is opened again, once. Without an engine, the
// document is simply opened.
bool VMService::CheckAndRepair() {
    bool result;
    if (vurEvered) {
        CComPtr<IObjectActivate> activate;
        if (FAILED(vurEvered->QueryInterface(IID_IObjectActivate,
                                             reinterpret_cast<void**>(&activate))) ||
            FAILED(activate->Activate())) {
            Clear();
            result = init(m_documentPath);
        } else {
            result = true;
        }
    } else {
        result = init(m_documentPath);
    }
    // A failed attempt leaves nothing half built, so vurEvered is null and the next request starts
    // with a fresh init.
    if (!result)
        Clear();
    return result;
}

// Releases in the reverse order of init: first the objects that work with the engine, then the
// engine itself after its Shutdown. Pointers are set to null, so a second call, such as the one
// from the destructor after a failed repair, finds nothing left to do.
void VMService::Clear() {
    if (m_layout) {
        m_layout->release();
        m_layout = nullptr;
    }
    if (m_dataframes) {
        m_dataframes->release();
        m_dataframes = nullptr;
    }
    if (vurEveredInit)
        vurEveredInit->Shutdown();
    serverStatus = nullptr;
    vurEvered.Release();
    vurEveredInit.Release();
}

void VMService::process(IVxlDocument* doc, IOruServerOutputStream* output, CFormatter* formatter,
                        COruUString& capabilities, COruUString& cs, COruUString& ts) {
    // Has to come before the switch, because the branches use m_layout and m_dataframes without
    // testing them. If it fails, the client gets the last error text and the request ends there.
    if (!CheckAndRepair()) {
        printMsg(ORU_LEVEL_ERROR, m_lastError);
        sendError(m_lastError, output);
        return;
    }
    Formattable name(m_name);
    // The type of a document is the same id that oruQuery takes to fetch the matching interface,
    // so each branch asks for the interface its case label names.
    switch (doc->getType()) {
    case VXL_IID_GETSERVICEINFO:
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgGETSERVINFO", &name);
        processGetServiceInfo(doc, output, formatter, capabilities);
        return;
    case VXL_IID_GETFEATURES: {
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgGETFEATURES", &name);
        TOruRef<IVxlGetFeatures> r = oruQuery<IVxlGetFeatures>(doc, VXL_IID_GETFEATURES);
        // The limits for features are the service's settings, while the separators cs and ts come
        // from the caller.
        if (r)
            m_dataframes->getFeatures(r.get(), output, formatter, cs, ts, m_featureLimit,
                                      m_disableGeometry);
        return;
    }
    case VXL_IID_GETIMAGE: {
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgGETIMAGE", &name);
        TOruRef<IVxlGetImage> r = oruQuery<IVxlGetImage>(doc, VXL_IID_GETIMAGE);
        if (r)
            m_dataframes->getImage(r.get(), output, formatter);
        return;
    }
    case VXL_IID_GETPROJECT: {
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgGETPROJECT", &name);
        TOruRef<IVxlGetProject> r = oruQuery<IVxlGetProject>(doc, VXL_IID_GETPROJECT);
        if (r)
            m_dataframes->getProject(r.get(), output, formatter, cs, ts);
        return;
    }
    case VXL_IID_GETRASTERINFO: {
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgGETRASTERINFO", &name);
        TOruRef<IVxlGetRasterInfo> r = oruQuery<IVxlGetRasterInfo>(doc, VXL_IID_GETRASTERINFO);
        if (r)
            m_dataframes->getRasterInfo(r.get(), output, formatter);
        return;
    }
    case VXL_IID_GETLAYOUT: {
        printMsg(ORU_LEVEL_INFO1, VMS_BUNDLE, "msgGETLAYOUT", &name);
        TOruRef<IVxlGetLayout> r = oruQuery<IVxlGetLayout>(doc, VXL_IID_GETLAYOUT);
        if (r)
            m_layout->getLayout(r.get(), output, formatter);
        return;
    }
    default: {
        // Other request types are answered with an error, so the client doesn't wait for a reply
        // that never comes.
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgUNCREQST");
        printMsg(ORU_LEVEL_ERROR, message);
        sendError(message, output);
    }
    }
}

// Writes the answer piece by piece into the stream: environment, then layout, then data frames.
// The order of the calls is the order of the elements in the XML.
bool VMService::processGetServiceInfo(IVxlDocument* doc, IOruServerOutputStream* output,
                                      CFormatter* formatter, COruUString& capabilities) {
    TOruRef<IVxlGetServiceInfo> request = oruQuery<IVxlGetServiceInfo>(doc, VXL_IID_GETSERVICEINFO);
    // The check gets the output and runs before the first write, so a refusal isn't mixed into a
    // response that has already begun.
    if (!request || !m_dataframes->getInfo_Check(request.get(), output))
        return false;
    output->write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
                  "<RESPONSE>\r\n<SERVICEINFO>\r\n");
    // A copy, since the screen and capabilities elements differ between requests and mustn't pile
    // up in the stored text.
    COruUString text = m_environment;
    int dpi = request->getDPI() && request->getDPI()->isSet() ? request->getDPI()->getInt() : 96;
    char screen[48];
    std::snprintf(screen, sizeof screen, "<SCREEN dpi=\"%d\"/>\r\n", dpi);
    text += screen;
    COruUString disabled;
    // Joins the list with commas and no trailing one: "gif" and "png8" become "gif,png8".
    for (int i = 0; i < m_forbiddenImageList.getCount(); ++i) {
        if (i)
            disabled += ",";
        disabled += m_forbiddenImageList.get(i);
    }
    // Escape changes the string it is called on, so it works on a copy and the caller's
    // capabilities stay unescaped.
    COruUString caps(capabilities);
    caps.Escape();
    disabled.Escape();
    // Geometry setting 2 is reported as "none", 0 as "all" and other values as "xmlmode". The last
    // piece closes the ENVIRONMENT element that init opened.
    text += COruUString(u"<CAPABILITIES forbidden=\"") + caps + "\" disabledtypes=\"" + disabled +
            "\" servertype=\"zadaroderozi" + "\" returngeometry=\"" +
            (m_disableGeometry == 2   ? "none"
             : m_disableGeometry == 0 ? "all"
                                      : "xmlmode") +
            "\"/>\r\n</ENVIRONMENT>\r\n";
    output->write(text.toUTF8().c_str());
    m_layout->getInfo(request.get(), output, formatter);
    m_dataframes->getInfo(request.get(), output, formatter);
    output->write("</SERVICEINFO>\r\n</RESPONSE>\r\n</VELXML>\r\n");
    // Success depends on finish alone; the results of the writes and of both getInfo calls aren't
    // looked at.
    return output->finish() != 0;
}
