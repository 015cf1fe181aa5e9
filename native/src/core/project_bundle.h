// The project listing as one binary stream: the window's road for the page's own loader,
// which reads it as it arrives instead of parsing a JSON array of numbers. The files, their
// order and the rules are those of list_project_files (one walk, two encodings).
//
// Layout, every integer little-endian:
//   header   "TLB1", u32 number of files
//   a file   'F', u32 path length, the path (UTF-8), u64 byte length, the bytes
//   the end  'E'                                   the whole listing was sent
//            'X', u32 text length, the text (UTF-8) the listing failed there, with the
//                                                  command's own message
// A failure before any file is read (a missing folder, an unreadable one) is a header with
// no files followed by 'X'. A stream that stops without 'E' or 'X' was cut off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bridge_contract.h"

namespace tolami {

// The markers, which the page's reader knows too, are the contract's.
using contract::kBundleEndTag;
using contract::kBundleFailureTag;
using contract::kBundleFileTag;
using contract::kBundleMagic;

// Receives the stream piece by piece; returns false when its reader is gone, which ends the
// writing early.
using BundleSink = std::function<bool(std::string_view piece)>;

// Finds the files of `folder_path`, then reads and sends them one at a time, so that only
// one file's bytes are held at once. Returns false when the sink stopped the writing.
bool write_project_bundle(const std::string& folder_path, const BundleSink& sink);

// The pieces of the layout, for a writer that places the files' bytes itself: the header for
// `count` files, and what goes in front of a file's `size` bytes.
std::string bundle_header(std::size_t count);
std::string bundle_file_record(std::string_view path, std::uint64_t size);

}  // namespace tolami
