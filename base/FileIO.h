// Piecewise reading, the replacing write that never leaves a shortened or lost file behind, and the
// copies and leftovers beside a file.
#pragma once

#include "base/FileDescriptor.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvelle {

// A regular file open for reading in pieces, so that a large file need not be held in memory as a
// whole. Other processes keep any access to it meanwhile; a file that grows is read to its new end.
class TFileReader {
public:
    explicit TFileReader(const std::string& path);
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // False when the file could not be opened or is no regular file. Opening never waits: a FIFO or
    // a device at PATH is refused, not read.
    bool IsOpen() const { return FDescriptor.Valid(); }
    // The size the file had when it was opened.
    std::size_t Size() const { return FSize; }
    // Reads up to SIZE bytes into BUFFER: the number read, 0 at the end, none on a read error.
    std::optional<std::size_t> Read(char* buffer, std::size_t size);

private:
    TFileDescriptor FDescriptor;
    std::size_t FSize = 0;
};

// Takes the bytes of a file in pieces, in order.
using TByteSink = std::function<void(std::string_view)>;

// Replaces the file at PATH by what PRODUCE hands to the sink it is given (in as many pieces as it
// likes): a temporary file in the same directory, flushed to disk, then renamed over PATH, so that PATH
// holds either the old or the new contents whatever happens meanwhile. An existing file keeps its
// permissions, and its owner and group where the process may set them; when its owner cannot be kept
// and could not read the replacement, the save is refused. PATH is untouched on every failure, which
// raises EOrvelleError:
// - "Unable to create file: " + PATH when a missing file cannot be created;
// - "Cannot open file " + PATH when an existing file cannot be written (read-only included, for every
//   user), with ": not a regular file" after it for a directory, FIFO or device;
// - "Unable to write file " + PATH + ": " and the reason for every other failure, among them an existing
//   file beside which no temporary file can be made (a full or read-only directory, a name too long).
// PRODUCE returns before the data is flushed to disk; what it raises leaves PATH untouched as well.
void ReplaceFile(const std::string& path, const std::function<void(const TByteSink&)>& produce);

// The same replacement with the bytes of PIECES in order, written many pieces a call; only runs of
// short pieces are copied together first.
void ReplaceFileWithPieces(const std::string& path, std::span<const std::string_view> pieces);

// Keeps the regular file SOURCE under the first free name among STEM, STEM.1, STEM.2, ... and returns
// that name; an existing file is never replaced. The copy is a hard link where the file system allows
// one (a later ReplaceFile of SOURCE gives SOURCE a new file and leaves the link alone), else a copy of
// the bytes flushed to disk. Raises EOrvelleError when no copy can be made.
std::string KeepCopy(const std::string& source, const std::string& stem);

// Removes the temporary files that ReplaceFile left beside PATH in processes that were killed while
// saving: those named after PATH whose process no longer runs, and those of this process's number,
// left by an earlier process that had it. Call it before this process first saves PATH.
void RemoveStaleTemporaryFiles(const std::string& path);

} // namespace orvelle
