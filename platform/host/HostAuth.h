#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string.h>
#include <string>
#include <unordered_map>

struct HostConfig;
struct HostUserConfig;

// Who sent a request: nobody (anonymous) or a user of the configuration who
// gave the right password. The password is kept only for the request's
// component, which may need it to open its own stores; it is never written
// anywhere.
struct HostCredentials {
    HostCredentials() = default;
    HostCredentials(const HostCredentials&) = default;
    HostCredentials& operator=(const HostCredentials&) = default;
    // The password leaves no copy in freed memory.
    ~HostCredentials() {
        if (!password.empty())
            explicit_bzero(&password[0], password.size());
    }

    bool known = false;
    std::string name;
    std::string password;
    std::string role;
};

// HTTP Basic authentication against the users of the configuration. The
// password hashes are crypt(3) strings of libcrypt ("$y$" yescrypt, "$6$"
// SHA-512 ...); a password is checked by hashing it with the stored setting
// and comparing the two strings in time that does not depend on where they
// differ. An unknown user costs the same hash as a known one. An address
// whose attempts failed `maxFailures` times within a minute is refused
// without a check until that minute has passed. Used by several threads at
// once.
class HostAuth {
  public:
    enum class Result {
        Anonymous, // no Authorization header
        Accepted,  // a known user with the right password
        Refused,   // a malformed header, an unknown user or a wrong password
        Locked,    // too many failures from this address
    };

    explicit HostAuth(const HostConfig& config);

    // Checks the Authorization header `header` (null: none) of a request
    // from `address`. Accepted fills `who`. Refused and Locked set `reason`
    // to a text for the log (the user name, never the password).
    Result check(const char* header, const std::string& address, HostCredentials& who,
                 std::string& reason);

    // The crypt(3) hash of `password` with a new random salt ("$y$" where
    // libcrypt has it, else "$6$"); empty with `error` set.
    static std::string hashPassword(const std::string& password, std::string& error);
    // True when `hash` is a crypt(3) string this library can check against.
    static bool isUsableHash(const std::string& hash);

    // Parses `header` ("Basic " and the Base64 of "name:password"); false
    // when it is not that form or longer than the host takes.
    static bool parseBasic(const char* header, std::string& name, std::string& password);

  private:
    using Clock = std::chrono::steady_clock;
    struct Failures {
        int count = 0;
        Clock::time_point since; // the first failure of this window
    };
    bool isLocked(const std::string& address);
    void failed(const std::string& address);

    const HostConfig& m_config;
    std::string m_dummyHash; // checked for unknown users
    std::mutex m_mutex;
    std::unordered_map<std::string, Failures> m_failures;
};
