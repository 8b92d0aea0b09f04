// kellindxb: builds the geocoding indexes of one layer of a map
// configuration.
//
//   kellindxb <map configuration> <layer id>
//
// The layer must be a feature-class layer with a geocoding extension. The
// program reads "kellindxb.cfg" beside itself (the message catalogues), the
// layer's geocoding style from the "Styles" directory beside itself, writes
// the index definition (.xrf) into the workspace's geocoding index
// directory and builds the index file (.gci) there, printing its progress.
// Exit status 0 when the indexes were built, 255 otherwise.

#include <cstdio>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "ErrorHandlerImpl.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "IndexBuilder.h"
#include "IndexBuilderConfig.h"
#include "OruObjectImpl.h"
#include "VxlStatus.h"
#include "kellenv.h"
#include "kellinit.h"
#include "kellutil.h"

int main(int argc, char** argv) {
    std::printf("*** Index Builder started ***\n");
    std::fflush(stdout);
    if (argc < 3) {
        std::printf("Usage : kellindxb.exe [vxl] [layerid]\n");
        return -1;
    }
    COruUString programDirectory;
    programDirectory.setUTF8String(argv[0]);
    veloru_findFileInPath(programDirectory, nullptr);
    programDirectory.subtractFile();
    COruUString configPath(programDirectory);
    configPath.addFile(COruUString(u"kellindxb.cfg"));

    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        COruUString why(reinterpret_cast<const UChar*>(e.getMessage()));
        std::printf("ERROR - cannot initialize XML parser : %s\n", why.toUTF8().c_str());
        return -1;
    }
    IndexBuilderConfig config(configPath);
    if (!config.read()) {
        std::printf("ERROR - can't read %s\n", configPath.toUTF8().c_str());
        return -1;
    }
    ErrorHandlerImpl* handler = new ErrorHandlerImpl(programDirectory);
    OruFrameworksInit(handler);
    for (int i = 0; i < config.getBundleCount(); ++i) {
        COruUString name, path;
        if (config.getBundle(name, path, i))
            handler->addBundle(name, path);
    }

    TOruRef<IVxlParser> parser(createVxlParser());
    int status = parser ? parser->parseFile(argv[1]) : 0;
    if (status != 1) {
        COruUString file;
        file.setUTF8String(argv[1]);
        Formattable name(file);
        printMsg(ORU_LEVEL_ERROR, "kellindxb", "msgCNTPRSFL", &name);
        COruUString text;
        getVXLErrorMsg(static_cast<unsigned int>(status), text);
        if (COruUString* detail = parser ? parser->getErrorMsg() : nullptr) {
            if (!detail->isEmpty() && *detail != text) {
                text.append(u": ");
                text.append(*detail);
            }
        }
        printMsg(ORU_LEVEL_ERROR, text);
        return -1;
    }
    COruUString styles(programDirectory);
    styles.addFile(COruUString(u"Styles"));
    COruUString layerId;
    layerId.setUTF8String(argv[2]);
    TOruRef<IVxlDocument> document(parser->getDocument());
    IndexBuilder builder;
    bool ok = builder.run(document.get(), styles, layerId);
    return ok ? 0 : -1;
}
