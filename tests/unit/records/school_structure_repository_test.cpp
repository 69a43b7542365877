#include <gtest/gtest.h>
#include "db/connection.h"

#include "core/errors.h"
#include "records/observation_repository.h"
#include "records/school_profile_repository.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

using testing::day;

class SchoolStructureRepositories : public testing::RecordsTest {};

std::vector<std::string> active_year_names(db::Connection& db) {
    std::vector<std::string> names;
    for (const SchoolYear& year : SchoolYearRepository(db).list()) {
        if (year.is_active)
            names.push_back(year.name);
    }
    return names;
}

TEST_F(SchoolStructureRepositories, ActivatingAYearDeactivatesAllOthers) {
    SchoolYearRepository years(db());
    SchoolYear old_year = add_year("2025/26", "2025-09-01", true);
    add_year("2026/27", "2026-09-01", true);
    EXPECT_EQ(active_year_names(db()), std::vector<std::string>{"2026/27"});
    EXPECT_EQ(years.current()->name, "2026/27");

    old_year.is_active = true;  // re-activating by an update works the same way
    years.save(old_year);
    EXPECT_EQ(active_year_names(db()), std::vector<std::string>{"2025/26"});
    EXPECT_EQ(years.current()->name, "2025/26");
}

TEST_F(SchoolStructureRepositories, CurrentFallsBackToTheNewestYear) {
    SchoolYearRepository years(db());
    // Without a single year there is nothing to fall back to, so the result is empty and must be
    // tested before it is dereferenced.
    EXPECT_FALSE(years.current());
    // None of the three is marked active. The newest year is saved second, so neither the first
    // nor the last row saved would give the expected answer.
    add_year("2024/25", "2024-09-01");
    add_year("2026/27", "2026-09-01");
    add_year("2025/26", "2025-09-01");
    EXPECT_EQ(years.current()->name, "2026/27");
}

TEST_F(SchoolStructureRepositories, DuplicateYearIsRefusedAndLeavesTheActiveYear) {
    add_year("2025/26", "2025-09-01", true);
    SchoolYear duplicate;
    duplicate.name = "2025/26";
    duplicate.starts_on = day("2026-09-01");
    duplicate.ends_on = day("2027-07-01");
    duplicate.is_active = true;
    EXPECT_THROW(SchoolYearRepository(db()).save(duplicate), db::DatabaseError);
    EXPECT_EQ(count("grades_schoolyear"), 1);
    EXPECT_EQ(active_year_names(db()), std::vector<std::string>{"2025/26"});
}

TEST_F(SchoolStructureRepositories, ProfileIsAlwaysRowOne) {
    SchoolProfileRepository profiles(db());
    // Loading works before a profile was ever saved and already yields id 1, with the program's
    // name as the display name.
    SchoolProfile loaded = profiles.load();
    EXPECT_EQ(loaded.id, 1);
    EXPECT_EQ(loaded.display_name(), "Pennrix");

    SchoolProfile fresh;  // a new record, whatever id it carries
    fresh.id = 5;
    fresh.teacher_first_name = "Anna";
    profiles.save(fresh);
    // The save writes the real id back into the caller's record, so 5 is gone from memory too.
    EXPECT_EQ(fresh.id, 1);
    EXPECT_EQ(count("grades_schoolprofile"), 1);
    EXPECT_EQ(profiles.load().display_name(), "Anna");
}

TEST_F(SchoolStructureRepositories, SubjectsCarryTheirClassYearAndName) {
    SchoolYear first = add_year("2025/26", "2025-09-01");
    SchoolYear second = add_year("2026/27", "2026-09-01");
    SchoolClass school_class = add_class(first.id, "1A");
    ClassGroupRepository groups(db());

    ClassGroup group;
    group.school_class_id = school_class.id;
    group.school_year_id = second.id;  // ignored: the class decides
    group.name = "9Z";
    group.subject = "Mathematik";
    groups.save(group);
    EXPECT_EQ(text_form(groups.get(group.id)), "1A - Mathematik");
    EXPECT_EQ(groups.get(group.id).school_year_id, first.id);

    school_class.name = "1B";
    school_class.school_year_id = second.id;
    SchoolClassRepository(db()).save(school_class);
    ClassGroup moved = groups.get(group.id);
    EXPECT_EQ(text_form(moved), "1B - Mathematik");
    EXPECT_EQ(moved.school_year_id, second.id);

    // A class whose subject cannot follow (the same subject of a class of that name exists in
    // the target year) is not saved either.
    ClassGroup clash;
    clash.school_class_id = add_class(first.id, "1C").id;
    clash.subject = "Mathematik";
    groups.save(clash);
    school_class.name = "1C";
    school_class.school_year_id = first.id;
    EXPECT_THROW(SchoolClassRepository(db()).save(school_class), db::DatabaseError);
    EXPECT_EQ(SchoolClassRepository(db()).get(school_class.id).name, "1B");
    EXPECT_EQ(text_form(groups.get(group.id)), "1B - Mathematik");

    // Exact comparison: a subject differing only in case is a different subject.
    EXPECT_NO_THROW(add_subject(school_class.id, "mathematik"));
}

// Byte order puts capitals before small letters, so Zoe comes before adam. In UTF-8 the first byte
// of Ä is greater than any ASCII letter, so Ärger follows zz. A sort by locale or without regard
// to case would break these expectations.
TEST_F(SchoolStructureRepositories, ListsFollowByteOrderOfTheirSortKeys) {
    SchoolYear older = add_year("2024/25", "2024-09-01");
    SchoolYear newer = add_year("2025/26", "2025-09-01");
    SchoolClass old_b = add_class(older.id, "1B");
    SchoolClass new_b = add_class(newer.id, "1B");
    SchoolClass new_a = add_class(newer.id, "1A");
    for (const char* last_name : {"adam", "Zoe", "Ärger", "zz"})
        add_student(new_a.id, last_name, "X");
    // Saved last but listed first: with equal last names the first name decides, and Anna comes
    // before X.
    add_student(new_a.id, "Zoe", "Anna");

    std::vector<std::string> students;
    for (const Student& student : StudentRepository(db()).list_by_class(new_a.id)) {
        students.push_back(text_form(student));
    }
    EXPECT_EQ(students,
              (std::vector<std::string>{"Zoe, Anna", "Zoe, X", "adam, X", "zz, X", "Ärger, X"}));

    std::vector<std::int64_t> classes;
    for (const SchoolClass& c : SchoolClassRepository(db()).list())
        classes.push_back(c.id);
    // The newer year comes first, and names ascend within a year. The 1B of the older year
    // therefore follows both classes of the newer one, although it was saved before them.
    EXPECT_EQ(classes, (std::vector<std::int64_t>{new_a.id, new_b.id, old_b.id}));

    add_subject(new_b.id, "Deutsch");
    add_subject(old_b.id, "Biologie");
    add_subject(new_a.id, "Mathematik");
    add_subject(new_a.id, "Englisch");
    // Without a class there is no class year to order by: such a subject comes last, whatever
    // year and name it carries itself.
    ClassGroup loose;
    loose.school_year_id = newer.id;
    loose.name = "0A";
    loose.subject = "Chor";
    ClassGroupRepository(db()).save(loose);
    std::vector<std::string> subjects;
    for (const ClassGroup& g : ClassGroupRepository(db()).list())
        subjects.push_back(text_form(g));
    // The class's year outranks the class name, and that outranks the subject. This is why Deutsch
    // in the newer 1B precedes Biologie in the older 1B, against the alphabet.
    EXPECT_EQ(subjects, (std::vector<std::string>{"1A - Englisch", "1A - Mathematik",
                                                  "1B - Deutsch", "1B - Biologie", "0A - Chor"}));
}

TEST_F(SchoolStructureRepositories, ObservationsNewestFirst) {
    SchoolYear year = add_year("2025/26", "2025-09-01");
    Student student = add_student(add_class(year.id, "1A").id, "Muster", "Mia");
    ObservationRepository observations(db());
    // The three get the ids 1, 2 and 3 in this order. The date in May is in the middle, so neither
    // ascending nor descending ids give the expected 2, 3, 1.
    for (const char* date : {"2026-03-01", "2026-05-01", "2026-03-01"}) {
        StudentObservation observation;
        observation.student_id = student.id;
        observation.date = day(date);
        observation.text = date;
        observations.save(observation);
    }
    std::vector<std::int64_t> ids;
    for (const auto& o : observations.list_by_student(student.id))
        ids.push_back(o.id);
    // Same date: the later written one first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 3, 1}));
}

TEST_F(SchoolStructureRepositories, IdsAscendAndAreNeverReused) {
    SchoolYear year = add_year("2025/26", "2025-09-01");
    std::int64_t class_id = add_class(year.id, "1A").id;
    Student first = add_student(class_id, "A", "A");
    Student second = add_student(class_id, "B", "B");
    // The row with the highest id is removed, because an id taken as the highest present plus one
    // would be handed out a second time here.
    StudentRepository(db()).remove(second.id);
    Student third = add_student(class_id, "C", "C");
    EXPECT_GT(second.id, first.id);
    EXPECT_GT(third.id, second.id);
}

TEST_F(SchoolStructureRepositories, UnknownIdsAreNotFound) {
    StudentRepository students(db());
    EXPECT_FALSE(students.find(42));
    EXPECT_THROW(students.get(42), core::NotFound);
    EXPECT_THROW(students.remove(42), core::NotFound);
    Student ghost;
    ghost.id = 42;
    ghost.first_name = "Geist";
    // A record that already carries an id is saved as an update. With no such row the save throws
    // instead of inserting, which the row count of 0 confirms.
    EXPECT_THROW(students.save(ghost), core::NotFound);
    EXPECT_EQ(count("grades_student"), 0);
}

TEST_F(SchoolStructureRepositories, InsertKeepsGivenIdsAndSkipsSaveRules) {
    SchoolYearRepository years(db());
    for (std::int64_t id : {3, 12}) {
        SchoolYear year;
        year.id = id;
        year.name = "Jahr " + std::to_string(id);
        year.is_active = true;
        // Unlike a save, an insert takes the id from the record and leaves the other years alone,
        // so the second active year does not switch off the first.
        years.insert(year);
        EXPECT_EQ(year.id, id);
    }
    // Both stay active as imported; the next new year gets an id above the highest.
    EXPECT_EQ(active_year_names(db()).size(), 2u);
    EXPECT_EQ(add_year("neu", "2027-09-01").id, 13);
}

}  // namespace
}  // namespace pennrix::records
