// A folder for the files a test writes, removed with everything in it when
// the test is done.
#pragma once

#include <filesystem>
#include <string>

namespace duet::test_support {

class ScratchFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The place of `name` inside the folder; path("") is the folder itself.
  std::string path(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

}  // namespace duet::test_support
