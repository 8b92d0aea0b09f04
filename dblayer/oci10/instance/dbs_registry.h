// Registration lookups (a row of TABLE_REGISTRY into a registration record)
// and the instance-wide exchange of row ids: a registered table whose row
// ids the engine keeps has a sequence R<id> whose values each stand for a
// block of ids, and a database pipe "VelZEL_IdPipe<id>" on which servers
// give back the ids they drew and did not use.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_instance.h"

#include <cstdint>

#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// The server's registration record: the client's record, tagged "ReG".

// A run of consecutive row ids: first the runs other servers gave back,
// else fresh blocks of the sequence (created by the table's owner when
// missing; -900 for anybody else).
int DBS_registration_get_rowid_range(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int32_t wanted, int32_t block, uint32_t* start_out,
                                     int32_t* count_out);
int DBS_registration_return_rowid_range(_DB_ConnectionRecord* conn, int32_t registration_id,
                                        uint32_t start, int32_t count);
// 0 with a run, -950 when the pipe holds none.
int S_get_rowid_range_from_pipe(_DB_ConnectionRecord* conn, int32_t registration_id,
                                uint32_t* start_out, int32_t* count_out);
int DBS_registration_clear_rowids(_DB_ConnectionRecord* conn, int32_t registration_id);
// Moves the table's sequence up to its minimum row id, the ids from the
// minimum to the end of the block drawn going to the pipe.
int DBS_registration_set_minimum_rowid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// Gives the table's sequence the increment of its allocation (1 single,
// 16 blocks); ids a changed step would skip go to the pipe.
int DBS_registration_set_increment(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
