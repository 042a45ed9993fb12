// Saving the session file without making the caller wait for the disk (TSessionSaver): the text of
// each device and of each log line is encoded once and kept until it changes, a save takes the
// newest texts under the device list's lock and hands them to the saver's own thread, which writes
// the file as a whole (temporary file, flush, rename). A save looks again only at the records that
// the device list's change journal names, unless it is told to look at every record.
#pragma once

#include "inventory/SessionState.h"
#include "inventory/TextBlocks.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvelle {

class TSessionSaver {
public:
    // FAILED is called on the saver's thread with the message of every write that failed (the file is
    // then left as it was); it must not wait for the thread that asks for saves.
    explicit TSessionSaver(std::function<void(const std::string&)> failed);
    // Writes what is still waiting, then ends the thread.
    ~TSessionSaver();
    TSessionSaver(const TSessionSaver&) = delete;
    TSessionSaver& operator=(const TSessionSaver&) = delete;

    // Takes STATE's text now and has it written to PATH. While a write is going on, a save asked for
    // replaces the one waiting, if any: the next write carries the newest state. Only the thread that
    // owns STATE's log calls this.
    void Save(TSessionState& state, const std::string& path);

    // Writes STATE's text to PATH on the calling thread once the writes asked for before are done,
    // looking at every record. Raises EOrvelleError as SaveComponentToFile does; the file is then
    // left as it was.
    void SaveNow(TSessionState& state, const std::string& path);

    // Has the next save look at every record, for changes that their writer did not report to the
    // device list's journal.
    // Callable from any thread.
    void LookAtEverything() { FEverything = true; }

    // Returns once every write asked for so far is done.
    void Wait();

    // Waits for the writes of every saver of the process, so that a reader of a session file finds
    // what was saved last.
    static void WaitForAll();

private:
    // The texts of one state, the long runs in blocks shared with the writes that still need them: the
    // file is the frame's first part, the devices, the second part, the log lines newest first (the
    // blocks hold them oldest first) and the third part.
    struct TPieces {
        std::array<std::string, 3> Frame;
        std::vector<TTextBlocks::TBlock> Devices;
        std::vector<TTextBlocks::TBlock> Lines;
    };

    struct TCachedDevice;
    struct TCachedLine {
        std::string Line;
        // Where the log line's characters were when last compared; never read through.
        const char* Bytes = nullptr;
        std::shared_ptr<const std::string> Text;
    };
    struct TWrite {
        std::string Path;
        TPieces Pieces;
    };

    TPieces Take(TSessionState& state, bool everything);
    // Brings the kept texts of the records up to LIST, looking at every record, or only at those
    // whose ordinals NAMED holds.
    void TakeDevices(TDeviceList& list, const std::vector<std::uint64_t>* named);
    void Run(std::stop_token stop);
    static void Write(const TWrite& write);

    std::function<void(const std::string&)> FFailed;

    // The encoded texts, kept by the thread that asks for saves.
    const TSessionState* FState = nullptr;
    std::atomic<bool> FEverything = true;
    // The device list's journal stamp of the last save.
    std::uint64_t FStamp = 0;
    // In the order of the records' ordinals.
    std::vector<TCachedDevice> FDevices;
    std::vector<TCachedLine> FLines;
    // The texts of FDevices and of FLines (oldest first) as handed to the writes.
    TTextBlocks FDeviceBlocks;
    TTextBlocks FLineBlocks;

    std::mutex FMutex;
    std::condition_variable_any FWake;
    std::optional<TWrite> FWaiting;
    bool FWriting = false;
    std::jthread FThread;
};

} // namespace orvelle
