// Rotating private addresses of simulated devices.
#include "bluetooth/simulated/PrivateAddress.h"

namespace orvelle {

namespace {

// A 64-bit mixing function (the finaliser of SplitMix64): nearby inputs give unrelated outputs.
std::uint64_t Mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

constexpr std::uint64_t RandomPart = (std::uint64_t(1) << 46) - 1;

} // namespace

std::uint64_t PrivateAddressAt(const TScenarioDevice& device, std::int64_t t) {
    if (!IsPrivateAddress(device.AddressType) || device.RotationSeconds <= 0 || t < device.RotationSeconds)
        return device.Address;
    const auto period = std::uint64_t(t / device.RotationSeconds);
    std::uint64_t random = Mix(device.Address ^ Mix(period)) & RandomPart;
    // The random part of a private address is never all zeros or all ones.
    if (random == 0 || random == RandomPart)
        random ^= 1;
    const std::uint64_t top = device.AddressType == atResolvablePrivate ? 1 : 0;
    return top << 46 | random;
}

} // namespace orvelle
