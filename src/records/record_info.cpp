/*
 * Finds a field's label by comparing names in table order; the exception text carries both the
 * record's label and the requested name.
 */
#include "records/record_info.h"

#include <stdexcept>
#include <string>

namespace pennrix::records {

std::string_view RecordInfo::field_label(std::string_view name) const {
    for (const FieldInfo& field : fields) {
        if (field.name == name)
            return field.label;
    }
    throw std::out_of_range("record " + std::string(label) + " has no field " + std::string(name));
}

}  // namespace pennrix::records
