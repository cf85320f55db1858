/*
 * Checks the lookup of opcode names and the readers that take operands out of a code byte stream.
 * The extracting readers get the address of the code pointer and move it past what they read, so
 * the calls in a test have to follow the layout of its byte array.
 */
#include "kcl_run.h"

#include "sm/execute/sm_opcodes.h"

namespace {

TEST(OpcodeNames, KnownCodesNameThemselvesAndOthersSayUnknown)
{
    char text[40];
    smgtxtsymopr(251, text);
    EXPECT_STREQ(text, "SmOprDebugLine");
    smgtxtsymopr(1, text);
    EXPECT_STREQ(text, "SmOprPushId");
    smgtxtsymopr(163, text);
    EXPECT_STREQ(text, "SmOprAryLongOff");
    smgtxtsymopr(33, text);
    EXPECT_STREQ(text, "Unknown message code 33");
    int32_t known = 0;
    // smopcodeoperand answers -2 for a number that is no opcode, so what is left must add up to
    // SmOpcodeCount.
    for (int32_t code = 0; code < 256; ++code)
        known += smopcodeoperand(code) != -2;
    EXPECT_EQ(known, SmOpcodeCount);
}

TEST(OperandReaders, ReadLittleEndianWithoutAlignment)
{
    const uint8_t code[] = {0x7F, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F};
    const uint8_t* p = code;
    EXPECT_EQ(smextractbyte(&p), 0x7F);
    // FE FF with the low byte first is 0xFFFE, which is -2 as a signed value.
    EXPECT_EQ(smextractint16(&p), -2);
    EXPECT_EQ(smextractint32(&p), 0x12345678);
    float f;
    smextractbytes4(&p, &f);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(p, code + sizeof code);
}

TEST(OperandReaders, AStringLongerThanTheBufferIsCutAndPassedWhole)
{
    const uint8_t code[] = {5, 0, 'a', 'b', 'c', 'd', 'e', 42, 3, 0, 0, 0, 'x', 'y', 'z'};
    const uint8_t* p = code;
    EXPECT_EQ(smpeekshort(p), 5);
    char buffer[4];
    // Four bytes hold "abc" and its terminator, yet the pointer passes all five characters, so the
    // next byte is 42.
    smextractstring(&p, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(smextractbyte(&p), 42);
    EXPECT_EQ(smpeekint(p), 3);
    char longBuffer[8];
    smextractlongstring(&p, sizeof longBuffer, longBuffer);
    EXPECT_STREQ(longBuffer, "xyz");
    EXPECT_EQ(p, code + sizeof code);

    const uint8_t counted[] = {2, 0, 'h', 'i'};
    p = counted;
    int32_t n = 0;
    const char* text = nullptr;
    smextractcounted(&p, &n, &text);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(text, reinterpret_cast<const char*>(counted + 2));
    EXPECT_EQ(p, counted + 4);
}

} // namespace
