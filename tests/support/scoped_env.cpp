#include "scoped_env.h"

#include <cstdlib>

namespace duet::test_support {
namespace {

// Windows' C runtime has no setenv; _putenv_s changes the process's own
// environment too, which SDL reads.
#if defined(_WIN32)
void setVariable(const std::string& name, const char* value) { _putenv_s(name.c_str(), value ? value : ""); }
#else
void setVariable(const std::string& name, const char* value) {
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
}
#endif

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  setVariable(name_, value);
}

ScopedEnv::~ScopedEnv() { setVariable(name_, old_ ? old_->c_str() : nullptr); }

}  // namespace duet::test_support
