#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// File operations the application relies on, by path text. None of them throws; each reports
// success. Writes are atomic: readers see the old file or the whole new one, never a part.
class Files {
public:
    enum class Intermediates {
        No,
        Yes,
    };

    // Without intermediates the parent must exist and the folder must not (a folder that is
    // already there is a failure, as the platform reports it). With intermediates, missing
    // parents are made and an existing folder counts as success.
    [[nodiscard]] static bool createDirectory(const std::string& path, Intermediates);
    static bool exists(const std::string& path);
    static bool isDirectory(const std::string& path);
    // Removes a file, or a folder with everything in it. False when nothing was there.
    static bool remove(const std::string& path);
    // The file's bytes, or those of a write of it still on its way (FileWriteQueue).
    static std::optional<std::string> read(const std::string& path);
    // Writes to a temporary file beside the target, flushes it to disk and renames it over the
    // target. The folder must exist. New files are readable by their owner only.
    [[nodiscard]] static bool writeAtomically(const std::string& path, std::string_view bytes);
    // Removes, in the folder and every folder below it, the temporary files that atomic writes
    // cut short (a kill, a power loss) left behind. Only while no write is under way there.
    // Returns how many were removed.
    static size_t removeInterruptedWrites(const std::string& folder);
    // Whether a file name is that of an atomic write's temporary file.
    static bool isInterruptedWriteName(std::string_view fileName);
};

}
