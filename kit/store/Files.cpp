/*
 * Implements Files with POSIX calls and std::filesystem, reporting failure by return value.
 * writeAtomically writes a hidden temporary from mkostemp beside the target, fsyncs it, renames it
 * over the target and fsyncs the folder. isInterruptedWriteName recognises those temporary names,
 * so removeInterruptedWrites can delete leftovers. read asks FileWriteQueue for a queued change of
 * the path before touching the disk.
 */
#include "kit/store/Files.h"

#include "kit/store/FileWriteQueue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace fs = std::filesystem;

namespace {

// Between the target's name and mkostemp's six characters in a temporary file's name.
constexpr const char* temporaryInfix = ".partial-";

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may take fewer bytes than asked; the loop resumes after what it wrote and retries
        // on EINTR.
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

}

bool Files::createDirectory(const std::string& path, Intermediates intermediates)
{
    if (path.empty())
        return false;
    if (intermediates == Intermediates::Yes) {
        std::error_code error;
        fs::create_directories(path, error);
        return !error && isDirectory(path);
    }
    return ::mkdir(path.c_str(), 0755) == 0;
}

bool Files::exists(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool Files::isDirectory(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Files::remove(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    auto removed = fs::remove_all(path, error);
    return !error && removed > 0;
}

std::optional<std::string> Files::read(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    // A queued change wins over the disk: a queued removal reads as missing, and queued bytes are
    // returned even before the file exists.
    if (auto pending = FileWriteQueue::shared().pendingChange(path)) {
        if (pending->removed)
            return std::nullopt;
        return std::move(pending->bytes);
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // st_size is only a first guess; the loop grows the buffer. E.g. a 10-byte file: 10 bytes are
    // read, the buffer grows to max(20, 4096), the next read returns 0, and the text is trimmed
    // back to 10.
    bytes.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(std::max<size_t>(bytes.size() * 2, 4096));
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

size_t Files::removeInterruptedWrites(const std::string& folder)
{
    size_t removed = 0;
    std::error_code error;
    // Links are not followed: only what lies in the folder itself is touched.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (it->is_symlink(statusError) || !it->is_regular_file(statusError) || !isInterruptedWriteName(it->path().filename().string()))
            continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}

bool Files::isInterruptedWriteName(std::string_view fileName)
{
    // "." + the target's name + the infix + the six characters mkostemp puts in.
    std::string_view infix(temporaryInfix);
    // A match has at least 1 + 9 + 6 = 16 characters, e.g. ".x.partial-Q3z9Lm" for a target named
    // "x".
    if (fileName.size() < 1 + infix.size() + 6 || fileName.front() != '.')
        return false;
    auto suffix = fileName.substr(fileName.size() - 6);
    if (!std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) { return std::isalnum(c); }))
        return false;
    return fileName.substr(fileName.size() - 6 - infix.size(), infix.size()) == infix;
}

bool Files::writeAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty() || path.back() == '/')
        return false;
    fs::path target(path);
    std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // E.g. "/d/app.plist" gives "/d/.app.plist.partial-XXXXXX"; mkostemp replaces the six Xs.
    std::string temporary = folder + "/." + target.filename().string() + temporaryInfix + "XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The data is on disk before the rename, so after a power loss the target holds the old or the
    // new bytes.
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close runs even after a failed write, and its own failure also fails the write.
    written = (::close(fd) == 0) && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

}
