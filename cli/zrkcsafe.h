// zrkcsafe.h - the programs' guards for a process run as root on a shared
// host: the standard descriptors, and the trust of a file or folder that a
// setting or an option names.
//
// Every program calls OpenStandardDescriptors first thing in main. The two
// programs that read the installation's own files (zrkcipservice, and
// zrkcsetpath for the old trace definition) open them with the platform's
// zrkplatform::OpenNoLink (fileread.h); zrkcipservice uses a file that
// chooses what root runs only through ResolveTrusted.
#pragma once

#include "fileread.h"

#include <string>

namespace zrkcli {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later becomes its standard input, output or
// error (its messages would land in that file). A program that cannot open
// /dev/null ends at once with exit code 127: it could not keep its messages
// out of its files.
void OpenStandardDescriptors();

// Why an open file or folder may not be trusted by a program run as root,
// or null when it may: it must be owned by root or the caller and be
// writable by nobody else, or anyone could put their own text (or program)
// in its place.
const char *Untrusted(int fd);

// A path resolved and checked by ResolveTrusted.
struct TrustedPath {
    std::string sReal;              // the real path: absolute, no link, "." or ".." in it
    const char *pReason = nullptr;  // why it is refused; null when it is trusted
    std::string sRefused;           // what is refused: the path itself when it does
                                    // not resolve, else the real path or a folder above it
    bool bMissing = false;          // refused because it does not exist
    zrkplatform::FileDescriptor fd; // the real path opened for reading, when trusted
};

// Resolves path to its real path, following every link (a relative path
// from the current folder), and checks the real path and every folder above
// it from "/" down, opening each without following a link: each must be
// owned by root or the caller, and none writable by group or others, except
// that a folder above may be when it has the sticky bit (as /tmp), for what
// lies in it on the path is then owned by root or the caller and nobody
// else can move it. A path that passes cannot be changed by anyone but root
// or the caller, so the real path may be run or read by its name. kind says
// what the path must name (a file must be a regular one).
TrustedPath ResolveTrusted(const std::string &path, zrkplatform::PathKind kind);

}  // namespace zrkcli
