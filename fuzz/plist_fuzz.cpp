// The account file and the user defaults are read back from disk, where anything may stand.
// Whatever a file holds, the application reads an account or none, and defaults that, once
// written again, read back the same.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "kit/store/FileWriteQueue.h"
#include "kit/store/Paths.h"
#include "kit/store/PropertyList.h"
#include "kit/store/UserDefaults.h"
#include "signin/AccountFile.h"
#include "support/DecimalId.h"

namespace {

namespace fs = std::filesystem;

fs::path home;

// Writes the file as something outside the application would: after every write the application
// queued has landed, so that none of them lands over it or is read in its place.
void store(const std::string& path, std::string_view bytes)
{
    kit::FileWriteQueue::shared().waitUntilWritten();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Equal, a NaN counting as equal to a NaN.
bool same(const kit::Value& a, const kit::Value& b)
{
    return a == b || a.description() == b.description();
}

void removeHome()
{
    std::error_code error;
    fs::remove_all(home, error);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    home = fs::temp_directory_path() / ("tamsola-plist-fuzz-" + std::to_string(::getpid()));
    kit::Paths::setHome(home.string());
    fs::create_directories(kit::Paths::preferences());
    std::atexit(removeHome);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = kit::PropertyList::parse(bytes);
    if (parsed) {
        if (auto xml = kit::PropertyList::xml(*parsed)) {
            auto back = kit::PropertyList::parse(*xml);
            if (!back || !same(*back, *parsed)) {
                std::fprintf(stderr, "the property list did not read back as written:\n%s\n", xml->c_str());
                std::abort();
            }
        }
    }

    // The account file, read as the sign-in screen reads it at start.
    store(tamsola::AccountFile::path(), bytes);
    if (auto account = tamsola::AccountFile::read()) {
        (void)(*account)["username"].description();
        (void)(*account)["name"].description();
        (void)(*account)["is_teacher"].boolValue();
        (void)tamsola::DecimalId::text((*account)["id"]);
    }

    // The defaults: read, changed, written and read again.
    auto folder = kit::Paths::preferences();
    store(folder + "/fuzz.plist", bytes);
    kit::Value before;
    {
        kit::UserDefaults defaults("fuzz", folder);
        (void)defaults.objectForKey("network");
        (void)defaults.stringForKey("network");
        defaults.setObject(kit::Value("1"), "network");
        if (!defaults.synchronize())
            std::abort();
        before = defaults.objectForKey("network");
    }
    kit::UserDefaults again("fuzz", folder);
    bool kept = same(again.objectForKey("network"), before);
    if (parsed && parsed->isDictionary()) {
        for (auto& [key, value] : *parsed->dictionaryEntries()) {
            if (key != "network" && !same(again.objectForKey(key), value))
                kept = false;
        }
    }
    if (!kept) {
        std::fprintf(stderr, "the defaults did not read back as written\n");
        std::abort();
    }
    return 0;
}
