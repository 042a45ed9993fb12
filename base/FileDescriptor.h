// The owner of one file descriptor (a file or a socket): closed by the destructor on every path,
// movable, never copied.
#pragma once

#include <unistd.h>

#include <utility>

namespace orvelle {

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    // Takes over DESCRIPTOR; a negative value owns nothing.
    explicit TFileDescriptor(int descriptor) : FDescriptor(descriptor) {}
    ~TFileDescriptor() {
        if (FDescriptor >= 0)
            close(FDescriptor);
    }
    TFileDescriptor(TFileDescriptor&& other) noexcept : FDescriptor(std::exchange(other.FDescriptor, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept {
        if (this != &other) {
            TFileDescriptor old(std::exchange(FDescriptor, std::exchange(other.FDescriptor, -1)));
        }
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    bool Valid() const { return FDescriptor >= 0; }
    int Get() const { return FDescriptor; }

    // Closes now and reports whether the close succeeded (it can report a late write error).
    bool Close() { return close(std::exchange(FDescriptor, -1)) == 0; }

private:
    int FDescriptor = -1;
};

} // namespace orvelle
