#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tamsola {

class Username;

// The accounts that ever signed in on this device: the table `user` (username text primary
// key, password text) in home + "/Documents/app.db". Rows are only added, never changed; the
// password column stays empty and each row's password is kept in the secure store, so a user
// id keeps the password it first signed in with.
class RememberedAccounts {
public:
    static constexpr const char* passwordService = "tamsola.remembered-account";

    static std::string databasePath();
    // Inserts a row for a user id not yet in the table; false (and nothing stored) when the
    // insert fails, a user id already there included.
    static bool insert(const std::string& userName, const std::string& password);
    // Every row, in the order the table returns them, with their kept passwords.
    static std::vector<std::shared_ptr<Username>> all();
};

}
