#include "GetRasterInfo.h"

#include "CVxlAttrImpl.h"
#include "IVxlGetRasterInfo.h"
#include "kellutil.h"

int GetRasterInfo::init(IVxlGetRasterInfo* element, Request*) {
    m_error.remove();
    COruUString id;
    if (element && element->getLayerID()->isSet())
        id = element->getLayerID()->getString();
    Formattable arg(id);
    getMsg(m_error, "kellms", "msgMS_E_NORASTERLAYER", &arg);
    return 0;
}

int GetRasterInfo::process(COruUString& out, icu::NumberFormat*) {
    out.append(m_error);
    return 0;
}
