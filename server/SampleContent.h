#pragma once

#include <filesystem>

namespace standin {

class ContentStore;

// The stand-in's sample school: accounts, schools and classes, articles, banners, music,
// pictures, reading roles and readings that cover the data cases the application handles
// (null teacher, checker and comment, a missing checker key, every rating, praised or not).
class SampleContent {
public:
    // Fills a freshly created store. Times are relative to now.
    static void seed(ContentStore& store);
    // Writes every media file that a record names and that is missing under dataDir.
    static void ensureMedia(ContentStore& store, const std::filesystem::path& dataDir);
};

}
