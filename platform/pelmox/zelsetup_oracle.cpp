// zelsetup's install on the Oracle layer: the layer's setup procedure.
#include "dbsetup.h"
#include "zelsetup_install.h"

int zelsetupInstall(const WCHAR* database, const WCHAR* owner, const WCHAR* user,
                    const WCHAR* password, const WCHAR* home) {
    DB_SETUP_REQUEST request{};
    request.service = u"";
    request.database = database;
    request.dbms = "oracle10g";
    request.connect = u"";
    request.owner = owner;
    request.user = user;
    request.password = password;
    request.zelhome = home;
    request.operation = DB_SETUP_INSTALL;
    return DB_velzel_setup(request);
}

int zelsetupIsDb2() {
    return 0;
}
