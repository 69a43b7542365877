// The forms of the student pages: student, observation, per-subject note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "records/school_structure.h"
#include "web/form.h"

namespace pennrix::pages {

// StudentForm: first and last name, external id, e-mail, photo (not in demo mode), notes and
// the active box (ticked for a new student). Also used by the student edit page, which passes
// the stored student to show its values.
web::Form student_form(const config::Settings& settings,
                       const records::Student& shown = records::Student{});
// Copies the cleaned values of a valid form into the student; the photo is the caller's.
void apply_student_form(const web::Form& form, records::Student& student);

// What keeps one row of a student list from being stored under the student form's rules for the
// names and the external id (length, no NUL character), and the e-mail field's length (the list's
// addresses are taken as they stand otherwise): "Vorname: <message>" per failing field, nothing
// when the row may be stored.
std::vector<std::string> student_row_problems(const std::string& first_name,
                                              const std::string& last_name,
                                              const std::string& external_id,
                                              const std::string& email);

// StudentObservationForm: date (today at first), subject ("Allgemein" for none) among the given
// subjects, text.
web::Form observation_form(const std::vector<records::ClassGroup>& subjects);
// The subject id chosen in a valid observation form, none for "Allgemein".
std::optional<std::int64_t> chosen_subject(const web::Form& form);

// StudentSubjectNoteForm of one subject, its fields sent as "subject_note_<id>-notes", showing
// the stored note.
web::Form subject_note_form(std::int64_t class_group_id, const std::string& stored = "");

}  // namespace pennrix::pages
