#pragma once

#include "IOruRefCnt.h"
#include "IOruServerInputStream.h"

// The request stream of one request as the host hands it over: the request
// parser reads its text (IOruServerInputStream), and the component gives its
// reference back when the request ends (IOruRefCnt).
class IOruServerRequestStream : public IOruRefCnt, public IOruServerInputStream {};
