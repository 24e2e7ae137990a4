// An environment variable set (or removed, for nullptr) for a scope's
// length, then put back as it was.
#pragma once

#include <optional>
#include <string>

namespace duet::test_support {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace duet::test_support
