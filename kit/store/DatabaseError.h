#pragma once

#include <string>

namespace kit {

// What SQLite said about the last failure: its result code (19 for a constraint), the extended
// code (1555 for a duplicate primary key) and its message. Code 0 means no failure.
struct DatabaseError {
    int code { 0 };
    int extendedCode { 0 };
    std::string message;
};

}
