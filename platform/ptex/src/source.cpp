/*
 * Supplies a texture's bytes through one read interface with two backings, an open file or a
 * vector in memory. Either read first checks the range against the size, then copies exactly the
 * bytes asked for or returns false. The file's size is taken once, when it is opened.
 */
#include "source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Ptex {
namespace {

class FileSource final : public Source {
  public:
    // Takes over fd, which the destructor closes.
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    uint64_t size() const override { return size_; }
    bool read(void* dst, uint64_t offset, size_t n) const override {
        if (!contains(offset, n)) {
            return false;
        }
        auto* p = static_cast<char*>(dst);
        // pread may return fewer bytes than asked: 60 of 100 leaves n at 40 with p and offset
        // moved on by 60. A return of 0 means the file is now shorter than size_.
        while (n > 0) {
            ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            p += got;
            n -= static_cast<size_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_;
};

class MemorySource final : public Source {
  public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(void* dst, uint64_t offset, size_t n) const override {
        if (!contains(offset, n)) {
            return false;
        }
        // memcpy must not be given a null pointer even for zero bytes, and an empty vector's
        // data() may be null.
        if (n > 0) {
            std::memcpy(dst, bytes_.data() + offset, n);
        }
        return true;
    }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<Source> openFileSource(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // No FileSource owns fd yet, so this path has to close it itself.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file";
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
}

std::unique_ptr<Source> memorySource(std::vector<uint8_t> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

}  // namespace Ptex
