#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace kit {

// Secrets in this process's memory only, by installation (Paths::home()), service and account;
// gone when the map ends. Stores that keep secrets in memory hold one and lock around it.
class SecretMap {
public:
    void set(const std::string& service, const std::string& account, const std::string& secret);
    std::optional<std::string> find(const std::string& service, const std::string& account) const;
    // True when a secret was there.
    bool remove(const std::string& service, const std::string& account);

private:
    std::map<std::tuple<std::string, std::string, std::string>, std::string> m_secrets;
};

}
