/*
 * Streams a project folder through a sink as tagged records. The walk finishes first because the
 * header carries the file count; the files are then read in that order. A read error ends the
 * stream with a failure record.
 */
#include "project_bundle.h"

#include <cstdint>

#include "messages.h"
#include "posix_files.h"
#include "project_files.h"

namespace tolami {
namespace {

// Shifting sends the low byte first whatever the host's byte order: 258 becomes 02 01 00 00.
void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

void append_u64(std::string& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

std::string failure(std::string_view text) {
  std::string out(1, kBundleFailureTag);
  append_u32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
  return out;
}

}  // namespace

std::string bundle_header(std::size_t count) {
  std::string out(kBundleMagic);
  append_u32(out, static_cast<std::uint32_t>(count));
  return out;
}

std::string bundle_file_record(std::string_view path, std::uint64_t size) {
  std::string out(1, kBundleFileTag);
  append_u32(out, static_cast<std::uint32_t>(path.size()));
  out += path;
  append_u64(out, size);
  return out;
}

// The result speaks only for the sink: a listing that failed still returns true once its failure
// record is taken.
bool write_project_bundle(const std::string& folder_path, const BundleSink& sink) {
  auto found = find_project_files(folder_path);
  if (!found) return sink(bundle_header(0)) && sink(failure(found.error()));
  if (!sink(bundle_header(found->size()))) return false;

  // A folder that vanished since the walk is reported at the first file; an empty listing still
  // ends normally.
  auto root = open_folder(folder_path);
  for (FoundFile& file : *found) {
    auto bytes = root ? read_whole_file(*root, file.source) : std::unexpected(root.error());
    if (!bytes) return sink(failure(os_failure(messages::kFileUnreadable, bytes.error()).error()));
    // The bytes go as their own piece: no copy of a file into the record.
    if (!sink(bundle_file_record(file.path, bytes->size())) || !sink(*bytes)) return false;
  }
  return sink(std::string(1, kBundleEndTag));
}

}  // namespace tolami
