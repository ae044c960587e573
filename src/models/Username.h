#pragma once

#include <string>

namespace tamsola {

// One remembered account: a row of the accounts table. The password is the one the secure
// store keeps for this user id (empty when none is available).
class Username {
public:
    std::string userName;
    std::string password;
};

}
