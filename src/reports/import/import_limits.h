// What an export archive may unpack to before the import reads it: a small archive must not be
// able to fill the memory or the media folder.
#pragma once

#include <cstdint>
#include <string>

#include "core/zip_archive.h"

namespace pennrix::reports {

// Any single member; the data document of a large grade book over many years stays well below.
inline constexpr std::uint64_t MAX_IMPORT_MEMBER_BYTES = std::uint64_t{64} * 1024 * 1024;

inline constexpr core::UnpackLimits IMPORT_LIMITS{
    .max_member_bytes = MAX_IMPORT_MEMBER_BYTES,
    // Photos included: a few hundred camera pictures.
    .max_total_bytes = std::uint64_t{2} * 1024 * 1024 * 1024,
    // The data document of the demo grade book packs 28 to 1; a thousandfold member is a bomb.
    .max_ratio = 200,
    .ratio_floor_bytes = std::uint64_t{1} * 1024 * 1024,
};

// The teacher's message for a member (or, with an empty name, the whole archive) over a limit.
std::string too_large_message(const core::ZipTooLarge& failure);

}  // namespace pennrix::reports
