// Counts the instructions a program executes inside one function, by
// stepping through every call of it one instruction at a time (ptrace).
// Valgrind cannot run AVX-512 code, and perf's hardware counters are not
// there on every machine (not in our virtual machines), so this is how the
// mixer's AVX-512 path gets a figure that load cannot disturb. Slow: each
// step is a trap, tens of microseconds in a virtual machine, so it counts a
// few calls and then lets the program run on untraced.
//
//   count_instructions <function> <calls to skip> <calls to count> <program> [args...]
//
// The function is a symbol of the program, a position-independent
// executable, found with nm (binutils). Prints "instructions N" and
// "calls M", M the calls counted (fewer if the program made fewer).
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The symbol's value in the program's file: its offset from the load base.
uint64_t symbolOffset(const std::string& program, const std::string& symbol) {
  const std::string command = "nm -- '" + program + "'";
  FILE* nm = popen(command.c_str(), "r");
  if (!nm) return 0;
  uint64_t found = 0;
  char line[4096];
  while (std::fgets(line, sizeof line, nm)) {
    char value[64], type[8], name[4000];
    if (std::sscanf(line, "%63s %7s %3999s", value, type, name) == 3 && symbol == name)
      found = std::strtoull(value, nullptr, 16);
  }
  pclose(nm);
  return found;
}

// Where the program's own file is mapped from its start (offset 0).
uint64_t loadBase(pid_t pid, const std::string& program) {
  char wanted[PATH_MAX];
  if (!realpath(program.c_str(), wanted)) return 0;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode >> path;
    if (path == wanted && std::stoull(offset, nullptr, 16) == 0) return std::stoull(range, nullptr, 16);
  }
  return 0;
}

// Waits for the child to stop; false once it has exited.
bool waitStop(pid_t pid, int& signal) {
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) return false;
  signal = WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <function> <calls to skip> <calls to count> <program> [args...]\n", argv[0]);
    return 2;
  }
  const uint64_t skip = std::strtoull(argv[2], nullptr, 10), count = std::strtoull(argv[3], nullptr, 10);
  const char* program = argv[4];
  const uint64_t offset = symbolOffset(program, argv[1]);
  if (offset == 0) {
    std::fprintf(stderr, "count_instructions: no symbol %s in %s\n", argv[1], program);
    return 1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(program, argv + 4);
    std::perror("exec");
    _exit(127);
  }
  int signal = 0;
  if (!waitStop(pid, signal)) return 1;  // stopped at the exec
  const uint64_t entry = loadBase(pid, program) + offset;
  if (entry == offset) {
    std::fprintf(stderr, "count_instructions: %s is not mapped\n", program);
    return 1;
  }
  errno = 0;
  const long original = ptrace(PTRACE_PEEKTEXT, pid, entry, nullptr);
  if (errno != 0) return 1;
  const long trap = (original & ~0xffL) | 0xcc;  // int3
  uint64_t instructions = 0, calls = 0, seen = 0;
  ptrace(PTRACE_POKETEXT, pid, entry, trap);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  while (waitStop(pid, signal)) {
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    if (signal != SIGTRAP || regs.rip != entry + 1) {
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(long(signal == SIGTRAP ? 0 : signal)));
      continue;
    }
    // At the function's first instruction: put it back, and step through
    // the call, or (a call skipped) over its first instruction only.
    regs.rip = entry;
    ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
    ptrace(PTRACE_POKETEXT, pid, entry, original);
    const bool counted = seen++ >= skip;
    const uint64_t returnTo = uint64_t(ptrace(PTRACE_PEEKDATA, pid, regs.rsp, nullptr));
    const uint64_t callerStack = regs.rsp;
    for (;;) {
      ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr);
      if (!waitStop(pid, signal)) return 1;
      if (!counted) break;
      ++instructions;
      ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
      if (regs.rip == returnTo && regs.rsp > callerStack) break;
    }
    if (counted && ++calls == count) {
      ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
      waitpid(pid, nullptr, 0);
      break;
    }
    ptrace(PTRACE_POKETEXT, pid, entry, trap);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  }
  std::printf("instructions %" PRIu64 "\ncalls %" PRIu64 "\n", instructions, calls);
  return calls > 0 ? 0 : 1;
}
