// The commands of the message channel, made from the one command list
// (commands.def): their opcodes as named constants, the row of each with
// its name, 3.0 opcode and frame forms, the names the intercept log prints
// and the 3.0 map.
//
// A server's dispatch table is made from the same list, so that every
// opcode has an entry: an opcode the server has no handler for gets the
// "not supported" answer (the status ZE_IOMGR_NOT_AVAILABLE, -88) instead
// of silence.
#pragma once

#include "zeltypes.h"

enum ZEL_COMMAND_CODE : LONG {
#define ZEL_COMMAND(opcode, name, zel30, request, reply) ZEL_CMD_##name = opcode,
#include "commands.def"
#undef ZEL_COMMAND
    ZEL_CMD_EndOfCommands_ = 289,
};

enum { ZEL_COMMAND_COUNT = 289, ZEL_COMMAND_NAME_COUNT = 290 };

// What follows an opcode (request) and what comes back (reply).
enum ZEL_FRAME_FORM {
    ZEL_FRAME_NONE = 0,   // nothing
    ZEL_FRAME_VALUES = 1, // the call's own values, without a status
    ZEL_FRAME_STATUS = 2, // a status long, then on 0 the call's results
};

struct ZEL_COMMAND_ROW {
    LONG opcode;
    const char* name;
    LONG zel30; // -1: the 3.0 protocol has no such operation
    ZEL_FRAME_FORM request;
    ZEL_FRAME_FORM reply;
};

// The rows of opcodes 0 to 288, indexed by opcode.
extern const ZEL_COMMAND_ROW ZEL_Commands[ZEL_COMMAND_COUNT];
// The names by opcode, 0 to 289 (289: "EndOfCommands_").
extern const char* const ZEL_Command_names[ZEL_COMMAND_NAME_COUNT];
// The 3.0 opcode of an opcode 0 to 288, or -1 where the 3.0 protocol has none.
LONG ZES_zel30_command_code(LONG opcode);
