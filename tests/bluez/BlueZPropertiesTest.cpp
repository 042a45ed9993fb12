// Reading a device's property dictionary as the daemon sends it: the Low Energy properties with their
// documented types, and the bounds on what remote devices put into them.
#include "bluetooth/bluez/BlueZProperties.h"

#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Builds signal bodies on a connection that is never served: a message needs one to be made, not to
// be read.
class BlueZProperties : public ::testing::Test {
protected:
    // Connects the bus to one end of a Unix socket pair and keeps the other end in FPeer. Nothing
    // is ever sent or read there, so messages built on FBus are only serialized and read back
    // locally. A failed assertion here ends SetUp, and gtest then skips the test body.
    void SetUp() override {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
        FPeer = pair[1];
        ASSERT_GE(sd_bus_new(&FBus), 0);
        ASSERT_GE(sd_bus_set_fd(FBus, pair[0], pair[0]), 0);
        ASSERT_GE(sd_bus_start(FBus), 0);
    }
    // Frees the bus first, then closes the peer end that SetUp kept open for the bus's whole
    // lifetime.
    void TearDown() override {
        sd_bus_unref(FBus);
        close(FPeer);
    }

    // Reads the dictionary that APPEND_ENTRIES fills (each entry opened and closed by it).
    int Read(const std::function<void(sd_bus_message*)>& appendEntries, TBlueZProperties& properties) {
        // Builds a PropertiesChanged signal whose body holds only the a{sv} dictionary, seals it,
        // rewinds it and hands it to ReadProperties, returning that call's result; the tests treat
        // a negative result as failure. The message is unreferenced before PROPERTIES is
        // inspected, so whatever ReadProperties stored must not point into it.
        sd_bus_message* message = nullptr;
        EXPECT_GE(sd_bus_message_new_signal(FBus, &message, "/", "org.freedesktop.DBus.Properties",
                                            "PropertiesChanged"),
                  0);
        sd_bus_message_open_container(message, 'a', "{sv}");
        appendEntries(message);
        sd_bus_message_close_container(message);
        EXPECT_GE(sd_bus_message_seal(message, 1, 0), 0);
        // A message can only be read once sealed; rewinding with complete set puts the read
        // position back at the start of the body, where the dictionary begins.
        sd_bus_message_rewind(message, 1);
        const int result = ReadProperties(message, properties);
        sd_bus_message_unref(message);
        return result;
    }

    // Opens a dictionary entry with NAME as key and a variant of SIGNATURE. The caller appends
    // exactly one value of that signature and then calls CloseProperty, which closes the variant
    // and then the entry, the reverse of the opening order.
    static void OpenProperty(sd_bus_message* message, const char* name, const char* signature) {
        sd_bus_message_open_container(message, 'e', "sv");
        sd_bus_message_append(message, "s", name);
        sd_bus_message_open_container(message, 'v', signature);
    }
    static void CloseProperty(sd_bus_message* message) {
        sd_bus_message_close_container(message);
        sd_bus_message_close_container(message);
    }
    // The length comes from the std::string, so embedded NUL bytes are kept and an empty string
    // gives an empty array.
    static void AppendBytes(sd_bus_message* message, const std::string& bytes) {
        sd_bus_message_append_array(message, 'y', bytes.data(), bytes.size());
    }
    // A manufacturer data entry whose value has SIGNATURE; its value is BYTES for "ay".
    static void AppendManufacturerEntry(sd_bus_message* message, std::uint16_t company, const char* signature,
                                        const std::string& bytes) {
        // Same nesting as OpenProperty, but keyed by a 16-bit company id. Any signature other than
        // "ay" is appended as a C string, so its text ends at the first NUL of BYTES.
        sd_bus_message_open_container(message, 'e', "qv");
        sd_bus_message_append(message, "q", company);
        sd_bus_message_open_container(message, 'v', signature);
        if (std::string(signature) == "ay")
            AppendBytes(message, bytes);
        else
            sd_bus_message_append(message, "s", bytes.c_str());
        sd_bus_message_close_container(message);
        sd_bus_message_close_container(message);
    }

private:
    sd_bus* FBus = nullptr;
    int FPeer = -1;
};

TEST_F(BlueZProperties, LowEnergyPropertiesAreReadWithTheirDocumentedTypes) {
    TBlueZProperties device;
    const int result = Read(
        [](sd_bus_message* m) {
            OpenProperty(m, "AddressType", "s");
            sd_bus_message_append(m, "s", "random");
            CloseProperty(m);
            OpenProperty(m, "TxPower", "n");
            sd_bus_message_append(m, "n", std::int16_t{-8});
            CloseProperty(m);
            OpenProperty(m, "Appearance", "q");
            sd_bus_message_append(m, "q", std::uint16_t{0x03C1});
            CloseProperty(m);
            OpenProperty(m, "ManufacturerData", "a{qv}");
            sd_bus_message_open_container(m, 'a', "{qv}");
            // Built with an explicit length of 3 so the NUL byte in the middle is part of the
            // value the reader must keep.
            AppendManufacturerEntry(m, 0x004C, "ay", std::string("\x02\x00\x15", 3));
            // A string where bytes are documented: only this entry is dropped, while the entries
            // before and after it are still read, in message order.
            AppendManufacturerEntry(m, 0x0075, "s", "not bytes");
            AppendManufacturerEntry(m, 0x0006, "ay", "");
            sd_bus_message_close_container(m);
            CloseProperty(m);
            OpenProperty(m, "UUIDs", "as");
            sd_bus_message_append(m, "as", 2, "0000180d-0000-1000-8000-00805f9b34fb",
                                  "0000180f-0000-1000-8000-00805f9b34fb");
            CloseProperty(m);
            OpenProperty(m, "AdvertisingFlags", "ay");
            AppendBytes(m, "\x06");
            CloseProperty(m);
            OpenProperty(m, "ServiceData", "a{sv}");
            // ServiceData is only counted, so two entries with different variant types, a string
            // and a number, both count and give 2.
            sd_bus_message_append(m, "a{sv}", 2, "0000feaa-0000-1000-8000-00805f9b34fb", "s", "x",
                                  "0000fe9f-0000-1000-8000-00805f9b34fb", "u", 1);
            CloseProperty(m);
            OpenProperty(m, "AdvertisingData", "a{yv}");
            sd_bus_message_append(m, "a{yv}", 0);
            CloseProperty(m);
            // Of another type than documented: skipped.
            OpenProperty(m, "Appearance", "u");
            sd_bus_message_append(m, "u", 7u);
            CloseProperty(m);
        },
        device);

    ASSERT_GE(result, 0);
    EXPECT_EQ(device.AddressType, "random");
    EXPECT_EQ(device.TxPower, -8);
    // Still the value of the first Appearance entry: the mistyped one after it neither overwrote
    // it nor made the read fail.
    EXPECT_EQ(device.Appearance, 0x03C1);
    ASSERT_TRUE(device.ManufacturerData);
    EXPECT_THAT(*device.ManufacturerData,
                ElementsAre(Pair(0x004C, std::string("\x02\x00\x15", 3)), Pair(0x0006, "")));
    EXPECT_EQ(device.UUIDs, (std::vector<std::string>{"0000180d-0000-1000-8000-00805f9b34fb",
                                                      "0000180f-0000-1000-8000-00805f9b34fb"}));
    EXPECT_EQ(device.AdvertisingFlags, "\x06");
    EXPECT_EQ(device.ServiceDataCount, 2u);
    EXPECT_EQ(device.AdvertisingDataCount, 0u);
    // Heard is true because the dictionary held properties that only an advertisement sets, such
    // as ManufacturerData.
    EXPECT_TRUE(device.Heard());
}

TEST_F(BlueZProperties, WhatRemoteDevicesSendIsBounded) {
    TBlueZProperties device;
    // Exactly MaxAdvertisedBytes long, the largest value kept; each value built as longest plus
    // "y" is one byte over the bound.
    const std::string longest(MaxAdvertisedBytes, 'x');
    const int result = Read(
        [&](sd_bus_message* m) {
            OpenProperty(m, "ManufacturerData", "a{qv}");
            sd_bus_message_open_container(m, 'a', "{qv}");
            // One byte too long: this entry is left out, so the first entry kept is company 2,
            // whose value is exactly at the bound.
            AppendManufacturerEntry(m, 1, "ay", longest + "y");
            // Five more entries than the bound allows: only the first MaxAdvertisedEntries are
            // kept, and the rest are dropped without failing the read.
            for (std::uint16_t company = 2; company < 2 + MaxAdvertisedEntries + 5; ++company)
                AppendManufacturerEntry(m, company, "ay", longest);
            sd_bus_message_close_container(m);
            CloseProperty(m);
            OpenProperty(m, "UUIDs", "as");
            sd_bus_message_open_container(m, 'a', "s");
            // A 39-character string that is not in the UUID form is left out, so the first UUID
            // kept is the valid one after it.
            sd_bus_message_append(m, "s", std::string(39, 'u').c_str());
            for (std::size_t i = 0; i < MaxAdvertisedEntries + 5; ++i)
                sd_bus_message_append(m, "s", "0000180d-0000-1000-8000-00805f9b34fb");
            sd_bus_message_close_container(m);
            CloseProperty(m);
            OpenProperty(m, "AdvertisingFlags", "ay");
            // An over-long flags value is left out as a whole rather than cut to the bound, so
            // AdvertisingFlags stays unset.
            AppendBytes(m, longest + "y");
            CloseProperty(m);
            // Read after the long values: the message stays readable past what was left out.
            OpenProperty(m, "RSSI", "n");
            sd_bus_message_append(m, "n", std::int16_t{-70});
            CloseProperty(m);
        },
        device);

    ASSERT_GE(result, 0);
    ASSERT_TRUE(device.ManufacturerData);
    ASSERT_EQ(device.ManufacturerData->size(), MaxAdvertisedEntries);
    EXPECT_EQ(device.ManufacturerData->front().first, 2)
        << "the entry longer than any advertisement is left out";
    EXPECT_EQ(device.ManufacturerData->front().second, longest);
    ASSERT_TRUE(device.UUIDs);
    EXPECT_EQ(device.UUIDs->size(), MaxAdvertisedEntries);
    EXPECT_EQ(device.UUIDs->front(), "0000180d-0000-1000-8000-00805f9b34fb");
    EXPECT_FALSE(device.AdvertisingFlags);
    EXPECT_EQ(device.Rssi, -70);
}

TEST_F(BlueZProperties, OnlyWhatAnAdvertisementOrInquiryResponseSetsMeansHeard) {
    // A dictionary holding only Name, UUIDs and Appearance leaves Heard false, whatever their
    // values and even for an empty UUIDs list.
    TBlueZProperties renamed;
    Read(
        [](sd_bus_message* m) {
            OpenProperty(m, "Name", "s");
            sd_bus_message_append(m, "s", "Renamed");
            CloseProperty(m);
            OpenProperty(m, "UUIDs", "as");
            sd_bus_message_append(m, "as", 0);
            CloseProperty(m);
            OpenProperty(m, "Appearance", "q");
            sd_bus_message_append(m, "q", std::uint16_t{0x00C1});
            CloseProperty(m);
        },
        renamed);
    EXPECT_FALSE(renamed.Heard()) << "a name, services or appearance change after a connection too";

    TBlueZProperties advertised;
    Read(
        [](sd_bus_message* m) {
            OpenProperty(m, "ManufacturerData", "a{qv}");
            // An empty ManufacturerData dictionary is enough: the property's presence, not its
            // content, marks the device as heard.
            sd_bus_message_append(m, "a{qv}", 0);
            CloseProperty(m);
        },
        advertised);
    EXPECT_TRUE(advertised.Heard()) << "the daemon reports each advertisement's data again";
}

} // namespace
} // namespace orvelle::test
