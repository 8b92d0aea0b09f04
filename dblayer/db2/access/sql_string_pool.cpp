// The string pool of a DB2 connection (sql_string.h).

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbenv_flags.h"
#include "sql_string.h"
#include "zelconfig.h"

int db_get_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder** out) {
    if (conn == nullptr || out == nullptr)
        return -65;
    *out = nullptr;
    SQLStringPoolNode* head = &conn->sql_strings;
    SQLStringPoolNode* node = head;
    // The first free node wins, so the node inside the connection record is preferred.
    while (node != nullptr && node->in_use)
        node = node->next;
    if (node == nullptr) {
        node = static_cast<SQLStringPoolNode*>(std::calloc(1, sizeof(SQLStringPoolNode)));
        if (node == nullptr)
            return -12;
        // New nodes go right behind the head, which is part of the record and cannot be replaced.
        node->next = head->next;
        head->next = node;
    }
    // A node fresh from calloc has no text and `growable` 0, so it is reset here; a reused one
    // skips this and keeps its buffer.
    if (node->string.text == nullptr || !node->string.growable)
        db_SQLstring_reset(&node->string);
    node->string.used = 0;
    if (node->string.text != nullptr)
        node->string.text[0] = 0;
    // Read again on each take, as a reused text may date from another setting.
    node->string.pretty = db_env_pretty_sql() ? 1 : 0;
    node->in_use = 1;
    *out = &node->string;
    return 0;
}

void db_release_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder* string) {
    if (conn == nullptr || string == nullptr)
        return;
    // Matched by address, not by content.
    for (SQLStringPoolNode* node = &conn->sql_strings; node != nullptr; node = node->next)
        if (&node->string == string) {
            node->in_use = 0;
            return;
        }
}

void db_free_SQLstring_pool(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    SQLStringPoolNode* head = &conn->sql_strings;
    db_SQLstring_free(&head->string);
    SQLStringPoolNode* node = head->next;
    while (node != nullptr) {
        // Read before the node is freed.
        SQLStringPoolNode* next = node->next;
        db_SQLstring_free(&node->string);
        std::free(node);
        node = next;
    }
    // The head itself is not freed; zeroed, it is a free node with no followers, so the pool can
    // be used again.
    std::memset(head, 0, sizeof *head);
}
