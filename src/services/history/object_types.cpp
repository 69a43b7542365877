/*
 * Finds the label of an object type by a linear search through a small fixed table.
 */
#include "services/history/object_types.h"

namespace pennrix::services {

std::string_view object_type_label(std::string_view object_type) {
    for (const ObjectTypeLabel& entry : OBJECT_TYPE_LABELS) {
        if (entry.object_type == object_type)
            return entry.label;
    }
    // This view points into the caller's text and is valid only as long as that text.
    return object_type;
}

}  // namespace pennrix::services
