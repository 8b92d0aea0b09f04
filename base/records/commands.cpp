// The tables made from the command list.
#include "zelcommands.h"

namespace {

// Every row sits at the index of its opcode.
constexpr LONG kZcOpcodes[] = {
#define ZEL_COMMAND(opcode, name, zel30, request, reply) opcode,
#include "commands.def"
#undef ZEL_COMMAND
};
static_assert(sizeof kZcOpcodes / sizeof kZcOpcodes[0] == ZEL_COMMAND_COUNT,
              "one row per opcode 0 to 288");
// Recursion walks the rows at compile time; testing for the end first keeps the index inside the
// array.
constexpr bool zcInOrder(int i) {
    return i == ZEL_COMMAND_COUNT || (kZcOpcodes[i] == i && zcInOrder(i + 1));
}
static_assert(zcInOrder(0), "the command list is in opcode order");

} // namespace

// Expanded from the same list as kZcOpcodes, so the order proved above holds here too.
const ZEL_COMMAND_ROW ZEL_Commands[ZEL_COMMAND_COUNT] = {
#define ZEL_COMMAND(opcode, name, zel30, request, reply)                                           \
    {opcode, #name, zel30, ZEL_FRAME_##request, ZEL_FRAME_##reply},
#include "commands.def"
#undef ZEL_COMMAND
};

// Indexed by opcode as well; the closing name sits at index ZEL_COMMAND_COUNT, one past the last
// opcode.
const char* const ZEL_Command_names[ZEL_COMMAND_NAME_COUNT] = {
#define ZEL_COMMAND(opcode, name, zel30, request, reply) #name,
#include "commands.def"
#undef ZEL_COMMAND
    "EndOfCommands_",
};

// Answers -1 for an opcode outside the table.
LONG ZES_zel30_command_code(LONG opcode) {
    if (opcode < 0 || opcode >= ZEL_COMMAND_COUNT)
        return -1;
    // The opcode serves directly as the index, which is right only while the list stays in order
    // without gaps.
    return ZEL_Commands[opcode].zel30;
}
