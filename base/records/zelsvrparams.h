// The parameters of the server configuration record: where each lies in the
// record, the check its setter applies and its initial value.
#pragma once

#include <cstddef>

#include "zelschema.h"

namespace zsvinfo {

// Setter checks.
enum SvCheck {
    SV_NONE,        // stored unchanged
    SV_NONNEG,      // 0 or more
    SV_TIMEDIFF,    // -98 or more
    SV_PRECISION,   // 32 or 64
    SV_TLM,         // above 0, or -1
    SV_BOOL,        // 0 or 1
    SV_STANDALONE,  // 0 or more, and not below the fewest stand-alone logs
    SV_FROM_MINUS1, // -1 or more
    SV_TRIM,        // 1 to 3
    SV_GRIDS,       // 1000 or more
};

struct SvParam {
    size_t at;
    SvCheck check;
    LONG initial;
};

// Every parameter with an initial value other than 0, and those with an
// accessor, in record order.
enum SvIndex {
    SVI_MAXCONNECTIONS,
    SVI_TIMEOUT,
    SVI_MINBUFSIZE,
    SVI_MAXBUFSIZE,
    SVI_MINBUFOBJECTS,
    SVI_MAXBLOBSIZE,
    SVI_BLOBMEM,
    SVI_AUTOCOMMIT,
    SVI_MAXINITIALFEATS,
    SVI_MAXDISTINCT,
    SVI_STREAMPOOLSIZE,
    SVI_SHAPEPTSBUFSIZE,
    SVI_ATTRBUFSIZE,
    SVI_RASTERBUFSIZE,
    SVI_MAXARRAYSIZE,
    SVI_MAXARRAYBYTES,
    SVI_MAXTIMEDIFF,
    SVI_STATUS,
    SVI_STATECACHING,
    SVI_TCPKEEPALIVE,
    SVI_READONLY,
    SVI_DEFAULTPRECISION,
    SVI_TLM_INTERVAL,
    SVI_LOGFILEPOOLSIZE,
    SVI_MINSTANDALONELOGS,
    SVI_MAXSTANDALONELOGS,
    SVI_ALLOWSESSIONLOGFILE,
    SVI_HOLDLOGPOOLTABLES,
    SVI_STATEAUTOLOCKING,
    SVI_CLIENTCOUNT,
    SVI_DBMSID,
    SVI_DBMSPROPERTIES,
    SVI_LAYERAUTOLOCKING,
    SVI_INT64TYPES,
    SVI_LARGEIDBLOCK,
    SVI_SMALLIDBLOCK,
    SVI_ERRLOGMODE,
    SVI_PROCSTATS,
    SVI_PRECISION10,
    SVI_DETECT8XNULLSHAPE,
    SVI_DISABLEAUTOREG,
    SVI_DISABLEDC,
    SVI_TRIMLOCKING,
    SVI_MAXGRIDSPERFEAT,
    SVI_COUNT
};

extern const SvParam kSvParams[SVI_COUNT];

// The parameter's field in the record.
LONG* svField(_ZE_ServerInfoRecord* info, SvIndex i);
// Whether the setter's check accepts v for the record.
bool svAccepts(const _ZE_ServerInfoRecord* info, SvCheck check, LONG v);

} // namespace zsvinfo
