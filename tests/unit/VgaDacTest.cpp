// The DAC behind its ports, and the fades' scaling.
#include <gtest/gtest.h>

#include "pc/VgaDac.h"

TEST(VgaDac, PowerOnPaletteIsTheEgaSetThroughTheAttributeMap) {
    pc::VgaDac dac;
    struct Case {
        int colour;
        pc::DacColour rgb;
    } cases[] = {{0, {0, 0, 0}},    {1, {0, 0, 42}},   {6, {42, 21, 0}},  {7, {42, 42, 42}},
                 {8, {21, 21, 21}}, {12, {63, 21, 21}}, {14, {63, 63, 21}}, {15, {63, 63, 63}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(dac.TextColour(c.colour), c.rgb);
    }
    // The DAC is not indexed by colour number: colour 6 is shown through entry 20 and colour 8
    // through entry 56.
    EXPECT_EQ(dac.EntryOfTextColour(6), 20);
    EXPECT_EQ(dac.EntryOfTextColour(8), 56);
}

TEST(VgaDac, PortsWriteAndReadEntriesWithAutoIncrementAndSixBits) {
    pc::VgaDac dac;
    dac.WritePort(0x3C8, 10);
    // Three bytes make an entry, so these six fill 10 and 11. Only six bits of a byte are kept:
    // 0xFF is stored as 63.
    for (int v : {1, 2, 3, 0xFF, 5, 6}) dac.WritePort(0x3C9, static_cast<std::uint8_t>(v));
    EXPECT_EQ(dac.Entry(10), (pc::DacColour{1, 2, 3}));
    EXPECT_EQ(dac.Entry(11), (pc::DacColour{63, 5, 6}));
    dac.WritePort(0x3C7, 11);
    EXPECT_EQ(dac.ReadPort(0x3C7), 0x00);
    EXPECT_EQ(dac.ReadPort(0x3C9), 63);
    EXPECT_EQ(dac.ReadPort(0x3C9), 5);
    EXPECT_EQ(dac.ReadPort(0x3C9), 6);
    // The three reads before this used up entry 11, so the fourth gives the red of entry 12, which
    // still holds its power-on value.
    EXPECT_EQ(dac.ReadPort(0x3C9), pc::VgaDac::PowerOnEntry(12).red);
}
