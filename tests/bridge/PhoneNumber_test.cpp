/*
 * Checks how phone numbers are normalised: the digit count picks the layout, an extension is
 * carried over as "x" plus its digits, and input that fits no layout comes back unchanged with a
 * message.
 */
#include <gtest/gtest.h>

#include <string>

#include "PhoneNumber.h"

namespace {

std::string Failure(const char* input)
{
    return std::string("Phone number: ") + input +
           ", cannot parse into right format.  This means that the phone number in your database "
           "is not in phone number format.";
}

TEST(PhoneNumberTest, FormatsByDigitCountWithExtension)
{
    // From twelve digits on, the last ten are grouped 3-3-4 and those before them follow the plus
    // sign: "44120712345678" gives "+4412 071 234-5678". Eight or nine digits pass unchanged,
    // without a message.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"5551234", "555-1234"},
        {"12345678", "12345678"},
        {"123456789", "123456789"},
        {"6045551234", "604 555-1234"},
        {"16045551234", "+1-604-555-1234"},
        {"442071234567", "+44 207 123-4567"},
        {"4412071234567", "+441 207 123-4567"},
        {"44120712345678", "+4412 071 234-5678"},
        {"(604) 555-1234", "604 555-1234"},
        {"(604) 555-1234 ext 12", "604 555-1234 x12"},
        {"604-555-1234 Ext 7", "604 555-1234 x7"},
        {"555-1234 x99", "555-1234 x99"},
        {"6045551234ext", "604 555-1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Preset text proves that both outputs are overwritten, even for empty input.
        XString out = "junk";
        XString message = "junk";
        NormalizePhoneNumber(out, c.in, message);
        EXPECT_STREQ(out, c.out);
        EXPECT_STREQ(message, "");
    }
}

TEST(PhoneNumberTest, UnknownFormsComeBackUnchangedWithAMessage)
{
    // Six and fifteen digits lie just outside the accepted counts.
    for (const char* in : {"555 12", "123456", "123456789012345", "555-12a4", "ext 12", "555 12 ext 5"}) {
        SCOPED_TRACE(in);
        XString out;
        XString message;
        NormalizePhoneNumber(out, in, message);
        EXPECT_STREQ(out, in);
        EXPECT_EQ(std::string(message), Failure(in));
    }
}

TEST(PhoneNumberTest, OutputMayBeTheInput)
{
    // The same object is output and input, so its text must be read before the result overwrites
    // it.
    XString number = "(604) 555-1234 ext 12";
    XString message;
    NormalizePhoneNumber(number, number, message);
    EXPECT_STREQ(number, "604 555-1234 x12");
}

} // namespace
