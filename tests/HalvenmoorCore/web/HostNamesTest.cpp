#include "HalvenmoorCore/web/HostNames.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

TEST(HostNames, ConvertsInternationalHostsToASCII) {
    EXPECT_EQ(asciiHostForm("bücher.example"), "xn--bcher-kva.example");
    EXPECT_EQ(asciiHostForm("BÜCHER.example"), "xn--bcher-kva.example");
    EXPECT_EQ(asciiHostForm("straße.de"), "xn--strae-oqa.de"); // non-transitional: ß stays
    EXPECT_EQ(asciiHostForm("ｅｘａｍｐｌｅ。org"), "example.org");
    EXPECT_EQ(asciiHostForm("-ü.de"), "xn----eha.de");   // hyphen placement is not checked
    EXPECT_EQ(asciiHostForm("xn--zz.de"), std::nullopt); // bad punycode
    EXPECT_EQ(asciiHostForm("a\xff.de"), std::nullopt);
}

} // namespace
} // namespace halvenmoor
