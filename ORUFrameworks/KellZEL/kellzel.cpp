/*
 * Builds the workspace from its names, then connects it in a second step with the user and
 * password, handing it out only once that succeeds.
 */
#include "kellzel.h"

#include "COruUString.h"
#include "CZelWorkspaceImpl.h"

namespace {

// A null text becomes an empty string, so the workspace can't tell the two apart.
COruUString kzText(const char16_t* text) {
    return text ? COruUString(text) : COruUString();
}

} // namespace

extern "C" IOruWorkspace* createZelWorkspace(const char16_t* name, const char16_t* server,
                                             const char16_t* instance, const char16_t* database,
                                             const char16_t* user, const char16_t* password,
                                             const char16_t* geoIndexDirectory) {
    auto* workspace = new CZelWorkspaceImpl(kzText(name), kzText(server), kzText(instance),
                                            kzText(database), kzText(geoIndexDirectory));
    if (!workspace)
        return nullptr;
    COruUString secret = kzText(password);
    const int connected = workspace->connect(kzText(user), secret);
    // Comes before the result is tested, so success and failure both pass through it.
    secret.remove();
    if (!connected) {
        // The caller gets no pointer on failure, so the reference is given up here.
        workspace->release();
        return nullptr;
    }
    return workspace;
}
