// A fixture many page tests share: the active year 2025/26 with class 2A, its subject
// Mathematik (active term 1) and the students Ben Berger and Mia Muster.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "page_session.h"

namespace pennrix::test {

class ClassOfTwo : public ::testing::Test {
  protected:
    ClassOfTwo()
        : year(session.add_year("2025/26", "2025-09-01", true)),
          school_class(session.add_class(year, "2A")),
          group(session.add_subject(school_class, "Mathematik")),
          ben(session.add_student(school_class, "Berger", "Ben")),
          mia(session.add_student(school_class, "Muster", "Mia")) {}

    // The class workspace with the query given ("?fach=3").
    std::string workspace(const std::string& query) const {
        return "/klassen/" + std::to_string(school_class.id) + "/" + query;
    }

    PageSession session;
    records::SchoolYear year;
    records::SchoolClass school_class;
    records::ClassGroup group;
    records::Student ben;
    records::Student mia;
};

}  // namespace pennrix::test
