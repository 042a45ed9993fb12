// The session state, its location setter, the process-wide session and its file.
#include "inventory/SessionState.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Trace.h"
#include "base/Utils.h"
#include "inventory/SessionFile.h"
#include "inventory/SessionSaver.h"

#include <algorithm>
#include <sys/stat.h>

namespace orvelle {

TSessionState* Session = nullptr;

namespace {

std::string SessionPath;

// A rejected session file is kept beside it before the first save replaces it, so that nothing the
// operator collected is lost to a damaged or hand-edited file. Every rejected file gets a name of its
// own (PATH.rejected, PATH.rejected.1, ...), so a second bad edit keeps the first copy; an empty file
// holds nothing to keep, and what is no regular file cannot be copied.
void KeepRejectedFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) {
        ORVELLE_TRACE(1, "LoadSession", __LINE__,
                      "Rejected session file %s not kept: empty or no regular file", path.c_str());
        return;
    }
    try {
        const std::string kept = KeepCopy(path, path + ".rejected");
        ORVELLE_TRACE(1, "LoadSession", __LINE__, "Rejected session file %s kept as %s", path.c_str(),
                      kept.c_str());
    } catch (const EOrvelleError& error) {
        ORVELLE_TRACE(1, "LoadSession", __LINE__, "Rejected session file %s not kept: %s", path.c_str(),
                      error.what());
    }
}

} // namespace

TSessionState::TSessionState() : FDeviceList(std::make_unique<TDeviceList>()) {}

void TSessionState::SetLocation(const std::string& location) {
    {
        // The scan thread copies the location into every sighted device under this lock.
        const TDeviceListLock guard(*FDeviceList);
        FLocation = location;
    }
    const auto equal = [&location](const std::string& entry) { return EqualFolded(entry, location); };
    if (std::none_of(LocationList.begin(), LocationList.end(), equal)) {
        LocationList.push_back(location);
        SortLocationList(LocationList);
    }
}

// Each entry is folded once, not at every comparison: a hand-edited file may name many locations.
void TSessionState::SortLocationList(std::vector<std::string>& list) {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(list.size());
    for (std::string& entry : list)
        entries.emplace_back(FoldCase(entry), std::move(entry));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return CompareFolded(a.first, b.first) < 0; });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = std::move(entries[i].second);
}

std::string SessionFileName() {
    return SessionPath.empty() ? ProgramDirectory() + "Orvelle.dat" : SessionPath;
}

void SetSessionFileName(std::string path) {
    SessionPath = std::move(path);
}

TSessionState* LoadSession() {
    // What a saver of this process still writes belongs to the file.
    TSessionSaver::WaitForAll();
    const std::string path = SessionFileName();
    RemoveStaleTemporaryFiles(path);
    auto state = LoadComponentFromFile(path);
    if (!state) {
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0)
            KeepRejectedFile(path);
        state = std::make_unique<TSessionState>();
    }
    return state.release();
}

void SaveSession(TSessionState& session) {
    // A write of a saver that is still going on must not land after this one.
    TSessionSaver::WaitForAll();
    SaveComponentToFile(session, SessionFileName());
}

} // namespace orvelle
