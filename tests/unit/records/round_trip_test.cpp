// Every field of every record survives the insert, the update and the import insert unchanged.
// Each record gets a distinct value in every field, so two swapped binds cannot pass.
#include <gtest/gtest.h>

#include "records/final_grade_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"
#include "records/observation_repository.h"
#include "records/school_profile_repository.h"
#include "records/subject_note_repository.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

using testing::day;
using testing::dec;

// Holds two of each parent record, so that an update can move a record to another parent and a
// foreign key left out of the UPDATE would show.
class RoundTrip : public testing::RecordsTest {
  protected:
    RoundTrip() {
        year = add_year("2025/26", "2025-09-01");
        other_year = add_year("2024/25", "2024-09-01");
        school_class = add_class(year.id, "1A");
        other_class = add_class(other_year.id, "2B");
        group = add_subject(school_class.id, "Mathematik");
        other_group = add_subject(other_class.id, "Deutsch");
        student = add_student(school_class.id, "Muster", "Mia");
        other_student = add_student(other_class.id, "Berg", "Ben");
        scale.name = "Vorlage";
        // There is no builder for templates, so it is saved directly; save fills in the id that
        // the category test refers to.
        GradeScaleTemplateRepository(db()).save(scale);
    }

    // Saves `record` as new, then `change(record)` as an update, then a copy with `import_id`
    // through insert; each time the stored row must read back as the record.
    template <class Repository, class Record, class Change>
    void expect_round_trips(Record record, Change change, std::int64_t import_id) {
        // `record` and `change` are taken by value, and the same `change` object is called twice.
        // A counter captured in it is therefore 1 for the update and 2 for the import, which gives
        // each step its own values.
        Repository repository(db());
        repository.save(record);
        EXPECT_EQ(repository.get(record.id), record) << "insert";
        change(record);
        repository.save(record);
        EXPECT_EQ(repository.get(record.id), record) << "update";
        // The updated row stays in the table while the copy is inserted, so the second `change`
        // must also give different values wherever two rows may not share them.
        Record imported = record;
        imported.id = import_id;
        change(imported);
        repository.insert(imported);
        // Insert must keep an id that is already set, because other imported records refer to it.
        // The ids from 900 up are far from those the database hands out in these tests.
        EXPECT_EQ(imported.id, import_id);
        EXPECT_EQ(repository.get(import_id), imported) << "import insert";
    }

    SchoolYear year, other_year;
    SchoolClass school_class, other_class;
    ClassGroup group, other_group;
    Student student, other_student;
    GradeScaleTemplate scale;
};

TEST_F(RoundTrip, SchoolStructureRecords) {
    SchoolYear new_year{0, "2030/31", day("2030-09-02"), day("2031-07-04"), true};
    // The flag is flipped in each step, here true, false, true, so both values pass through the
    // insert and the update.
    expect_round_trips<SchoolYearRepository>(
        new_year,
        [n = 0](SchoolYear& y) mutable {
            y.name = "J" + std::to_string(++n);
            // The counter is placed in the last digit of the day, giving 2029-09-01 and then
            // 2029-09-02. This form works only for counters from 1 to 9.
            y.starts_on = day("2029-09-0" + std::to_string(n));
            y.ends_on = day("2030-06-2" + std::to_string(n));
            y.is_active = !y.is_active;
        },
        900);

    expect_round_trips<SchoolClassRepository>(
        SchoolClass{0, year.id, "3C", "Notiz"},
        [&, n = 0](SchoolClass& c) mutable {
            c.school_year_id = other_year.id;
            c.name = "K" + std::to_string(++n);
            c.notes = "N" + std::to_string(n);
        },
        901);

    // A subject's year and name follow its class on save; the import keeps its own.
    ClassGroup subject{0, school_class.id, 0, "", "Physik", Term::SECOND, "Fachnotiz"};
    expect_round_trips<ClassGroupRepository>(
        subject,
        [&, n = 0](ClassGroup& g) mutable {
            // Class, year and name change together: save derives the last two from the class, so
            // other values would not read back as set. For the first save they are still 0 and
            // empty, and save fills them into the record.
            g.school_class_id = other_class.id;
            g.school_year_id = other_year.id;
            g.name = other_class.name;
            g.subject = "F" + std::to_string(++n);
            g.active_term = g.active_term == Term::FIRST ? Term::SECOND : Term::FIRST;
            g.notes = "N" + std::to_string(n);
        },
        902);

    // The text fields are next to each other and have the same type, so a swap would compile; only
    // their distinct contents reveal it.
    Student new_student{0,       school_class.id, "Vera",           "Vogel",
                        "ext-1", "v@example.at",  "schueler/v.jpg", "Notiz",
                        false};
    expect_round_trips<StudentRepository>(
        new_student,
        [&, n = 0](Student& s) mutable {
            std::string k = std::to_string(++n);
            s.school_class_id = other_class.id;
            s.first_name = "V" + k;
            s.last_name = "N" + k;
            s.external_id = "E" + k;
            s.email = "m" + k + "@example.at";
            s.photo = "schueler/" + k + ".png";
            s.notes = "T" + k;
            s.is_active = !s.is_active;
        },
        903);

    expect_round_trips<FinalGradeRepository>(
        FinalGrade{0, student.id, group.id, 2, 4},
        [&, n = 0](FinalGrade& f) mutable {
            ++n;
            // The update uses the other student and the import the first one, so the two rows that
            // exist at the same time differ in their student and subject pair.
            f.student_id = n == 1 ? other_student.id : student.id;
            f.class_group_id = other_group.id;
            f.midyear_grade = 1;
            // Gives 4 for the update and 3 for the import, both different from the midyear grade
            // of 1, so the two columns cannot be confused.
            f.final_grade = 3 + n % 2;
        },
        904);

    StudentObservation observation{0, student.id, group.id, day("2025-10-03"), "Beobachtet", {}};
    expect_round_trips<ObservationRepository>(
        observation,
        [&, n = 0](StudentObservation& o) mutable {
            o.student_id = other_student.id;
            o.class_group_id = other_group.id;
            // The dates are 2025-11-01 for the update and 2025-11-02 for the import.
            o.date = day("2025-11-0" + std::to_string(++n));
            o.text = "B" + std::to_string(n);
        },
        905);

    expect_round_trips<SubjectNoteRepository>(
        StudentSubjectNote{0, student.id, group.id, "Fachnotiz", {}},
        [&, n = 0](StudentSubjectNote& s) mutable {
            ++n;
            // Alternates as for the final grades: one note belongs to a student and a subject, and
            // both rows are in the table at once.
            s.student_id = n == 1 ? other_student.id : student.id;
            s.class_group_id = other_group.id;
            s.notes = "F" + std::to_string(n);
        },
        906);

    // The profile is loaded without an id, so the helper, which looks records up by id, does not
    // fit; one save and one load are compared instead.
    SchoolProfileRepository profiles(db());
    SchoolProfile profile{1, "Schule", "Vorname", "Nachname", {}};
    profiles.save(profile);
    EXPECT_EQ(profiles.load(), profile);
}

TEST_F(RoundTrip, GradingRecords) {
    // The four thresholds fall from the best grade to the lowest, followed by the point step and
    // the default maximum. Their fractions show that decimals are not rounded to whole numbers.
    GradeScaleTemplate new_scale{0,
                                 "Streng",
                                 dec("91.25"),
                                 dec("81.50"),
                                 dec("66.75"),
                                 dec("51.00"),
                                 dec("0.50"),
                                 dec("37.50"),
                                 true,
                                 {},
                                 {}};
    expect_round_trips<GradeScaleTemplateRepository>(
        new_scale,
        [n = 0](GradeScaleTemplate& t) mutable {
            std::string k = std::to_string(++n);
            t.name = "T" + k;
            // The counter becomes the second digit: the thresholds are 91, 81, 61 and 41 for the
            // update and 92, 82, 62 and 42 for the import, so they stay in falling order.
            t.threshold_1_percent = dec("9" + k + ".00");
            t.threshold_2_percent = dec("8" + k + ".00");
            t.threshold_3_percent = dec("6" + k + ".00");
            t.threshold_4_percent = dec("4" + k + ".00");
            t.point_step = dec("0.25");
            t.default_max_points = dec("2" + k + ".50");
            t.is_default = !t.is_default;
        },
        910);

    GradeCategory new_category{0,        group.id, "Schularbeit", dec("2.25"), EntryType::POINTS,
                               scale.id, false};
    expect_round_trips<GradeCategoryRepository>(
        new_category,
        [&, n = 0](GradeCategory& c) mutable {
            std::string k = std::to_string(++n);
            c.class_group_id = other_group.id;
            c.name = "C" + k;
            // Gives 3.10 and then 3.20.
            c.weight = dec("3." + k + "0");
            c.entry_type = n == 1 ? EntryType::PARTICIPATION : EntryType::NOTE;
            // The first save refers to a template and the later ones to none, so both a filled and
            // an empty reference are written and read.
            c.grade_scale_template_id = std::nullopt;
            c.is_active = !c.is_active;
        },
        911);

    // One category for each subject, because an assessment is accepted only with a category of its
    // own subject.
    GradeCategory own = add_category(group.id, "Eigene");
    GradeCategory other = add_category(other_group.id, "Andere");
    Assessment new_assessment{0,
                              group.id,
                              "Schularbeit 1",
                              own.id,
                              day("2025-10-07"),
                              Term::SECOND,
                              dec("1.75"),
                              dec("48.50"),
                              dec("0.50"),
                              dec("92.25"),
                              dec("82.50"),
                              dec("67.75"),
                              dec("52.00"),
                              "Notizen"};
    expect_round_trips<AssessmentRepository>(
        new_assessment,
        [&, n = 0](Assessment& a) mutable {
            std::string k = std::to_string(++n);
            // Subject and category have to move together; changing just one of them would make
            // save refuse the update.
            a.class_group_id = other_group.id;
            a.category_id = other.id;
            a.title = "A" + k;
            a.date = day("2025-12-0" + k);
            a.term = a.term == Term::FIRST ? Term::SECOND : Term::FIRST;
            // Gives 2.15 and then 2.25, while the maximum points go from 31.00 to 32.00.
            a.weight = dec("2." + k + "5");
            a.max_points = dec("3" + k + ".00");
            a.point_step = dec("0.25");
            a.threshold_1_percent = dec("9" + k + ".50");
            a.threshold_2_percent = dec("8" + k + ".50");
            a.threshold_3_percent = dec("6" + k + ".50");
            a.threshold_4_percent = dec("4" + k + ".50");
            a.notes = "N" + k;
        },
        912);

    Assessment first = add_assessment(own, "Erste");
    Assessment second = add_assessment(own, "Zweite");
    Grade new_grade{0,    student.id,  first.id, dec("2.0"), dec("17.25"),
                    "+~", "Kommentar", true,     {},         {}};
    expect_round_trips<GradeRepository>(
        new_grade,
        [&, n = 0](Grade& g) mutable {
            ++n;
            // Both changed grades are for the second assessment, so the student has to differ
            // between the updated row and the imported one.
            g.student_id = n == 1 ? other_student.id : student.id;
            g.assessment_id = second.id;
            // The grades are 3.0 and then 4.0, the points 11.75 and then 12.75, which stay
            // distinct from each other and from the first save.
            g.value = dec(std::to_string(2 + n) + ".0");
            g.points = dec("1" + std::to_string(n) + ".75");
            g.participation_symbol = n == 1 ? "~-" : "-";
            g.comment = "K" + std::to_string(n);
            g.is_excused = !g.is_excused;
        },
        913);
}

// History entries are only inserted and listed here, so each is written once and compared without
// the helper's update and import steps.
TEST_F(RoundTrip, HistoryRecords) {
    Assessment test = add_assessment(add_category(group.id, "Tests"), "Test");
    Grade grade = add_grade(student.id, test.id);
    GradeAuditLogRepository audits(db());
    // Every old and new pair holds two different values, so an old column swapped with its new one
    // would be noticed.
    GradeAuditLog audit{0,   grade.id, {},   dec("1.0"), dec("3.0"), dec("4.50"), dec("5.75"),
                        "+", "~-",     true, false,      "alt",      "neu"};
    audits.insert(audit);
    ASSERT_EQ(audits.list_by_grade(grade.id).size(), 1u);
    EXPECT_EQ(audits.list_by_grade(grade.id)[0], audit);

    ChangeLogRepository changes(db());
    // No student has the id 77: the log keeps the object's type, id and label as plain values and
    // does not need the object to exist.
    ChangeLog change{0,         {},       "student", 77, "Muster, Mia", "2025/26 · 1A",
                     "Notizen", "vorher", "nachher"};
    changes.insert(change);
    ASSERT_EQ(changes.list().size(), 1u);
    EXPECT_EQ(changes.list()[0], change);
}

}  // namespace
}  // namespace pennrix::records
