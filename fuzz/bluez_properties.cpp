// Fuzzes the decoding of the BlueZ daemon's property dictionaries, which the daemon fills with what
// remote devices say. The input builds the body of one D-Bus message: a signature up to the first NUL
// byte, then the values it calls for (numbers as their bytes, a text as a length byte and its bytes,
// an array as a count byte and its elements, a variant as its signature text and its value; missing
// bytes read as zero). The body is then read as the reply of GetManagedObjects, as an InterfacesAdded
// signal and as a PropertiesChanged signal, as the backend reads them, and each device read is made
// into an inquiry result.
#include "bluetooth/bluez/BlueZProperties.h"
#include "bluetooth/bluez/BlueZSighting.h"

#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A connection that is never served: messages need one to be made, not to be read.
sd_bus* Bus = nullptr;

// The length of the complete type at the start of SIGNATURE, or 0 when it is not one.
std::size_t TypeLength(std::string_view signature) {
    if (signature.empty())
        return 0;
    const char type = signature[0];
    if (std::strchr("ybnqiuxtdsogv", type) != nullptr)
        return 1;
    if (type == 'a') {
        const std::size_t element = TypeLength(signature.substr(1));
        return element == 0 ? 0 : element + 1;
    }
    if (type != '(' && type != '{')
        return 0;
    const char close = type == '(' ? ')' : '}';
    std::size_t at = 1;
    while (at < signature.size() && signature[at] != close) {
        const std::size_t member = TypeLength(signature.substr(at));
        if (member == 0)
            return 0;
        at += member;
    }
    return at < signature.size() ? at + 1 : 0;
}

class TBodyBuilder {
public:
    TBodyBuilder(sd_bus_message* message, std::string_view data) : FMessage(message), FData(data) {}

    // Appends one value of each complete type of SIGNATURE in turn.
    int AppendAll(std::string_view signature) {
        while (!signature.empty()) {
            const std::size_t length = TypeLength(signature);
            if (length == 0)
                return -EINVAL;
            const int result = AppendOne(std::string(signature.substr(0, length)));
            if (result < 0)
                return result;
            signature.remove_prefix(length);
        }
        return 0;
    }

private:
    int AppendOne(const std::string& type) {
        const std::string contents = type.substr(1, type.size() >= 2 ? type.size() - 2 : 0);
        switch (type[0]) {
        case 'a':
            return AppendArray(type.substr(1));
        case 'v':
            return AppendVariant();
        case '(':
            return AppendContainer(SD_BUS_TYPE_STRUCT, contents);
        case '{':
            return AppendContainer(SD_BUS_TYPE_DICT_ENTRY, contents);
        case 's':
        case 'o':
        case 'g': {
            const std::string text = Text();
            return sd_bus_message_append_basic(FMessage, type[0], text.c_str());
        }
        default:
            return AppendNumber(type[0]);
        }
    }

    int AppendNumber(char type) {
        // Every basic type that is not a text fits into eight bytes.
        std::uint64_t value = 0;
        const std::size_t size = type == 'y' || type == 'b'   ? 1
                                 : type == 'n' || type == 'q' ? 2
                                 : type == 'i' || type == 'u' ? 4
                                                              : 8;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t(Byte()) << (8 * i);
        if (type == 'b')
            value &= 1;
        unsigned char bytes[8];
        std::memcpy(bytes, &value, sizeof bytes);
        return sd_bus_message_append_basic(FMessage, type, bytes);
    }

    int AppendArray(const std::string& element) {
        int result = sd_bus_message_open_container(FMessage, SD_BUS_TYPE_ARRAY, element.c_str());
        for (unsigned count = Byte() % 16; result >= 0 && count > 0; --count)
            result = AppendOne(element);
        return result < 0 ? result : sd_bus_message_close_container(FMessage);
    }

    int AppendVariant() {
        const std::string inner = Text();
        if (TypeLength(inner) != inner.size())
            return -EINVAL;
        int result = sd_bus_message_open_container(FMessage, SD_BUS_TYPE_VARIANT, inner.c_str());
        if (result >= 0)
            result = AppendOne(inner);
        return result < 0 ? result : sd_bus_message_close_container(FMessage);
    }

    int AppendContainer(char type, const std::string& contents) {
        int result = sd_bus_message_open_container(FMessage, type, contents.c_str());
        if (result >= 0)
            result = AppendAll(contents);
        return result < 0 ? result : sd_bus_message_close_container(FMessage);
    }

    unsigned char Byte() {
        if (FData.empty())
            return 0;
        const auto byte = static_cast<unsigned char>(FData[0]);
        FData.remove_prefix(1);
        return byte;
    }

    // A length byte and that many bytes, cut at a NUL byte (a D-Bus text holds none).
    std::string Text() {
        std::string text;
        for (unsigned length = Byte(); length > 0 && !FData.empty(); --length)
            text.push_back(static_cast<char>(Byte()));
        return text.substr(0, text.find('\0'));
    }

    sd_bus_message* FMessage;
    std::string_view FData;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) < 0 ||
        sd_bus_new(&Bus) < 0 || sd_bus_set_fd(Bus, pair[0], pair[0]) < 0 || sd_bus_start(Bus) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    if (end == std::string_view::npos || end > 255)
        return 0;
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new_signal(Bus, &message, "/", "org.freedesktop.DBus.ObjectManager",
                                  "InterfacesAdded") < 0)
        std::abort();
    TBodyBuilder builder(message, input.substr(end + 1));
    if (builder.AppendAll(input.substr(0, end)) >= 0 && sd_bus_message_seal(message, 1, 0) >= 0) {
        orvelle::TBlueZObjects objects;
        sd_bus_message_rewind(message, 1);
        orvelle::ReadManagedObjects(message, objects);

        const char* text = nullptr;
        sd_bus_message_rewind(message, 1);
        if (sd_bus_message_read_basic(message, 'o', &text) > 0)
            orvelle::ReadInterfaces(message, text, objects);

        orvelle::TBlueZProperties properties;
        sd_bus_message_rewind(message, 1);
        if (sd_bus_message_read_basic(message, 's', &text) > 0)
            orvelle::ReadProperties(message, properties);

        for (const auto& [path, device] : objects.Devices)
            orvelle::InquiryResultOf(device, orvelle::tfAuto);
        orvelle::InquiryResultOf(properties, orvelle::tfBREDR);
    }
    sd_bus_message_unref(message);
    return 0;
}
