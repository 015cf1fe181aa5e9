/*
 * Feeds file lists to project_files_to_json and compares the whole JSON text, so key order,
 * spacing and escapes are all pinned.
 */
#include "project_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolami {
namespace {

TEST(ProjectFilesJson, EscapesPathsAndWritesEveryByteValue) {
  std::string all_bytes;
  std::string expected_bytes;
  for (int value = 0; value < 256; ++value) {
    all_bytes += static_cast<char>(value);
    // The comma goes before each value except 0, which gives 0,1,2 and so on up to 255.
    expected_bytes += (value ? "," : "") + std::to_string(value);
  }
  const std::vector<ProjectFile> files = {
      {"t\tn\nr\rb\bf\f\x1f\\\"/\x7f\xed\x95\x9c", all_bytes},
      {"", ""},
  };
  EXPECT_EQ(project_files_to_json(files),
            "[{\"path\":\"t\\tn\\nr\\rb\\bf\\f\\u001f\\\\\\\"/\x7f\xed\x95\x9c\",\"bytes\":[" +
                expected_bytes + "]},{\"path\":\"\",\"bytes\":[]}]");
  EXPECT_EQ(project_files_to_json({}), "[]");
}

}  // namespace
}  // namespace tolami
