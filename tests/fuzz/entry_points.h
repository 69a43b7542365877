// One entry point per parser of outside input, shared by the libFuzzer targets (`make fuzz`) and
// the replay of their seeds and saved crashes in the normal test run. Each takes any bytes; a
// crash, a sanitizer report or an abort on a broken invariant is a finding.
#pragma once

#include <string_view>
#include <vector>

namespace pennrix::fuzz {

void urlencoded(std::string_view input);
void multipart(std::string_view input);
void cookies(std::string_view input);
void host_and_origin(std::string_view input);
void decimal(std::string_view input);
void image_check(std::string_view input);
void student_csv(std::string_view input);
void data_import_archive(std::string_view input);

struct Target {
    const char* name;  // also the folder of its seeds and saved crashes under tests/fuzz/
    void (*run)(std::string_view input);
};

const std::vector<Target>& targets();

}  // namespace pennrix::fuzz
