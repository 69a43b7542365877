/*
 * Holds the fixed tables the demo data is drawn and planned from. Names are picked by position, so
 * reordering or resizing a name list changes the rosters that the same seed gives. The two
 * functions build their table on the first call and then return a reference to that same one.
 */
#include "demo/demo_content.h"

namespace pennrix::demo {

// The size is part of the type: with fewer than 30 names the rest would be empty views, which a
// draw could still pick.
const std::array<std::string_view, 30> GIVEN_NAMES = {
    "Anna",    "Elena",  "Emma",  "Hannah",    "Johanna", "Julia",  "Katharina", "Laura",
    "Lea",     "Lena",   "Marie", "Mia",       "Sarah",   "Sophie", "Valentina", "Alexander",
    "David",   "Elias",  "Felix", "Florian",   "Jakob",   "Jonas",  "Lukas",     "Maximilian",
    "Michael", "Niklas", "Paul",  "Sebastian", "Simon",   "Tobias",
};

// 30 × 30 names allow 900 different pairs, far above the 22 that the largest roster needs.
const std::array<std::string_view, 30> FAMILY_NAMES = {
    "Auer",    "Bauer",   "Baumgartner", "Berger",  "Brunner", "Eder",    "Egger",   "Fischer",
    "Fuchs",   "Gruber",  "Hofer",       "Huber",   "Lang",    "Leitner", "Maier",   "Mayer",
    "Mayr",    "Moser",   "Müller",      "Pichler", "Reiter",  "Schmid",  "Schmidt", "Schneider",
    "Schwarz", "Steiner", "Wagner",      "Weber",   "Wimmer",  "Winkler",
};

const std::array<std::string_view, 5> OBSERVATION_TEXTS = {
    "Hausübung vergessen.",
    "Sehr aktive Mitarbeit, hilft Mitschülern.",
    "Wirkt in letzter Zeit unkonzentriert – Gespräch angeboten.",
    "Hat die Präsentation hervorragend vorbereitet.",
    "Fehlstunden nachgeholt, Stoff aufgearbeitet.",
};

const std::vector<ClassPair>& class_pairs() {
    static const std::vector<ClassPair> pairs = {
        {"1AK", "2AK", {"Rechnungswesen", "Wirtschaftsinformatik"}},
        {"2BK", "3BK", {"Rechnungswesen"}},
        {"3AK", "4AK", {"Rechnungswesen", "Mathematik"}},
    };
    return pairs;
}

// One subject gets 2 + 3 + 8 + 4 = 17 assessments, scheduled in this row order. The category views
// point to string literals, so schedules can keep them without a copy.
const std::vector<PlannedAssessments>& assessment_plan() {
    static const std::vector<PlannedAssessments> plan = {
        {"Schularbeit", records::EntryType::POINTS, 2, 48},
        {"Test", records::EntryType::POINTS, 3, 24},
        {"Mitarbeit", records::EntryType::PARTICIPATION, 8, std::nullopt},
        {"Hausübung", records::EntryType::NOTE, 4, std::nullopt},
    };
    return plan;
}

}  // namespace pennrix::demo
