/*
 * Checks lower-casing of UTF-8 text and the byte order of its results. A byte that is not UTF-8
 * passes through while its neighbours are still lowered; those literals are split because the hex
 * escape would otherwise swallow the following B.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace pennrix::core {
namespace {

TEST(UnicodeLower, LowersEveryLetterAndKeepsTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ärger", "ärger"},
        {"ÖZTÜRK", "öztürk"},
        {"Łukasz", "łukasz"},
        {"abc 1-2", "abc 1-2"},
        {"", ""},
        {"A\xff"
         "B",
         "a\xff"
         "b"},
    };
    for (const auto& [text, lower] : cases) {
        EXPECT_EQ(unicode_lower(text), lower) << text;
    }
}

TEST(UnicodeLower, ByteOrderOfTheResultIsCodePointOrder) {
    // Lower-cased umlauts sort after z; "Ärger" and "älter" meet as "ärger" and "älter".
    EXPECT_LT(unicode_lower("Zander"), unicode_lower("Ärger"));
    // Both start with the same ä, so l before r decides.
    EXPECT_LT(unicode_lower("älter"), unicode_lower("Ärger"));
    EXPECT_LT(unicode_lower("abel"), unicode_lower("Zander"));
}

}  // namespace
}  // namespace pennrix::core
