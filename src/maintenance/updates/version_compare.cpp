/*
 * Compares two version texts piece by piece: both become lists of digit strings, and the first
 * pair that differs decides.
 */
#include "maintenance/updates/version_compare.h"

#include <string>
#include <vector>

#include "core/text.h"

namespace pennrix::maintenance {

namespace {

// Each piece as its digits without leading zeros, so that numbers of any length compare exactly.
std::vector<std::string> version_sequence(std::string_view text) {
    std::vector<std::string> sequence;
    for (const std::string& piece : core::split(core::trim(text), '.')) {
        std::string digits;
        for (char c : piece) {
            // Zeros are dropped only while no other digit has been kept: "010" becomes "10" and
            // "0" becomes the empty text.
            if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
                digits += c;
        }
        sequence.push_back(digits);
    }
    return sequence;
}

int compare_numbers(const std::string& a, const std::string& b) {
    // Without leading zeros the longer number is the greater one, so "10" beats "9". At equal
    // length, text order is number order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

bool is_newer(std::string_view remote, std::string_view local) {
    const auto left = version_sequence(remote);
    const auto right = version_sequence(local);
    // For "0.3.10" against "0.3.9" the first two pairs are equal and the third gives true.
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const int order = compare_numbers(left[i], right[i]);
        if (order != 0)
            return order > 0;
    }
    return left.size() > right.size();
}

}  // namespace pennrix::maintenance
