// libFuzzer harness: any bytes given to the text readers of systems and
// transformations are refused or read without a fault, and a text form the
// engine writes always reads back, with the same code. (Equality after the
// round trip is not asked here: texts with nonsense units drift through the
// engine's unit conventions; the unit tests check it for real systems.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "projeng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // the readers take zero-terminated text
    char buf[PE_TEXT_LEN];
    if (PE_COORDSYS cs = pe_coordsys_from_string(text.c_str())) {
        if (pe_coordsys_to_string(cs, buf) > 0) {
            PE_COORDSYS back = pe_coordsys_from_string(buf);
            if (!back || pe_factory_code(back) != pe_factory_code(cs))
                abort();
            pe_coordsys_del(back);
        }
        pe_horizon_del(pe_generate_horizon(cs));
        pe_horizon_del(pe_horizon_pcs_generate(cs));
        pe_pcsinfo_del(pe_pcsinfo_generate(cs));
        pe_coordsys_del(cs);
    }
    if (PE_GEOGTRAN gt = pe_geogtran_from_string(text.c_str())) {
        if (pe_geogtran_to_string(gt, buf) > 0) {
            PE_GEOGTRAN back = pe_geogtran_from_string(buf);
            if (!back || pe_factory_code(back) != pe_factory_code(gt))
                abort();
            pe_geogtran_del(back);
        }
        pe_geogtran_del(gt);
    }
    return 0;
}
