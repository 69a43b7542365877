/*
 * Builds the texts from record fields alone, without the database. The forms taking two records
 * call the single-record ones, so a change to the student or group text carries over to them.
 */
#include "records/school_structure.h"

#include "core/text.h"

namespace pennrix::records {

std::string SchoolProfile::display_name() const {
    // The trim drops the joining space when a part is missing: "" and "Muster" give "Muster", and
    // two empty names give "", which lets the school name come next.
    std::string name = core::trim(teacher_first_name + " " + teacher_last_name);
    if (!name.empty())
        return name;
    if (!school_name.empty())
        return school_name;
    return "Pennrix";
}

std::string text_form(const SchoolProfile& profile) {
    return profile.display_name();
}
std::string text_form(const SchoolYear& year) {
    return year.name;
}
std::string text_form(const SchoolClass& school_class) {
    return school_class.name;
}
std::string text_form(const ClassGroup& group) {
    return group.name + " - " + group.subject;
}
std::string text_form(const Student& student) {
    return student.last_name + ", " + student.first_name;
}

std::string text_form(const Student& student, const ClassGroup& group) {
    return text_form(student) + " - " + text_form(group);
}

std::string text_form(const StudentObservation& observation, const Student& student) {
    return text_form(student) + " - " + observation.date.iso();
}

}  // namespace pennrix::records
