// A small grade book with every kind of record and the awkward values the reports must handle:
// quotes, semicolons and line breaks in texts, umlauts, lower-case names, zero points, an excused
// result, an inactive student and category, a photo on disk and one whose file is missing.
#pragma once

#include "records/final_grade_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"
#include "records/observation_repository.h"
#include "records/school_profile_repository.h"
#include "records/subject_note_repository.h"
#include "unit/reports/reports_test_support.h"

namespace pennrix::reports::testing {

// Mia's photo file: a real picture, as every upload is.
inline const std::string MIA_PHOTO = png_picture(3, 2);

class SampleGradeBookTest : public ReportsTest {
  protected:
    void build_sample() {
        records::SchoolProfile profile = records::SchoolProfileRepository(db()).load();
        profile.school_name = "BG & BRG <Wien>";
        profile.teacher_first_name = "Eva";
        profile.teacher_last_name = "Berger";
        records::SchoolProfileRepository(db()).save(profile);

        auto older = add_year("2024/25", "2024-09-01");
        auto current = add_year("2025/26", "2025-09-01", true);
        auto two_a = add_class(current.id, "2A");
        auto one_b = add_class(older.id, "1B");
        auto maths = add_subject(two_a.id, "Mathematik");
        auto english = add_subject(one_b.id, "Englisch");

        records::GradeScaleTemplate scale;
        scale.name = "Streng";
        scale.threshold_1_percent = dec("92.50");
        scale.default_max_points = dec("48.00");
        records::GradeScaleTemplateRepository(db()).save(scale);

        auto exams = add_category(maths.id, "Schularbeit", records::EntryType::POINTS);
        exams.weight = dec("3.00");
        exams.grade_scale_template_id = scale.id;
        records::GradeCategoryRepository(db()).save(exams);
        auto participation = add_category(maths.id, "Mitarbeit", records::EntryType::PARTICIPATION);
        auto retired = add_category(maths.id, "Alt", records::EntryType::NOTE);
        retired.is_active = false;
        records::GradeCategoryRepository(db()).save(retired);
        auto tests = add_category(english.id, "Test", records::EntryType::NOTE);

        mia = add_student(two_a.id, "Muster", "Mia");
        mia.notes = "Notiz; mit \"Zitat\"\nZeile 2";
        mia.photo =
            "students/" + std::to_string(two_a.id) + "/" + std::to_string(mia.id) + "-foto.jpg";
        records::StudentRepository(db()).save(mia);
        pennrix::testing::write_file(media_root() / mia.photo, MIA_PHOTO);
        auto ali = add_student(two_a.id, "Öztürk", "Ali");
        ali.photo = "students/" + std::to_string(two_a.id) + "/gone.jpg";  // file missing
        records::StudentRepository(db()).save(ali);
        auto eva = add_student(two_a.id, "berger", "eva");
        auto ina = add_student(two_a.id, "Inaktiv", "Ina");
        ina.is_active = false;
        records::StudentRepository(db()).save(ina);
        auto tom = add_student(one_b.id, "Tal", "Tom");

        auto exam = add_assessment(exams, "1. Schularbeit", "2025-10-20");
        exam.max_points = dec("24.00");
        exam.point_step = dec("0.50");
        records::AssessmentRepository(db()).save(exam);
        auto oral = add_assessment(participation, "Mitarbeit Nov", "2025-11-05");
        oral.term = records::Term::SECOND;
        records::AssessmentRepository(db()).save(oral);
        auto old_note = add_assessment(retired, "Altnote", "2025-09-20");
        auto vocab = add_assessment(tests, "Vokabeltest", "2024-10-01");

        auto mia_exam = grade(mia.id, exam.id, [](records::Grade& g) { g.points = dec("19.50"); });
        grade(mia.id, oral.id, [](records::Grade& g) { g.participation_symbol = "+~"; });
        grade(ali.id, exam.id, [](records::Grade& g) {
            g.points = dec("0.00");
            g.comment = "krank; \"nachholen\"";
        });
        grade(ali.id, oral.id, [](records::Grade& g) { g.is_excused = true; });
        grade(eva.id, old_note.id, [](records::Grade& g) { g.value = dec("2.0"); });
        grade(eva.id, exam.id, [](records::Grade& g) { g.points = dec("23.00"); });
        grade(ina.id, exam.id, [](records::Grade& g) { g.points = dec("12.00"); });
        grade(tom.id, vocab.id, [](records::Grade& g) { g.value = dec("1.0"); });

        records::FinalGrade mia_final{0, mia.id, maths.id, 2, std::nullopt};
        records::FinalGradeRepository(db()).save(mia_final);
        records::FinalGrade ina_final{0, ina.id, maths.id, std::nullopt, std::nullopt};
        records::FinalGradeRepository(db()).save(ina_final);
        records::StudentSubjectNote note{0, mia.id, maths.id, "übt fleißig", {}};
        records::SubjectNoteRepository(db()).save(note);
        records::StudentObservation observation{
            0, mia.id, maths.id, day("2025-11-06"), "Sehr aufmerksam", {}};
        records::ObservationRepository(db()).save(observation);

        records::GradeAuditLog audit;
        audit.grade_id = mia_exam.id;
        audit.new_points = dec("19.50");
        audit.new_comment = "erste Eingabe";
        records::GradeAuditLogRepository(db()).insert(audit);
        records::ChangeLog change;
        change.object_type = "student";
        change.object_id = mia.id;
        change.object_label = "Muster, Mia";
        change.field_label = "Notizen";
        change.new_value = "Notiz";
        records::ChangeLogRepository(db()).insert(change);

        fix_times();
    }

    // Holds Mia as stored, with her id, once build_sample() has run; before that it is an empty
    // record. Tests read her id, class and photo path from it, or change and save her again.
    records::Student mia;

  private:
    // Stores one grade. `set` fills in the result before the save, so the row is written complete,
    // and the returned copy carries the new id.
    template <class Set>
    records::Grade grade(std::int64_t student_id, std::int64_t assessment_id, Set set) {
        records::Grade result;
        result.student_id = student_id;
        result.assessment_id = assessment_id;
        set(result);
        records::GradeRepository(db()).save(result);
        return result;
    }

    // Every time stamp set to a fixed instant, so that the written files can be compared.
    void fix_times() {
        // The statements have no WHERE and so reach all rows of a table. The values have no
        // fraction, one digit or six digits, so the reports must read all three forms.
        const char* statements[] = {
            "UPDATE grades_schoolprofile SET updated_at = '2025-12-01 08:00:00'",
            "UPDATE grades_gradescaletemplate SET created_at = '2025-09-01 07:30:00', "
            "updated_at = '2025-09-02 07:30:00.5'",
            "UPDATE grades_grade SET created_at = '2025-10-21 10:00:00', "
            "updated_at = '2025-10-21 10:00:00.123456'",
            "UPDATE grades_studentsubjectnote SET updated_at = '2025-11-01 12:00:00'",
            "UPDATE grades_studentobservation SET created_at = '2025-11-06 09:15:00'",
            "UPDATE grades_gradeauditlog SET changed_at = '2025-10-21 10:00:00.123456'",
            "UPDATE grades_changelog SET changed_at = '2025-11-02 13:00:00'",
        };
        for (const char* sql : statements) {
            db().exec(sql);
        }
    }
};

}  // namespace pennrix::reports::testing
