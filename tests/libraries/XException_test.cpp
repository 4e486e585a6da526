/*
 * Checks what an XException carries when it is copied, thrown and caught by base reference, or
 * raised by XThrowError, including null text and formatted messages that are too long.
 */
#include "XException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DetailedError : public XException {
public:
    // The base is built first, then detail_ takes its initialiser, and the body runs last, so
    // SetDetail already sees "inner".
    DetailedError() : XException("outer", 5) { SetDetail(detail_); }

private:
    const char* detail_ = "inner";
};

TEST(XExceptionTest, CarriesMessageCodeAndDetail) {
    XException e("failed", 17);
    EXPECT_STREQ(e.what(), "failed");
    EXPECT_EQ(e.Code(), 17);
    EXPECT_EQ(e.Detail(), nullptr);
    XException copy(e);
    EXPECT_STREQ(copy.what(), "failed");
    EXPECT_EQ(copy.Code(), 17);
    EXPECT_STREQ(XException(nullptr, 0).what(), "");

    try {
        throw DetailedError();
    } catch (const XException& caught) {
        EXPECT_STREQ(caught.what(), "outer");
        EXPECT_STREQ(caught.Detail(), "inner");
    }
}

TEST(XExceptionTest, ThrowErrorFormatsAndCuts) {
    struct Case {
        std::string argument;
        // "File: " adds 6 characters: 1017 gives 1023, 1018 gives exactly 1024, and 1019 would
        // give 1025 but is cut to 1024.
        size_t length;
    } cases[] = {{"short", 11}, {std::string(2000, 'x'), 1024}, {std::string(1018, 'x'), 1024}, {std::string(1019, 'x'), 1024}, {std::string(1017, 'x'), 1023}};
    for (const Case& c : cases) {
        try {
            XThrowError(3, "File: %s", c.argument.c_str());
            FAIL() << "no exception";
        } catch (const XException& e) {
            EXPECT_EQ(std::string(e.what()).size(), c.length);
            EXPECT_EQ(std::string(e.what()).substr(0, 6), "File: ");
            EXPECT_EQ(e.Code(), 3);
        }
    }
}

}  // namespace
