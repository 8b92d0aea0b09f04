/*
 * Reads an add, change or remove service command from a parsed document into one common structure.
 * read records the document type first and picks the interface by it; isRemove and isChange only
 * compare that type, so they mean something once read has run.
 */
#include "CVxlServiceCommand.h"

#include "CVxlAttrImpl.h"
#include "IVxlAddService.h"
#include "IVxlChangeService.h"
#include "IVxlImage.h"
#include "IVxlRemoveService.h"
#include "IVxlZip.h"
#include "VxlIds.h"

namespace {

// An absent or unset name gives an empty string, and the command still counts as read.
COruUString commandName(CVxlAttrImpl* name) {
    return name && name->isSet() ? COruUString(name->getString()) : COruUString();
}

// ADDSERVICE and CHANGESERVICE, read alike through their own interfaces.
template <class Command>
bool readConfigCommand(IVxlDocument* document, long id, CVxlServiceCommand& into) {
    // The two interfaces differ in type but offer the same getters, so one template serves both.
    TOruRef<Command> command = oruQuery<Command>(document, id);
    if (!command)
        return false;
    into.name = commandName(command->getName());
    into.image.reset(command->getImage());
    into.zip.reset(command->getZip());
    // This comes last because take empties the holder, and the getters above still need it.
    into.config.reset(command.take());
    return true;
}

} // namespace

CVxlServiceCommand::CVxlServiceCommand() = default;
CVxlServiceCommand::~CVxlServiceCommand() = default;

bool CVxlServiceCommand::isRemove() const {
    return type == VXL_IID_REMOVESERVICE;
}

bool CVxlServiceCommand::isChange() const {
    return type == VXL_IID_CHANGESERVICE;
}

bool CVxlServiceCommand::read(IVxlDocument* document) {
    // The type is kept even when the switch refuses it, and is 0 without a document.
    type = document ? document->getType() : 0;
    switch (type) {
    case VXL_IID_ADDSERVICE:
        return readConfigCommand<IVxlAddService>(document, VXL_IID_ADDSERVICE, *this);
    case VXL_IID_CHANGESERVICE:
        return readConfigCommand<IVxlChangeService>(document, VXL_IID_CHANGESERVICE, *this);
    case VXL_IID_REMOVESERVICE: {
        TOruRef<IVxlRemoveService> remove =
            oruQuery<IVxlRemoveService>(document, VXL_IID_REMOVESERVICE);
        if (!remove)
            return false;
        // A removal carries only a name, so config, image and zip are not touched here.
        name = commandName(remove->getName());
        return true;
    }
    default:
        return false;
    }
}
