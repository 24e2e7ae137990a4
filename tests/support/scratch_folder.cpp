#include "scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace duet::test_support {

// mkdtemp names every folder afresh, so two alive at once in one process,
// or in test processes ctest runs side by side, never share a file.
ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "duet-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder from " + pattern);
  root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;  // a destructor must not throw; a leftover folder harms no test
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace duet::test_support
