#include "scratch_folder.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace duet::test_support {

// A random name, taken only when create_directory makes the folder anew,
// so two alive at once in one process, or in test processes ctest runs
// side by side, never share a file.
ScratchFolder::ScratchFolder() {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 names(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = temp / ("duet-test-" + std::to_string(names() % 1000000000000ULL));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      root_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder in " + temp.string());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;  // a destructor must not throw; a leftover folder harms no test
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace duet::test_support
