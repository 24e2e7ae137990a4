#include "proc_stats.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

double processCpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1.0;
  // The command name may hold spaces and parentheses: fields count from the
  // last ')'. utime and stime are fields 14 and 15.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long peakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

namespace {

// What a mapping's line of /proc/<pid>/smaps names: its sixth field.
std::string partOf(const std::string &header) {
  std::istringstream fields(header);
  std::string field, name;
  for (int index = 0; index < 5 && fields >> field; ++index) {
  }
  std::getline(fields >> std::ws, name);
  if (name.empty()) return "anonymous";
  for (char &c : name)
    if (std::isspace(static_cast<unsigned char>(c))) c = '_';  // one word, as a figure's name
  if (name[0] == '[') return name;
  name = name.substr(name.rfind('/') + 1);
  const size_t so = name.find(".so");
  return so == std::string::npos ? name : name.substr(0, so + 3);
}

}  // namespace

std::map<std::string, long> residentKibByMapping(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long> parts;
  std::string line, part = "anonymous";
  while (std::getline(smaps, line)) {
    // A mapping's header starts with its address range in lower-case hex;
    // its fields start with a capital ("Rss:").
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || (line[0] >= 'a' && line[0] <= 'f')))
      part = partOf(line);
    else if (line.rfind("Rss:", 0) == 0)
      parts[part] += std::stol(line.substr(4));
  }
  return parts;
}

}  // namespace bench
