/*
 * Turns passwords into salted PBKDF2-HMAC-SHA256 records and checks them, using OpenSSL. hash
 * draws a fresh 16-byte salt and derives 32 bytes over 20000 iterations. It then joins the scheme,
 * the count, the salt and the hash into one text. verify splits such a text, derives again with
 * the count and salt it holds, and compares the two hashes in constant time. Both paths go through
 * derive, which throws when OpenSSL reports a failure.
 */
#include "server/PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace standin {

namespace {

// Only new records use this count; verify takes the count written in each record, so records made
// with another count still check.
constexpr int iterations = 20000;
constexpr size_t saltBytes = 16;
constexpr size_t hashBytes = 32;

// Lowercase, high nibble first: the byte 0xA7 becomes "a7", so a 16-byte salt gives 32 characters.
std::string toHex(const unsigned char* bytes, size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0xf]);
    }
    return out;
}

// Reads two characters per byte; an odd length, or any pair that is not fully hex, makes it fail
// with `out` partly filled.
bool fromHex(std::string_view hex, std::vector<unsigned char>& out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + i + 2)
            return false;
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

// Throws instead of returning a zeroed hash, so a failed derivation never produces a value that
// verify compares.
std::array<unsigned char, hashBytes> derive(std::string_view password, const unsigned char* salt, size_t saltSize, int rounds)
{
    std::array<unsigned char, hashBytes> out {};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize), rounds,
            EVP_sha256(), static_cast<int>(out.size()), out.data())
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

}

std::string PasswordHasher::hash(std::string_view password)
{
    std::array<unsigned char, saltBytes> salt {};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for a salt");
    auto derived = derive(password, salt.data(), salt.size(), iterations);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + toHex(salt.data(), salt.size()) + "$"
        + toHex(derived.data(), derived.size());
}

bool PasswordHasher::verify(std::string_view password, std::string_view record)
{
    constexpr std::string_view prefix = "pbkdf2-sha256$";
    if (!record.starts_with(prefix))
        return false;
    record.remove_prefix(prefix.size());
    auto firstDollar = record.find('$');
    // When the first '$' is missing, the search starts at npos and finds nothing, so both failures
    // reach the single check below.
    auto secondDollar = record.find('$', firstDollar == std::string_view::npos ? firstDollar : firstDollar + 1);
    if (firstDollar == std::string_view::npos || secondDollar == std::string_view::npos)
        return false;
    int rounds = 0;
    auto roundsText = record.substr(0, firstDollar);
    if (std::from_chars(roundsText.data(), roundsText.data() + roundsText.size(), rounds).ec != std::errc() || rounds <= 0)
        return false;
    std::vector<unsigned char> salt, expected;
    if (!fromHex(record.substr(firstDollar + 1, secondDollar - firstDollar - 1), salt)
        || !fromHex(record.substr(secondDollar + 1), expected) || expected.size() != hashBytes)
        return false;
    auto derived = derive(password, salt.data(), salt.size(), rounds);
    // The length check above guarantees `expected` holds exactly hashBytes, so the comparison
    // never reads past either buffer.
    return CRYPTO_memcmp(derived.data(), expected.data(), hashBytes) == 0;
}

}
