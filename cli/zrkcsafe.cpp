// zrkcsafe.cpp - the standard descriptors and the trust checks of an opened
// file and of a path.
#include "zrkcsafe.h"

#include "sysio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zrkcli {

namespace {

constexpr int kExitNoNull = 127; // /dev/null cannot be opened

}  // namespace

void OpenStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is fd itself: those below it are open.
        const int null = zrkplatform::sys::Open("/dev/null", O_RDWR | O_NOCTTY);
        if (null < 0) _exit(kExitNoNull);
        if (null != fd) {
            if (dup2(null, fd) < 0) _exit(kExitNoNull);
            zrkplatform::sys::Close(null);
        }
    }
}

namespace {

// Untrusted of a file or folder; above tells a folder on the way to a path,
// which may be written by others when it is sticky: they can then neither
// move nor replace what it holds.
const char *UntrustedOwnerOrMode(int fd, bool above) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return "Cannot be examined";
    if (st.st_uid != 0 && st.st_uid != geteuid()) return "Owned by another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(above && (st.st_mode & S_ISVTX) != 0)) {
        return "Writable by group or others";
    }
    return nullptr;
}

}  // namespace

const char *Untrusted(int fd) { return UntrustedOwnerOrMode(fd, false); }

TrustedPath ResolveTrusted(const std::string &path, zrkplatform::PathKind kind) {
    using zrkplatform::PathKind;
    TrustedPath result;
    char *real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        const int error = path.empty() ? ENOENT : errno;
        result.sRefused = path;
        result.bMissing = error == ENOENT;
        result.pReason = std::strerror(error);
        return result;
    }
    result.sReal = real;
    std::free(real);
    // "/" first, then each component below it; the last is the path itself.
    const std::string &full = result.sReal;
    int fd = zrkplatform::OpenNoLink(AT_FDCWD, "/", full == "/" ? kind : PathKind::kFolder);
    int error = errno;
    size_t end = 0;  // where the component opened last ends in full
    for (;;) {
        zrkplatform::FileDescriptor opened(fd);
        result.sRefused = end == 0 ? "/" : full.substr(0, end);
        if (fd < 0) {
            result.bMissing = error == ENOENT;
            result.pReason = error == ELOOP ? "Is a symbolic link" : std::strerror(error);
            return result;
        }
        const bool isPath = end + 1 >= full.size();
        result.pReason = UntrustedOwnerOrMode(fd, !isPath);
        if (result.pReason != nullptr) return result;
        if (isPath) {
            result.fd = std::move(opened);
            break;
        }
        const size_t begin = end + 1;
        end = std::min(full.find('/', begin), full.size());
        const std::string name = full.substr(begin, end - begin);
        fd = zrkplatform::OpenNoLink(fd, name.c_str(), end == full.size() ? kind : PathKind::kFolder);
        error = errno;
    }
    result.sRefused.clear();
    return result;
}

}  // namespace zrkcli
