// A cursor over one statement descriptor: its own (prepared and freed with
// the object) or one that belongs to someone else, such as a slot of a
// stream (never freed here). Every step that fails throws a ZelOCIError with
// -51 whose record is the statement's error, or else the connection's
// transaction error; execute and fetch treat "no data" (1403) as an end and
// return the descriptor instead.
#pragma once

#include <cstdint>

#include "ZelOCI.h"
#include "dboci.h"

class ZelSQLString;

// What ZelCursor::connect opens a session with: the user and password (with
// credential mode 1, the database user and password), the database link
// (the connect alias) and the credential mode.
struct DB_OCI_CONNECTION_INFO {
    WCHAR user[DB_OCI_NAME_UNITS];
    WCHAR password[DB_OCI_NAME_UNITS];
    WCHAR database_link[DB_OCI_CONNECT_UNITS];
    int32_t credentials;
};

class ZelCursor : public ZelOCI {
  public:
    // The embedded descriptor, initialised for the connection.
    explicit ZelCursor(_DB_ConnectionRecord* connection);
    // The same with the descriptor's define and bind capacity hints.
    ZelCursor(_DB_ConnectionRecord* connection, long defines, long binds);
    // A descriptor owned elsewhere: used as it is, never freed here.
    explicit ZelCursor(DB_SDA_DEF* descriptor);
    ~ZelCursor() override;

    DB_OCI_ERROR getError() override;

    // The descriptor re-initialised for the connection (an owned descriptor
    // that was never used, or a slot of another connection).
    void initialize(_DB_ConnectionRecord* connection);
    // Frees the descriptor's statement.
    void reset();
    // Opens a session of its own with the information and returns its
    // handle block, which also becomes the cursor's environment (the
    // caller owns the block: db_oci_session_block_free). With credential
    // mode 1 the user name and password in info are then zeros. A block
    // that cannot be made throws -12 (an int).
    DB_OCI_SESSION* connect(DB_OCI_CONNECTION_INFO& info, unsigned mode);
    // Outside a user transaction the descriptor works in the connection's
    // second session (opened once per connection with the connection's
    // login, kept with the connection and closed with it): work that must
    // not wait on, or be undone with, the main session's transaction.
    // Inside one nothing changes.
    void reinitialize();

    void prepare(const ZelSQLString& sql);
    void prepare(const char* text);
    void prepare(const WCHAR* text);
    // Frees the statement the descriptor held, then prepares with these
    // numbers of binds and defines (both 0 again when the prepare fails).
    void prepare(int binds, int defines, const WCHAR* text);

    void bindByName(const char* name, void* buffer, long size, long type, void* indicator,
                    void* length);
    void bindByName(const char* name, OCIType* tdo, void** object, long type, void** indicator);
    void defineByPos(long position, void* buffer, long size, long type, void* indicator,
                     void* length, void* return_code);
    void defineByPos(long position, OCIType* tdo, void** object, long type, void** indicator);

    // Null when the statement ran; the descriptor when it reported no data.
    DB_SDA_DEF* execute(long iterations, long mode);
    DB_SDA_DEF* fetch(long rows);

    // The descriptor prepared with binds or defines.
    bool prepared() const;
    DB_SDA_DEF* descriptor() const { return sda_; }

    // Throws the failure of a step that gave `rc`: a negative engine code
    // other than -51 as it is, with the statement's error; a DBMS number
    // as -51 with that number when the statement's record has none.
    [[noreturn]] void fail(int rc);
    // 0 and 1403 pass; any other result throws.
    int check(int rc);

  private:
    DB_SDA_DEF own_;
    DB_SDA_DEF* sda_;
    DB_OCI_SESSION* block_ = nullptr; // made by connect, until it hands it out
};
