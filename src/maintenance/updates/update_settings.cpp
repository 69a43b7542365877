/*
 * Returns three texts fixed by preprocessor macros, so changing one of them means building the
 * program again.
 */
#include "maintenance/updates/update_settings.h"

namespace pennrix::maintenance {

std::string_view update_verification_key() {
    return PENNRIX_UPDATE_PUBLIC_KEY;
}

std::string_view signing_context_label() {
    return PENNRIX_SIGNING_CONTEXT;
}

std::string_view bundle_identifier() {
    return PENNRIX_BUNDLE_IDENTIFIER;
}

}  // namespace pennrix::maintenance
