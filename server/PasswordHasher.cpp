/*
 * Hashes and checks passwords with libsodium's Argon2id. The hash string carries its own salt and
 * cost settings, so Verify needs no limits and changed limits affect only new hashes.
 */
#include "server/PasswordHasher.h"

#include <sodium.h>

namespace TorvikServer {

PasswordHasher::PasswordHasher(int64_t ops, int64_t memLimitKiB)
    : opsLimit(static_cast<unsigned long long>(ops)),
      memLimitBytes(static_cast<size_t>(memLimitKiB) * 1024) {
    if (sodium_init() < 0) {
        opsLimit = 0;  // every hash then fails, and nothing verifies
    }
}

std::optional<std::string> PasswordHasher::Hash(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit, memLimitBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::nullopt;
    }
    return std::string(out);
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) const {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::VerifyNothing(const std::string& password) const {
    // Made once, on first use, with this object's limits, so the check costs about as much as one
    // for a real account. If hashing failed, the empty string makes Verify return at once.
    std::call_once(dummyOnce, [this] { dummyHash = Hash("torvik-unknown-account").value_or(""); });
    Verify(dummyHash, password);
}

}  // namespace TorvikServer
