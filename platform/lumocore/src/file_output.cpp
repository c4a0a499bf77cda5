/*
 * Writes output files so that a failed write leaves an existing regular file as it was, and
 * answers beforehand whether a path can take output and whether two paths name one file.
 * writeFileReplacing fills a temporary file beside the target and renames it over the target as
 * the last step; devices and pipes are written directly. Failures travel as false plus a message
 * in the optional error string.
 */
#include "lumocore/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace LumoUtils {

namespace fs = std::filesystem;

namespace {

bool fail(std::string* error, const std::string& path, const std::string& what, int err) {
    if (error)
        *error = "cannot write \"" + path + "\": " + what +
                 (err ? std::string(": ") + std::strerror(err) : "");
    return false;
}

// Loops because write may take only part of the data. On false, errno holds the reason; a write of
// 0 bytes sets none, so EIO is put there for the caller to report.
bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// The folder a new file named `path` lands in.
fs::path folderOf(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

bool writeFileReplacing(const std::string& path, const void* data, std::size_t size,
                        std::string* error) {
    if (path.empty())
        return fail(error, path, "no file name", 0);
    // Through a symbolic link the file it names is replaced, not the link.
    std::error_code ec;
    fs::path target = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec) : fs::path(path);
    if (ec)
        target = path;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(error, path, "it is a folder", 0);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe can't be replaced; it takes the bytes as they come.
        int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return fail(error, path, "cannot open it", errno);
        bool ok = writeAll(fd, data, size);
        int err = ok ? 0 : errno;
        // A close can report a write error that came late, so it counts as a failure, but an
        // earlier error keeps its own code.
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        return ok || fail(error, path, "the write failed", err);
    }

    // The temporary file sits in the target's own folder because rename cannot cross file systems
    // and replaces a file in one step only within one.
    std::string temp = (folderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return fail(error, path, "cannot create a file in its folder", errno);
    temp = name.data();
    // The new file keeps the old one's permissions, or takes a new file's.
    mode_t mode = exists ? (st.st_mode & 07777) : [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error, path, "the write failed and the old file, if any, is kept", err);
    }
    return true;
}

bool checkOutputPath(const std::string& path, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.empty())
        return refuse("the output file name is empty");
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return refuse("\"" + path + "\" is a folder, not a file name");
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        return true;  // a device or a pipe: written in place
    fs::path folder = folderOf(fs::path(path));
    if (!fs::is_directory(folder, ec))
        return refuse("the folder of \"" + path + "\" does not exist");
    // Replacing a file creates and renames entries in its folder, so the folder's permissions
    // count here, not those of the file.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return refuse("the folder of \"" + path + "\" takes no new files: " + std::strerror(errno));
    return true;
}

bool sameOutputFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    // Comparing resolved paths also works for files that do not exist yet: "/tmp/./a.exr" and
    // "/tmp/a.exr" match. The equivalent call below adds hard links, but needs existing files.
    fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    if (!ea && !eb && ca == cb)
        return true;
    std::error_code e;
    return fs::equivalent(a, b, e) && !e;
}

}  // namespace LumoUtils
