// Speed of the session file and the device list at the size of months of scanning: 100,000 devices
// (six real service records and a location each) and 100,000 log lines. Encoding, saving and loading
// are measured in rounds interleaved with a plain `cp` of the same file, as CPU time; each figure is
// printed as the minimum and median of the rounds and as a multiple of cp's. The peak memory of a load
// is that of a separate process that only loads the file. The window's saves, from texts kept between
// saves, are measured the same way: the one asked for at each event (with the saver thread's write),
// its cost to the thread that asks for it, and the one on closing. Then the time of
// FindDevice, of the services lists, and the load of a file of many location lines (which must stay linear).
// Usage: bench_inventory [DIRECTORY [--keep]] (default /var/tmp; --keep leaves the session file there, for
// profiling the tool on it).
#include "bench/BenchSupport.h"
#include "inventory/ByteTokens.h"
#include "inventory/SessionFile.h"
#include "inventory/SessionSaver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvelle;
using namespace orvelle::bench;

constexpr int DeviceCount = 100'000;
constexpr int LogLines = 100'000;
constexpr int Rounds = 5;

std::string AddressOf(int index) {
    char text[32];
    std::snprintf(text, sizeof text, "(00:1A:7D:%02X:%02X:%02X)", (index >> 16) & 0xFF, (index >> 8) & 0xFF,
                  index & 0xFF);
    return text;
}

std::unique_ptr<TSessionState> LargeSession() {
    auto state = std::make_unique<TSessionState>();
    TDeviceList& list = state->DeviceList();
    const TDeviceListLock guard(list);
    for (int i = 0; i < DeviceCount; ++i) {
        TBTDevice& device = list.AddDevice(AddressOf(i));
        device.Name = "Device " + std::to_string(i);
        device.SetMajorClass(1 + i % 6);
        device.SetMinorClass(i % 7);
        device.FirstSeen = 1133946400 + i;
        device.LastSeen = 1133946400 + 2 * i;
        device.SeenCount = 1 + i % 500;
        device.Location = "Building " + std::to_string(i % 12) + ", room " + std::to_string(i % 97);
        device.RawSDPRecords = DeviceRecords(static_cast<std::uint32_t>(i));
    }
    for (int i = 0; i < LogLines; ++i)
        state->Log.push_back("12/07/05 at 09:13:20: Found new device: " + AddressOf(i));
    state->SetLocation("Building 1, room 1");
    return state;
}

// The load alone, in this process: prints the process's peak resident memory in kB (VmHWM) once the
// file is loaded; exit status 0 when it loaded.
int LoadOnly(const char* path) {
    const auto state = LoadComponentFromFile(path);
    if (!state)
        return 1;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 1;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        std::sscanf(line, "VmHWM: %ld kB", &peak);
    std::fclose(status);
    std::printf("%ld\n", peak);
    return peak < 0 ? 1 : 0;
}

// Peak resident memory, in bytes, of a process that only loads PATH, as that process reports it. The
// rusage of a spawned child would not do: a child started with vfork (as posix_spawn and popen do) is
// charged the parent's peak too, since it runs in the parent's memory until it executes the program.
long LoadPeakBytes(const std::string& path) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' --load-only '" + path + "'";
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr)
        return -1;
    long peak = -1;
    if (std::fscanf(child, "%ld", &peak) != 1)
        peak = -1;
    return pclose(child) == 0 && peak >= 0 ? peak * 1024L : -1;
}

template<class Step>
double CpuOf(Step&& step) {
    const double start = ProcessSeconds();
    step();
    return ProcessSeconds() - start;
}

void PrintRatio(const char* name, const TSamples& samples, const TSamples& cp, double goal) {
    std::printf(
        "%-24s cpu min %.3f s, median %.3f s = %4.1f x cp (min), %4.1f x cp (median); goal <= %.1f x\n", name,
        samples.Min(), samples.Median(), samples.Min() / cp.Min(), samples.Median() / cp.Median(), goal);
}

// A hand-edited file of 20,000 location lines, each naming another location (about 600 KB): its load,
// which must stay linear in the file's size, against cp of the same file, interleaved.
void LocationLines(const std::string& path, const std::string& copy) {
    std::string text = "object TSessionState\r\n  DeviceList = <>\r\n";
    for (int i = 0; i < 20'000; ++i)
        text += "  Location = 'Building " + std::to_string(i % 97) + ", room " + std::to_string(i) + "'\r\n";
    text += "end\r\n";
    ReplaceFile(path, [&text](const TByteSink& sink) { sink(text); });
    TSamples loads, cps;
    for (int round = 0; round < Rounds; ++round) {
        loads.Add(CpuOf([&] {
            if (!LoadComponentFromFile(path))
                std::exit(1);
        }));
        cps.Add(CopyCpuSeconds(path, copy));
    }
    std::printf(
        "20,000 location lines:   %.0f KB, load cpu min %.4f s median %.4f s; cp min %.4f s median %.4f s\n",
        static_cast<double>(text.size()) / 1e3, loads.Min(), loads.Median(), cps.Min(), cps.Median());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0)
        return LoadOnly(argv[2]);
    const std::filesystem::path directory = argc > 1 ? argv[1] : "/var/tmp";
    const std::string path = (directory / "bench-inventory.dat").string();
    const std::string copy = (directory / "bench-inventory-copy.dat").string();

    auto state = LargeSession();
    SaveComponentToFile(*state, path);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

    // The window's way of saving: the texts kept by the saver, 100 devices seen again and a log line
    // added before each save, as a pass of scanning does.
    TSessionSaver saver({});
    saver.SaveNow(*state, path);
    int seen = 0;
    const auto scanned = [&] {
        const TDeviceListLock guard(state->DeviceList());
        for (int i = 0; i < 100; ++i) {
            TBTDevice& device = state->DeviceList().GetDevice((seen += 7919) % DeviceCount);
            ++device.LastSeen;
            ++device.SeenCount;
            state->DeviceList().DeviceChanged(device);
        }
        state->Log.insert(state->Log.begin(), "12/07/05 at 09:13:21: Found new device: " + AddressOf(seen));
    };

    // Every save replaces a file that is there, so every timed cp overwrites a copy that is there too
    // (the first copy, to a new file, is cheaper and would set cp's minimum).
    CopyCpuSeconds(path, copy);
    TSamples cp, encode, save, load, kept, asked, closing;
    for (int round = 0; round < Rounds; ++round) {
        // A save as the window asks for one at each log line and rebuild: the process's CPU covers both
        // the asking thread's share and the saver thread's write.
        scanned();
        const double start = ProcessSeconds();
        const double asking = ThreadSeconds();
        saver.Save(*state, path);
        asked.Add(ThreadSeconds() - asking);
        saver.Wait();
        kept.Add(ProcessSeconds() - start);
        // The save on closing, which looks again at every record.
        scanned();
        closing.Add(CpuOf([&] { saver.SaveNow(*state, path); }));
        cp.Add(CopyCpuSeconds(path, copy));
        encode.Add(CpuOf([&] {
            const TDeviceListLock guard(state->DeviceList());
            const std::string text = ComponentToText(*state);
            if (text.empty())
                std::exit(1);
        }));
        save.Add(CpuOf([&] { SaveComponentToFile(*state, path); }));
        std::unique_ptr<TSessionState> loaded;
        load.Add(CpuOf([&] { loaded = LoadComponentFromFile(path); }));
        if (!loaded)
            return 1;
    }
    // The load is only worth timing if it is right: the loaded state's text is the file's.
    {
        const auto loaded = LoadComponentFromFile(path);
        if (!loaded)
            return 1;
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const TDeviceListLock guard(loaded->DeviceList());
        if (ComponentToText(*loaded) != bytes) {
            std::fprintf(stderr, "bench: the loaded session does not give back the file's text\n");
            return 1;
        }
    }
    std::printf("session of %d devices (6 service records each) and %d log lines: %.1f MB\n", DeviceCount,
                LogLines, megabytes);
    std::printf("%-24s cpu min %.3f s, median %.3f s (%d rounds interleaved with the others)\n",
                "cp:", cp.Min(), cp.Median(), Rounds);
    PrintRatio("encode (in memory):", encode, cp, 1.5);
    PrintRatio("save (fsync, rename):", save, cp, 1.5);
    PrintRatio("save from kept texts:", kept, cp, 1.5);
    PrintRatio("save on closing:", closing, cp, 1.5);
    std::printf(
        "%-24s cpu min %.1f ms, median %.1f ms of the caller's thread (the write goes on in the saver's)\n",
        "save asked for:", asked.Min() * 1e3, asked.Median() * 1e3);
    PrintRatio("load:", load, cp, 3.0);
    std::printf("%-24s %s\n", "",
                ByteTokensSupported() ? "(service records decoded 64 bytes at a time with AVX-512)"
                                      : "(no AVX-512 here: service records decoded by the general decoder)");
    const long peak = LoadPeakBytes(path);
    std::printf("%-24s %.0f MB = %.2f x the file (a process that only loads it); goal <= 1 x\n",
                "load peak memory:", static_cast<double>(peak) / 1e6,
                static_cast<double>(peak) / 1e6 / megabytes);

    TDeviceList& list = state->DeviceList();
    const TDeviceListLock guard(list);
    std::vector<std::string> addresses;
    for (int i = 0; i < DeviceCount; ++i)
        addresses.push_back(AddressOf(i));
    list.FindDevice(addresses[0]);
    int found = 0;
    const double find = CpuOf([&] {
        for (const std::string& address : addresses)
            found += list.FindDevice(address) != nullptr ? 1 : 0;
    });
    std::printf("%-24s cpu %.0f ns per address (%d of %d found)\n", "FindDevice:", find * 1e9 / DeviceCount,
                found, DeviceCount);

    std::size_t services = 0;
    std::size_t unknown = 0;
    const auto allServices = [&] {
        for (int i = 0; i < list.Count(); ++i)
            for (const std::string& service : list.GetDevice(i).AdvertisedServices()) {
                ++services;
                unknown += service == "Unknown" ? 1 : 0;
            }
    };
    const double first = CpuOf(allServices);
    const double cached = CpuOf(allServices);
    std::printf("%-24s cpu %.0f ns per device when built, %.0f ns from the cache (%zu names, %zu Unknown)\n",
                "AdvertisedServices:", first * 1e9 / DeviceCount, cached * 1e9 / DeviceCount, services / 2,
                unknown / 2);

    const std::string lines = (directory / "bench-location-lines.dat").string();
    LocationLines(lines, copy);
    std::filesystem::remove(lines);

    if (argc < 3 || std::string(argv[2]) != "--keep")
        std::filesystem::remove(path);
    std::filesystem::remove(copy);
    return 0;
}
