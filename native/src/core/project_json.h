// The listing as the page receives it: [{"path":"…","bytes":[1,2,…]},…] without white space.
#pragma once

#include <string>
#include <vector>

#include "project_files.h"

namespace tolami {

// The JSON text of `files` in their order. Paths are expected to be UTF-8, as the listing
// makes them: their bytes are copied as they are but for the quote, the backslash and those
// below 0x20, which are escaped.
std::string project_files_to_json(const std::vector<ProjectFile>& files);

}  // namespace tolami
