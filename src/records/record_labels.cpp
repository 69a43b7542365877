// The German labels of every record and its fields, letter for letter as the teacher sees them.
#include "records/grading.h"
#include "records/history.h"
#include "records/school_structure.h"

namespace pennrix::records {

namespace {

// RecordInfo holds only a span over such a table, not a copy, so each table needs static storage,
// which constexpr at namespace scope gives it. The left-hand names are keys that
// RecordInfo::field_label compares exactly, including case; renaming one makes lookups of the old
// name throw.
constexpr FieldInfo SCHOOL_PROFILE_FIELDS[] = {
    {"school_name", "Schulname"},
    {"teacher_first_name", "Vorname"},
    {"teacher_last_name", "Nachname"},
    {"updated_at", "Geändert am"},
};

constexpr FieldInfo SCHOOL_YEAR_FIELDS[] = {
    {"name", "Name"},
    {"starts_on", "Beginn"},
    {"ends_on", "Ende"},
    {"is_active", "Aktiv"},
};

constexpr FieldInfo SCHOOL_CLASS_FIELDS[] = {
    {"school_year", "Schuljahr"},
    {"name", "Klasse"},
    {"notes", "Notizen"},
};

// Two fields, school_class and name, share the label "Klasse", so a label cannot be traced back to
// one field; lookups go from name to label only.
constexpr FieldInfo CLASS_GROUP_FIELDS[] = {
    {"school_class", "Klasse"}, {"school_year", "Schuljahr"},        {"name", "Klasse"},
    {"subject", "Fach"},        {"active_term", "Aktives Halbjahr"}, {"notes", "Notizen"},
};

constexpr FieldInfo STUDENT_FIELDS[] = {
    {"school_class", "Klasse"},    {"first_name", "Vorname"}, {"last_name", "Nachname"},
    {"external_id", "Externe ID"}, {"email", "E-Mail"},       {"photo", "Foto"},
    {"notes", "Notizen"},          {"is_active", "Aktiv"},
};

// The same field name can carry different labels: class_group is "Fach" here but "Klasse" in the
// category and assessment tables. A label therefore has to be asked of the record that owns the
// field.
constexpr FieldInfo FINAL_GRADE_FIELDS[] = {
    {"student", "Schüler"},
    {"class_group", "Fach"},
    {"midyear_grade", "Schulnachricht"},
    {"final_grade", "Jahresnote"},
};

// Keys are field names, not column names: the table column is class_group_id, but only
// "class_group" is found here.
constexpr FieldInfo STUDENT_OBSERVATION_FIELDS[] = {
    {"student", "Schüler"},  {"class_group", "Fach"},       {"date", "Datum"},
    {"text", "Beobachtung"}, {"created_at", "Erstellt am"},
};

constexpr FieldInfo STUDENT_SUBJECT_NOTE_FIELDS[] = {
    {"student", "Schüler"},
    {"class_group", "Fach"},
    {"notes", "Fachnotizen"},
    {"updated_at", "Geändert am"},
};

// The four threshold labels and the one for point_step appear again in ASSESSMENT_FIELDS; a change
// of wording has to be made in both tables to keep them alike.
constexpr FieldInfo GRADE_SCALE_TEMPLATE_FIELDS[] = {
    {"name", "Name"},
    {"threshold_1_percent", "Note 1 ab %"},
    {"threshold_2_percent", "Note 2 ab %"},
    {"threshold_3_percent", "Note 3 ab %"},
    {"threshold_4_percent", "Note 4 ab %"},
    {"point_step", "Punkteschritte"},
    {"default_max_points", "Standard-Maximalpunkte"},
    {"is_default", "Standardvorlage"},
    {"created_at", "Erstellt am"},
    {"updated_at", "Geändert am"},
};

constexpr FieldInfo GRADE_CATEGORY_FIELDS[] = {
    {"class_group", "Klasse"},
    {"name", "Name"},
    {"weight", "Gewichtung"},
    {"entry_type", "Eingabeart"},
    {"grade_scale_template", "Standard-Notenschlüssel"},
    {"is_active", "Aktiv"},
};

// No created_at or updated_at is listed, unlike in the scale template and grade tables, so asking
// an assessment for either label throws.
constexpr FieldInfo ASSESSMENT_FIELDS[] = {
    {"class_group", "Klasse"},
    {"title", "Titel"},
    {"category", "Kategorie"},
    {"date", "Datum"},
    {"term", "Halbjahr"},
    {"weight", "Gewichtung"},
    {"max_points", "Maximale Punkte"},
    {"point_step", "Punkteschritte"},
    {"threshold_1_percent", "Note 1 ab %"},
    {"threshold_2_percent", "Note 2 ab %"},
    {"threshold_3_percent", "Note 3 ab %"},
    {"threshold_4_percent", "Note 4 ab %"},
    {"notes", "Notizen"},
};

constexpr FieldInfo GRADE_FIELDS[] = {
    {"student", "Schüler"},
    {"assessment", "Leistung"},
    {"value", "Note"},
    {"points", "Punkte"},
    {"participation_symbol", "Mitarbeit"},
    {"comment", "Kommentar"},
    {"is_excused", "Entschuldigt"},
    {"created_at", "Erstellt am"},
    {"updated_at", "Geändert am"},
};

// Five fields of a grade (value, points, participation_symbol, is_excused, comment) appear here as
// old_ and new_ pairs, with the rest of the key spelled as in GRADE_FIELDS.
constexpr FieldInfo GRADE_AUDIT_LOG_FIELDS[] = {
    {"grade", "Note"},
    {"changed_at", "Geändert am"},
    {"old_value", "Alte Note"},
    {"new_value", "Neue Note"},
    {"old_points", "Alte Punkte"},
    {"new_points", "Neue Punkte"},
    {"old_participation_symbol", "Alte Mitarbeit"},
    {"new_participation_symbol", "Neue Mitarbeit"},
    {"old_is_excused", "Alt entschuldigt"},
    {"new_is_excused", "Neu entschuldigt"},
    {"old_comment", "Alter Kommentar"},
    {"new_comment", "Neuer Kommentar"},
};

// The key "field_label" is an ordinary field of the change log and yields "Feld"; it only shares
// its name with the lookup method.
constexpr FieldInfo CHANGE_LOG_FIELDS[] = {
    {"changed_at", "Geändert am"},   {"object_type", "Art"},      {"object_id", "Datensatz"},
    {"object_label", "Bezeichnung"}, {"context", "Zuordnung"},    {"field_label", "Feld"},
    {"old_value", "Alter Wert"},     {"new_value", "Neuer Wert"},
};

}  // namespace

// Expands to the definition of the record's info(). The local INFO is static, so the returned
// reference stays valid for the whole run, and constexpr has it built at compile time. The array
// turns into a span that takes its length from the table, so added rows need no count. The values
// are filled in by position: swapped singular and plural would still compile.
#define PENNRIX_RECORD_INFO(Record, singular, plural, fields)       \
    const RecordInfo& Record::info() {                              \
        static constexpr RecordInfo INFO{singular, plural, fields}; \
        return INFO;                                                \
    }

// The singular also leaves this table: the observation and school class repositories pass
// info().label to remove_record. Each record may appear once only, as a second line would define
// its info() twice.
PENNRIX_RECORD_INFO(SchoolProfile, "Schulprofil", "Schulprofil", SCHOOL_PROFILE_FIELDS)
PENNRIX_RECORD_INFO(SchoolYear, "Schuljahr", "Schuljahre", SCHOOL_YEAR_FIELDS)
PENNRIX_RECORD_INFO(SchoolClass, "Klasse", "Klassen", SCHOOL_CLASS_FIELDS)
PENNRIX_RECORD_INFO(ClassGroup, "Fach", "Fächer", CLASS_GROUP_FIELDS)
PENNRIX_RECORD_INFO(Student, "Schüler", "Schüler", STUDENT_FIELDS)
PENNRIX_RECORD_INFO(FinalGrade, "Endnote", "Endnoten", FINAL_GRADE_FIELDS)
PENNRIX_RECORD_INFO(StudentObservation, "Beobachtung", "Beobachtungen", STUDENT_OBSERVATION_FIELDS)
PENNRIX_RECORD_INFO(StudentSubjectNote, "Fachbezogene Schülernotiz", "Fachbezogene Schülernotizen",
                    STUDENT_SUBJECT_NOTE_FIELDS)
PENNRIX_RECORD_INFO(GradeScaleTemplate, "Notenschlüsselvorlage", "Notenschlüsselvorlagen",
                    GRADE_SCALE_TEMPLATE_FIELDS)
PENNRIX_RECORD_INFO(GradeCategory, "Kategorie", "Kategorien", GRADE_CATEGORY_FIELDS)
PENNRIX_RECORD_INFO(Assessment, "Leistung", "Leistungen", ASSESSMENT_FIELDS)
PENNRIX_RECORD_INFO(Grade, "Note", "Noten", GRADE_FIELDS)
PENNRIX_RECORD_INFO(GradeAuditLog, "Notenänderung", "Notenänderungen", GRADE_AUDIT_LOG_FIELDS)
PENNRIX_RECORD_INFO(ChangeLog, "Änderung", "Änderungen", CHANGE_LOG_FIELDS)

#undef PENNRIX_RECORD_INFO

}  // namespace pennrix::records
