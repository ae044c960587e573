#pragma once

// Declarations of the shell module's types, for headers that only name them.

namespace kit {

struct ShellOptions;

}
