// The account file and the user defaults are read back from disk, where anything may stand.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/store/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)kit::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
