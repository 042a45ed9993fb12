// Reading files in pieces, and replacing them with POSIX calls: temporary file, fsync, rename; the
// copies kept beside a file and the removal of temporaries that killed processes left.
#include "base/FileIO.h"

#include "base/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace orvelle {

namespace {

constexpr const char* TemporaryInfix = ".tmp.";

bool WriteAll(int descriptor, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = write(descriptor, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes VECTORS in order, up to IOV_MAX a call, and empties it.
bool WriteVectors(int descriptor, std::vector<iovec>& vectors) {
    std::size_t first = 0;
    while (first < vectors.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
        const ssize_t written = writev(descriptor, vectors.data() + first, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The vectors written whole are done; one written in part goes on from where the write ended.
        auto left = static_cast<std::size_t>(written);
        while (first < vectors.size() && left >= vectors[first].iov_len) {
            left -= vectors[first].iov_len;
            ++first;
        }
        if (left != 0) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
    vectors.clear();
    return true;
}

// Writes PIECES in order with as few calls as the system allows. Besides its bytes, the system's copy
// into the file costs for each piece about what a few hundred bytes cost, so runs of short pieces (a
// log line's text is some 60 bytes) are copied together into a buffer and go to the file as one piece;
// a longer piece goes as it is, since copying it first would cost more than the system saves.
bool WritePieces(int descriptor, std::span<const std::string_view> pieces) {
    constexpr std::size_t ShortPiece = 512;
    constexpr std::size_t BufferSize = std::size_t{1} << 16;
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    std::size_t used = 0;
    std::vector<iovec> vectors;
    vectors.reserve(IOV_MAX);
    // Whether the last vector is the run of short pieces in the buffer.
    bool inRun = false;
    const auto flush = [&] {
        used = 0;
        inRun = false;
        return WriteVectors(descriptor, vectors);
    };
    for (const std::string_view piece : pieces) {
        if (piece.size() >= ShortPiece) {
            vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
            inRun = false;
        } else {
            if (used + piece.size() > BufferSize && !flush())
                return false;
            std::memcpy(buffer.get() + used, piece.data(), piece.size());
            if (inRun)
                vectors.back().iov_len += piece.size();
            else
                vectors.push_back({buffer.get() + used, piece.size()});
            used += piece.size();
            inRun = true;
        }
        if (vectors.size() == IOV_MAX && !flush())
            return false;
    }
    return flush();
}

// A name beside TARGET that no other writer of this process or another uses at the same time.
std::string TemporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + TemporaryInfix + std::to_string(getpid()) + "." + std::to_string(counter++);
}

[[noreturn]] void RaiseWriteError(const std::string& path, int error) {
    throw EOrvelleError("Unable to write file " + path + ": " + std::strerror(error));
}

// The file PATH names: a link is followed, so that the file it names is replaced and the link stays.
std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The directory part of PATH with its separator ("" for a bare name), and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/') + 1;
    return {path.substr(0, slash), path.substr(slash)};
}

void SyncDirectory(const std::string& path) {
    const std::string directory = SplitPath(path).first;
    const TFileDescriptor folder(
        open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid())
        fsync(folder.Get());
}

// Whether the user USER may read a file of group GROUP and mode MODE that another user owns.
bool OtherUserMayRead(uid_t user, gid_t group, mode_t mode) {
    if ((mode & S_IROTH) != 0)
        return true;
    if ((mode & S_IRGRP) == 0)
        return false;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (entry.pw_gid == group)
        return true;
    int count = 256;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0)
        return false;
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Gives the replacement DESCRIPTOR the owner and group of the file it replaces, as far as the process
// may: another user's file that the process may write keeps at least its group when the process
// belongs to it. A replacement that its old owner could not read is refused.
void KeepOwner(int descriptor, const struct stat& old, const std::string& path) {
    if (fchown(descriptor, old.st_uid, old.st_gid) == 0)
        return;
    const bool groupKept = fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0;
    struct stat replacement {};
    if (fstat(descriptor, &replacement) != 0)
        RaiseWriteError(path, errno);
    if (replacement.st_uid != old.st_uid &&
        !OtherUserMayRead(old.st_uid, replacement.st_gid, old.st_mode & 07777))
        throw EOrvelleError("Unable to write file " + path + ": its owner could not read it after the save" +
                            (groupKept ? "" : " (the group cannot be kept)"));
}

// Writes the regular file SOURCE's bytes into a new file NAME, flushed to disk. False when NAME exists.
bool CopyToNewFile(const std::string& source, const std::string& name) {
    TFileReader reader(source);
    if (!reader.IsOpen())
        throw EOrvelleError("Cannot open file " + source);
    TFileDescriptor copy(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!copy.Valid()) {
        if (errno == EEXIST)
            return false;
        throw EOrvelleError("Unable to create file: " + name);
    }
    try {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const auto count = reader.Read(buffer.data(), buffer.size());
            if (!count)
                throw EOrvelleError("Unable to read file " + source);
            if (*count == 0)
                break;
            if (!WriteAll(copy.Get(), {buffer.data(), *count}))
                RaiseWriteError(name, errno);
        }
        struct stat status {};
        if (stat(source.c_str(), &status) != 0 || fchmod(copy.Get(), status.st_mode & 0777) != 0 ||
            fsync(copy.Get()) != 0 || !copy.Close())
            RaiseWriteError(name, errno);
    } catch (...) {
        unlink(name.c_str());
        throw;
    }
    return true;
}

// The process number in NAME when it is PREFIX followed by "<process>.<counter>", else 0.
pid_t TemporaryProcess(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix))
        return 0;
    name.remove_prefix(prefix.size());
    pid_t process = 0;
    const auto [digitsEnd, error] = std::from_chars(name.data(), name.data() + name.size(), process);
    if (error != std::errc() || process <= 0 || digitsEnd == name.data() + name.size() || *digitsEnd != '.')
        return 0;
    const std::string_view counter(digitsEnd + 1, name.data() + name.size() - digitsEnd - 1);
    const bool digitsOnly =
        !counter.empty() && counter.find_first_not_of("0123456789") == std::string_view::npos;
    return digitsOnly ? process : 0;
}

} // namespace

TFileReader::TFileReader(const std::string& path) {
    // Without O_NONBLOCK opening a FIFO would wait for a writer; the file type is checked before any read.
    TFileDescriptor descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!descriptor.Valid() || fstat(descriptor.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    FDescriptor = std::move(descriptor);
    FSize = static_cast<std::size_t>(status.st_size);
}

std::optional<std::size_t> TFileReader::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = read(FDescriptor.Get(), buffer, size);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            return std::nullopt;
    }
}

namespace {

// ReplaceFile with FILL writing the contents to the temporary file's descriptor.
void ReplaceFileBy(const std::string& path, const std::function<void(int)>& fill) {
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    const std::string target = exists ? ResolvedPath(path) : path;
    if (exists) {
        if (!S_ISREG(status.st_mode))
            throw EOrvelleError("Cannot open file " + path + ": not a regular file");
        // No write permission for anyone means read-only, even to a user the system would let write.
        const TFileDescriptor probe(open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if ((status.st_mode & 0222) == 0 || !probe.Valid())
            throw EOrvelleError("Cannot open file " + path);
    }
    const std::string temporary = TemporaryName(target);
    // A replacement is made private first and takes the old file's owner and mode before it is filled.
    TFileDescriptor file(
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666));
    if (!file.Valid()) {
        // The old file is never rewritten in place: a failure midway would leave it shortened.
        if (exists)
            throw EOrvelleError("Unable to write file " + path +
                                ": no temporary file can be made beside it: " + std::strerror(errno));
        throw EOrvelleError("Unable to create file: " + path);
    }
    try {
        if (exists) {
            KeepOwner(file.Get(), status, path);
            // After the owner: a change of owner clears the set-user and set-group bits.
            if (fchmod(file.Get(), status.st_mode & 07777) != 0)
                RaiseWriteError(path, errno);
        }
        fill(file.Get());
        if (fsync(file.Get()) != 0 || !file.Close())
            RaiseWriteError(path, errno);
        if (rename(temporary.c_str(), target.c_str()) != 0)
            RaiseWriteError(path, errno);
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    SyncDirectory(target);
}

} // namespace

void ReplaceFile(const std::string& path, const std::function<void(const TByteSink&)>& produce) {
    ReplaceFileBy(path, [&path, &produce](int descriptor) {
        produce([&path, descriptor](std::string_view data) {
            if (!WriteAll(descriptor, data))
                RaiseWriteError(path, errno);
        });
    });
}

void ReplaceFileWithPieces(const std::string& path, std::span<const std::string_view> pieces) {
    ReplaceFileBy(path, [&path, pieces](int descriptor) {
        if (!WritePieces(descriptor, pieces))
            RaiseWriteError(path, errno);
    });
}

std::string KeepCopy(const std::string& source, const std::string& stem) {
    for (unsigned number = 0;; ++number) {
        const std::string name = number == 0 ? stem : stem + "." + std::to_string(number);
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            SyncDirectory(name);
            return name;
        }
        // Any other failure than a taken name (no hard links on this file system, another user's
        // file) leaves a copy of the bytes to try.
        if (errno != EEXIST && CopyToNewFile(source, name)) {
            SyncDirectory(name);
            return name;
        }
    }
}

void RemoveStaleTemporaryFiles(const std::string& path) {
    const auto [directory, name] = SplitPath(ResolvedPath(path));
    const std::string prefix = name + TemporaryInfix;
    DIR* const folder = opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder)) {
        const pid_t process = TemporaryProcess(entry->d_name, prefix);
        if (process != 0 && (process == getpid() || (kill(process, 0) != 0 && errno == ESRCH)))
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

} // namespace orvelle
