/*
 * Passes the attributes that an element has set to a coordinate system through one lambda, which
 * counts the calls and remembers a failure. The outcome reaches the caller only through `status`,
 * since the return value is 1 even after a failure.
 */
#include "CoordSysParserES.h"

#include "COruCoordSys.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "IVxlCoordSys.h"
#include "kellutil.h"

int parseCoordSys(IVxlCoordSys* element, COruCoordSys* cs, int* status) {
    int applied = 0;
    bool failed = false;
    if (element && cs) {
        auto apply = [&](int ok) {
            ++applied;
            if (!ok)
                failed = true;
        };
        CVxlAttrImpl* a = element->getID();
        if (a && a->isSet())
            apply(cs->setCoordSysID(a->getInt()));
        a = element->getString();
        if (a && a->isSet()) {
            COruString text;
            text = a->getString();
            apply(cs->setCoordSysString(text));
        }
        a = element->getDatumID();
        if (a && a->isSet())
            apply(cs->setDatumID(a->getInt()));
        a = element->getDatumString();
        if (a && a->isSet()) {
            COruString text;
            text = a->getString();
            apply(cs->setDatumString(text));
        }
    }
    // Every operation counts: a projection that failed is not hidden by a
    // datum transformation that worked after it.
    if (failed)
        printMsg(ORU_LEVEL_WARNING, "kelles", "msgINVALIDCOORDSYS");
    // Failure outweighs success: two settings with one refused give -1. A null element or
    // coordinate system applies nothing and gives 0.
    if (status)
        *status = failed ? -1 : (applied ? 1 : 0);
    return 1;
}
