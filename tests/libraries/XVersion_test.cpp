/*
 * Checks how dotted version text is packed into one 32-bit number, turned back into text and
 * compared, and how the running system is named. The parts take 5, 5, 6 and 16 bits from the top
 * down, so comparing packed numbers compares versions. The system name is checked against a
 * separate reading of /etc/os-release.
 */
#include "XVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(XVersionTest, ParsePacksFiveFiveSixSixteenBits)
{
    // A part keeps only its low bits: 33 is 32 + 1, so it packs as 1, and 64 in six bits packs as
    // 0. An empty part counts as 0, a fifth part is ignored, and the twenty-digit number fills its
    // five bits with ones, giving 31.
    struct Case { const char* text; std::uint32_t packed; const char* four; } cases[] = {
        {"7.5.0", 960495616u, "7.5.0.0"},
        {"2.00.0046", 2u << 27 | 46u << 16, "2.0.46.0"},
        {"1.33", 1u << 27 | 1u << 22, "1.1.0.0"},
        {"1.2.64.65536", 1u << 27 | 2u << 22, "1.2.0.0"},
        {"31.31.63.65535", 0xFFFFFFFFu, "31.31.63.65535"},
        {"33.1", 1u << 27 | 1u << 22, "1.1.0.0"},
        {"1.2.3.4.5", 1u << 27 | 2u << 22 | 3u << 16 | 4u, "1.2.3.4"},
        {"1..3", 1u << 27 | 3u << 16, "1.0.3.0"},
        {"99999999999999999999.1", 0xF8000000u | 1u << 22, "31.1.0.0"},
        {"", 0u, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        XVersion version(c.text);
        EXPECT_EQ(version.value, c.packed) << c.text;
        EXPECT_STREQ(version.ToString(4), c.four) << c.text;
        XVersion other;
        EXPECT_EQ(other.Parse(c.text), c.packed);
        EXPECT_TRUE(other == version);
    }
    EXPECT_EQ(XVersion(nullptr).value, 0u);
}

TEST(XVersionTest, ToStringGivesTheFirstParts)
{
    const XVersion version("7.5.1.20");
    EXPECT_STREQ(version.ToString(1), "7");
    EXPECT_STREQ(version.ToString(2), "7.5");
    EXPECT_STREQ(version.ToString(3), "7.5.1");
    EXPECT_STREQ(version.ToString(4), "7.5.1.20");
    EXPECT_STREQ(version.ToString(0), "");
    EXPECT_STREQ(version.ToString(9), "7.5.1.20");
}

TEST(XVersionTest, PackedVersionsCompareInVersionOrder)
{
    // These are neighbours: 7.9.63.65535 packs to exactly one less than 7.10, because all 22 bits
    // below the 9 are set.
    EXPECT_GT(XVersion("7.10").value, XVersion("7.9.63.65535").value);
    EXPECT_GT(XVersion("8").value, XVersion("7.31").value);
    EXPECT_TRUE(XVersion("7.5") != XVersion("7.5.0.1"));
    XVersion assigned;
    assigned = 960495616u;
    EXPECT_TRUE(assigned == XVersion("7.5.0"));
}

// Returns an empty string when the file or the key is missing, and the caller then leaves out its
// comparison.
std::string PrettyNameFromOsRelease()
{
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return "";
}

TEST(XVersionTest, SystemIsOtherAndNamedByItsOwnName)
{
    EXPECT_EQ(XGetWindowsVersion(), kWindowsOther);
    const char* name = XGetWindowsVersionName();
    ASSERT_NE(name, nullptr);
    EXPECT_STRNE(name, "");
    // Compares addresses, not text, so a second call must return the same buffer.
    EXPECT_EQ(XGetWindowsVersionName(), name);
    const std::string pretty = PrettyNameFromOsRelease();
    if (!pretty.empty()) {
        EXPECT_EQ(std::string(name), pretty);
    }
}

} // namespace
