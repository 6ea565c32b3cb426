#pragma once
// argon2id password hashes (libsodium's crypto_pwhash_str): the hash string carries its own salt
// and cost, so hashes made with other settings still verify.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace TorvikServer {

class PasswordHasher {
public:
    PasswordHasher(int64_t opsLimit, int64_t memLimitKiB);

    // Nullopt when libsodium cannot hash (out of memory).
    std::optional<std::string> Hash(const std::string& password) const;
    bool Verify(const std::string& hash, const std::string& password) const;
    // Spends the time of one verification, so an unknown name answers as slowly as a wrong
    // password.
    void VerifyNothing(const std::string& password) const;

private:
    unsigned long long opsLimit;
    size_t memLimitBytes;
    mutable std::once_flag dummyOnce;
    mutable std::string dummyHash;  // made on first use: start-up stays fast
};

}  // namespace TorvikServer
