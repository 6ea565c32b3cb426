/*
 * Holds what the database backends share: choosing a backend from an address, hiding passwords in
 * addresses, reading the time, making random codes and tokens, and working out waits. ForAddress
 * depends on process-wide state that SetPostgresBackend fills, so the PostgreSQL backend must be
 * set before the first such address is opened. The time and wait helpers work in whole seconds.
 */
#include "server/Storage.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "server/SqliteStorage.h"

namespace TorvikServer {

namespace {

constexpr std::string_view kPostgresSchemes[] = {"postgresql://", "postgres://"};
// Null until SetPostgresBackend runs; atomic, so setting it on one thread while another calls
// ForAddress is no data race.
std::atomic<Storage::Backend> postgresBackend{nullptr};

}  // namespace

bool Storage::IsPostgresAddress(const std::string& address) {
    return std::any_of(std::begin(kPostgresSchemes), std::end(kPostgresSchemes),
                       [&](std::string_view scheme) { return address.starts_with(scheme); });
}

std::unique_ptr<Storage> Storage::ForAddress(const std::string& address) {
    // Loaded once, so the pointer tested is the pointer called.
    const Backend postgres = postgresBackend.load();
    if (IsPostgresAddress(address) && postgres) {
        return postgres();
    }
    // Without the backend a PostgreSQL address reaches SQLite, which refuses it by name.
    return std::make_unique<SqliteStorage>();
}

void Storage::SetPostgresBackend(Backend backend) {
    postgresBackend.store(backend);
}

std::string Storage::Masked(const std::string& address) {
    if (!IsPostgresAddress(address)) {
        return address;
    }
    std::string masked = address;
    // user:password@host
    const size_t begin = masked.find("://") + 3;
    const size_t at = masked.find('@', begin);
    const size_t slash = masked.find('/', begin);
    // An '@' after the first slash belongs to the path or parameters, not to a user part.
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        const size_t colon = masked.find(':', begin);
        // A colon past the '@' introduces the port: ana@db:5432 stays whole, while ana:pw@db
        // becomes ana:***@db.
        if (colon != std::string::npos && colon < at) {
            masked.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // ?password=... among the parameters
    for (size_t p = masked.find("password="); p != std::string::npos;
         p = masked.find("password=", p + 1)) {
        const size_t value = p + 9;
        // For the last parameter find gives npos, which min turns into the end of the string.
        const size_t end = std::min(masked.find('&', value), masked.size());
        masked.replace(value, end - value, "***");
    }
    return masked;
}

void Storage::SetClock(Clock newClock) {
    // Now reads this without a lock, so set it before other threads call. An empty function brings
    // the system clock back.
    clock = std::move(newClock);
}

int64_t Storage::Now() const {
    if (clock) {
        return clock();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Storage::NewInvitationCode() {
    // A byte mod 32 stays unbiased.
    static_assert(sizeof(kCodeAlphabet) - 1 == 32);
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    std::string code(sizeof bytes, ' ');
    for (size_t i = 0; i < sizeof bytes; ++i) {
        // 256 / 32 gives each character exactly 8 byte values. Nothing here checks that the code
        // is unused.
        code[i] = kCodeAlphabet[bytes[i] % 32];
    }
    return code;
}

std::string Storage::NewSessionToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits a byte and the terminating zero: 65 characters.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string Storage::TokenHash(const std::string& token) {
    unsigned char hash[32];
    // No key or salt goes in, so a token hashes alike each time and can be looked up by its hash.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

int64_t Storage::BlockedUntil(int64_t now, int64_t count, const AttemptLimit& limit) {
    if (count < limit.freeAttempts) {
        return 0;
    }
    // Each attempt past the free ones doubles the wait, up to the longest.
    const int64_t over = std::min<int64_t>(count - limit.freeAttempts, 30);
    // With 3 free attempts, a backoff of 10 and a longest wait of 60, counts 3, 4, 5 and 6 wait
    // 10, 20, 40 and 60 seconds. Holding the exponent to 30 keeps the shift within 64 bits however
    // large the count.
    return now + std::min(limit.maxBackoffSeconds, limit.backoffSeconds * (int64_t{1} << over));
}

}  // namespace TorvikServer
