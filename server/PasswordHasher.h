#pragma once

#include <string>
#include <string_view>

namespace standin {

// Salted PBKDF2-SHA256 password records, so the stand-in keeps no password in clear.
// Record format: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
class PasswordHasher {
public:
    static std::string hash(std::string_view password);
    static bool verify(std::string_view password, std::string_view record);
};

}
