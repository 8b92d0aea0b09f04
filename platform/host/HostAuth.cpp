/*
 * Decides who sent a request from its Basic Authorization header and makes and vets the password
 * hashes this relies on. check leads the way: it turns away an address with too many recent
 * failures, parses the header, hashes the password with the stored hash as setting and compares
 * the two. Each refusal of a header or password is counted for its address in m_failures, which
 * m_mutex guards. hashPassword and isUsableHash use the same crypt helper but none of that state.
 */
#include "HostAuth.h"

#include <crypt.h>
#include <cstring>
#include <memory>
#include <strings.h>

#include "HostConfig.h"

namespace {

// The longest Authorization value taken: room for a 256-byte name and a
// 512-byte password in Base64.
const std::size_t kHostAuthMaxHeader = 1100;
const std::size_t kHostAuthMaxName = 256;
// One byte is left for the terminating zero that crypt needs within its passphrase limit.
const std::size_t kHostAuthMaxPassword = CRYPT_MAX_PASSPHRASE_SIZE - 1;
// Failures of one address are counted over this long.
const auto kHostAuthWindow = std::chrono::seconds(60);
// Addresses remembered at most; past this the table starts anew.
const std::size_t kHostAuthMaxAddresses = 4096;

// Gives the six-bit value of a character, so 'Q' is 16, and -1 for anything outside the alphabet,
// '=' included.
int hostAuthBase64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Strict Base64 (the standard alphabet, padded to whole groups of four).
bool hostAuthBase64Decode(const std::string& text, std::string& out) {
    if (text.empty() || text.size() % 4 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the last group. Anywhere else '='
            // falls through to the lookup and fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0)
                return false; // data after padding
            v[k] = hostAuthBase64Value(c);
            if (v[k] < 0)
                return false;
        }
        // Four six-bit values make three bytes: "YTpi" gives 24, 19, 41 and 34, which join to
        // 0x613a62, the text "a:b". With one '=' the last byte is left out, so "YTo=" gives "a:".
        const unsigned group = (static_cast<unsigned>(v[0]) << 18) |
                               (static_cast<unsigned>(v[1]) << 12) |
                               (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out += static_cast<char>((group >> 16) & 0xff);
        if (pad < 2)
            out += static_cast<char>((group >> 8) & 0xff);
        if (pad < 1)
            out += static_cast<char>(group & 0xff);
    }
    return true;
}

// The crypt(3) hash of `phrase` with `setting`, or "" when the setting is
// not one the library takes.
std::string hostAuthCrypt(const std::string& phrase, const std::string& setting) {
    // crypt_data is a large structure, so it lives on the heap and not on a worker's stack.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    // The setting may be a complete stored hash: crypt takes the method and salt from its front,
    // so the right password gives the same hash again. Failure shows as null or as a text starting
    // with '*'.
    const char* out = crypt_r(phrase.c_str(), setting.c_str(), data.get());
    std::string result = out && out[0] != '*' ? std::string(out) : std::string();
    // The phrase passed through the buffer: it leaves no copy behind.
    explicit_bzero(data.get(), sizeof(crypt_data));
    return result;
}

// Compared in time that does not depend on where the texts differ.
bool hostAuthEquals(const std::string& given, const std::string& expected) {
    // Different lengths settle the result at once, yet the loop still runs over all of `given`.
    // The modulus keeps the index within `expected` and its closing zero, also when it is empty;
    // an empty `expected` never matches.
    unsigned char diff = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected[i % (expected.size() + 1)]);
    return diff == 0 && !expected.empty();
}

// The user name as the log shows it: at most 64 bytes.
std::string hostAuthShownName(const std::string& name) {
    return name.size() > 64 ? name.substr(0, 64) + "..." : name;
}

} // namespace

// The first user's hash serves as the setting for unknown names. Without configured users it stays
// empty, and check then hashes nothing.
HostAuth::HostAuth(const HostConfig& config) : m_config(config) {
    if (!config.users.empty())
        m_dummyHash = config.users.front().passwordHash;
}

bool HostAuth::parseBasic(const char* header, std::string& name, std::string& password) {
    if (!header)
        return false;
    const std::size_t length = std::strlen(header);
    // A 256-byte name, the colon and a 512-byte password are 769 bytes, or 1028 in Base64 and 1034
    // with the scheme, which fits the limit of 1100. Longer headers are dropped before any
    // decoding.
    if (length > kHostAuthMaxHeader || length < 6 || strncasecmp(header, "Basic ", 6) != 0)
        return false;
    std::size_t at = 6;
    while (at < length && header[at] == ' ')
        ++at;
    std::string encoded(header + at);
    while (!encoded.empty() && encoded.back() == ' ')
        encoded.pop_back();
    std::string decoded;
    if (!hostAuthBase64Decode(encoded, decoded))
        return false;
    // The first colon separates the two, so "ann:a:b" is the user "ann" with the password "a:b".
    // An empty name is refused, an empty password is not.
    const auto colon = decoded.find(':');
    if (colon == std::string::npos || colon == 0 || colon > kHostAuthMaxName ||
        decoded.size() - colon - 1 > kHostAuthMaxPassword)
        return false;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(decoded[i]);
        // Control bytes are refused in both parts. A zero byte would otherwise end the phrase
        // early, since crypt reads it as a C string.
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    name = decoded.substr(0, colon);
    password = decoded.substr(colon + 1);
    explicit_bzero(&decoded[0], decoded.size());
    return true;
}

bool HostAuth::isLocked(const std::string& address) {
    if (m_config.maxAuthFailures <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_failures.find(address);
    if (it == m_failures.end())
        return false;
    // The window runs from the first counted failure, not the latest. With a limit of 5, the fifth
    // failure locks the address until 60 seconds after the first.
    if (Clock::now() - it->second.since > kHostAuthWindow) {
        m_failures.erase(it);
        return false;
    }
    return it->second.count >= m_config.maxAuthFailures;
}

void HostAuth::failed(const std::string& address) {
    if (m_config.maxAuthFailures <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = Clock::now();
    // Expired entries go first; the whole table is emptied only when that frees nothing, which
    // also forgets the counts of addresses still in their window.
    if (m_failures.size() >= kHostAuthMaxAddresses) {
        for (auto it = m_failures.begin(); it != m_failures.end();)
            it = now - it->second.since > kHostAuthWindow ? m_failures.erase(it) : std::next(it);
        if (m_failures.size() >= kHostAuthMaxAddresses)
            m_failures.clear();
    }
    Failures& f = m_failures[address];
    if (f.count == 0 || now - f.since > kHostAuthWindow) {
        f.count = 0;
        f.since = now;
    }
    ++f.count;
}

HostAuth::Result HostAuth::check(const char* header, const std::string& address,
                                 HostCredentials& who, std::string& reason) {
    who = HostCredentials();
    if (!header)
        return Result::Anonymous;
    // A locked address is turned away before its password is hashed, and the attempt is not
    // counted, so trying again does not lengthen the lock.
    if (isLocked(address)) {
        reason = "too many failed logins from " + address;
        return Result::Locked;
    }
    std::string name, password;
    if (!parseBasic(header, name, password)) {
        failed(address);
        reason = "a malformed Authorization header from " + address;
        return Result::Refused;
    }
    const HostUserConfig* user = nullptr;
    for (const HostUserConfig& u : m_config.users)
        if (u.name == name)
            user = &u;
    // An unknown name costs the same hash as a known one.
    const std::string& stored = user ? user->passwordHash : m_dummyHash;
    const std::string given = stored.empty() ? std::string() : hostAuthCrypt(password, stored);
    // The comparison comes first so that it also runs for an unknown name. The test of `user` then
    // refuses such a name even if the password happens to match the first user's hash.
    const bool right = hostAuthEquals(given, stored) && user;
    if (!right) {
        explicit_bzero(&password[0], password.size());
        failed(address);
        reason = std::string(user ? "a wrong password for the user \"" : "an unknown user \"") +
                 hostAuthShownName(name) + "\" from " + address;
        return Result::Refused;
    }
    who.known = true;
    who.name = name;
    who.password = password;
    who.role = user->role;
    explicit_bzero(&password[0], password.size());
    return Result::Accepted;
}

std::string HostAuth::hashPassword(const std::string& password, std::string& error) {
    if (password.size() > kHostAuthMaxPassword) {
        error = "the password is longer than " + std::to_string(kHostAuthMaxPassword) + " bytes";
        return std::string();
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // The prefixes are tried in order, the second only if the library makes no setting or hash
    // with the first. Null random bytes let the library draw the salt itself, and a count of 0
    // takes its default cost.
    for (const char* prefix : {"$y$", "$6$"}) {
        if (!crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting))
            continue;
        std::string hash = hostAuthCrypt(password, setting);
        if (!hash.empty())
            return hash;
    }
    error = "libcrypt makes no salted hash here";
    return std::string();
}

bool HostAuth::isUsableHash(const std::string& hash) {
    // Salted hashes of today's kinds only (no DES, no MD5).
    bool known = false;
    for (const char* prefix : {"$y$", "$gy$", "$7$", "$2b$", "$2y$", "$6$", "$5$"})
        if (hash.compare(0, std::strlen(prefix), prefix) == 0)
            known = true;
    if (!known)
        return false;
    // Hashing an empty phrase with the text as setting shows whether the library can use it. For
    // "$6$salt$digest" the result must start with "$6$salt" and have the same length, so a hash
    // that was cut short fails.
    const std::string out = hostAuthCrypt("", hash);
    // The hash of a phrase keeps the setting it was made with.
    return !out.empty() && out.size() == hash.size() &&
           out.compare(0, out.find_last_of('$'), hash, 0, hash.find_last_of('$')) == 0;
}
