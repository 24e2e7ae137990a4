// Caps the memory the replay tests may take, so that an input which makes
// the engine reserve gigabytes fails them, instead of passing unseen in
// the spare address space of a 64-bit machine (where an untouched
// reservation costs nothing until a smaller machine, a 32-bit one or the
// fuzzer's own limit meets it).
//
// A plain build caps its address space: at most 1 GB more than
// the process has mapped when the tests start. A sanitizer's runtime maps
// terabytes of shadow up front, so there the sanitizer's allocator is told
// instead to refuse any single allocation over the same size (which stops
// the test with its report). A thread sanitizer build runs without a cap.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define DUET_ADDRESS_SANITIZER 1
#elif defined(__SANITIZE_THREAD__)
#define DUET_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUET_ADDRESS_SANITIZER 1
#elif __has_feature(thread_sanitizer)
#define DUET_THREAD_SANITIZER 1
#endif
#endif

#if defined(DUET_ADDRESS_SANITIZER)
// The same 1 GB as kHeadroomBytes below.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=1024"; }

// The engine points stderr at /dev/null while it decodes, where the
// sanitizer's report would be lost: a copy of the real stderr, taken
// before any test runs, gets it.
extern "C" void __asan_set_error_report_callback(void (*callback)(const char*));
namespace {
const int kRealStderr = dup(STDERR_FILENO);
void reportToRealStderr(const char* report) {
  if (kRealStderr >= 0 && write(kRealStderr, report, strlen(report)) < 0) return;
}
[[maybe_unused]] const bool kReporting = (__asan_set_error_report_callback(reportToRealStderr), true);
}  // namespace
#elif !defined(DUET_THREAD_SANITIZER)
namespace {

constexpr uint64_t kHeadroomBytes = uint64_t(1) << 30;

// The process's mapped size (VmSize), in bytes.
uint64_t mappedBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

class AddressSpaceCap : public ::testing::Environment {
 public:
  void SetUp() override {
    const uint64_t mapped = mappedBytes();
    ASSERT_GT(mapped, 0u) << "no VmSize in /proc/self/status";
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    const rlim_t cap = rlim_t(mapped + kHeadroomBytes);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= cap) return;  // already as tight
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < cap) return;
    limit.rlim_cur = cap;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  }
};

[[maybe_unused]] ::testing::Environment* const kCap = ::testing::AddGlobalTestEnvironment(new AddressSpaceCap);

}  // namespace
#endif
