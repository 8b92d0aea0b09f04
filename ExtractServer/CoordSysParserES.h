#pragma once

class COruCoordSys;
class IVxlCoordSys;

// Fills a coordinate system from a coordinate-system element of a request:
// the projection by number, then by text, then the datum transformation by
// number, then by text, each when the element gives it. Answers 1. A
// warning "msgINVALIDCOORDSYS" is logged when any of them could not be set.
// `status` (optional) becomes 1 when every operation given succeeded, 0
// when the element gave none, -1 when one failed.
int parseCoordSys(IVxlCoordSys* element, COruCoordSys* cs, int* status = nullptr);
