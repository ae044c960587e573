#pragma once

#include <optional>
#include <string>

#include "kit/core/Value.h"

namespace tamsola {

// The account of the last server sign-in: Library + "/ud.plist", a property list with
// "username", "id", "name" and "is_teacher". Its password is kept in the secure store, never in
// the file. Written after each successful server sign-in, read at start, deleted by logout.
class AccountFile {
public:
    static constexpr const char* passwordService = "tamsola.account-file";

    static std::string path();
    // The file's dictionary; nullopt when there is no readable account file.
    static std::optional<kit::Value> read();
    // Writes the dictionary atomically, replacing any earlier file, and keeps the password for
    // its "username". False when the file could not be written.
    static bool write(const kit::Value& udDic, const std::string& password);
    // The password kept for username; empty when the secure store has none.
    static std::string password(const std::string& username);
    // Deletes the file and its password.
    static void remove();
};

}
