// Connections to an engine instance: creating and freeing them, their
// concurrency policies, what a connection knows about its server and its
// settings, transactions, databases, error texts and extended errors of
// connections and streams, SQL constructs and UUIDs for clients, and the
// public name texts the library fills when the first connection is made.
#ifndef ZEL_ZEL_CONN_H
#define ZEL_ZEL_CONN_H

#ifdef __cplusplus
#include <ctime>
#else
#include <time.h>
#endif

#include "zel_errors.h"
#include "zeltypes.h"

// Concurrency policies of a connection (ZE_connection_set_concurrency).
enum {
    ZE_UNPROTECTED_POLICY = 0,
    ZE_ONE_THREAD_POLICY = 1,
    ZE_TRYLOCK_POLICY = 2,
    ZE_LOCK_POLICY = 3,
};

enum {
    ZE_NAME_LEN = 32,     // names: 31 characters and a terminator
    ZE_PASSWORD_LEN = 33, // 32 characters and a terminator
    ZE_INSTANCE_LEN = 1024,
    ZE_MAX_INSTANCE_PARAMS = 10,
};

// Room of a storage keyword's configuration text.
enum { ZE_DBTUNE_CONFIG_STR_LEN = 2048 };

// A generator of UUIDs for clients: lists are one block of count texts of
// 40 characters (units), freed with ZE_uuidgenerator_free_uuids.
typedef struct ZES_UUID_GENERATOR* ZE_UUIDGENERATOR;

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelconn_entries.h"
#include "zelconninfo_entries.h"
#include "zelcreate_entries.h"
#include "zelnames_entries.h"

#include "zel_declare_end.h"

#endif
