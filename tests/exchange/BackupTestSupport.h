// What the backup tests share: files in and out, a record read back whole, and
// a process-wide file size limit that makes writes fail as on a full disk.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/TestApp.h"
#include "fakes/FileSizeLimit.h"
#include "records/Record.h"

namespace lorvik::test {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a program run through the shell wrote to its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The error texts of every import refusal (the "Hinweis!" prompt) shown, in
// order.
inline std::vector<std::string> ImportRefusals(const FakeScreen& s) {
  std::vector<std::string> out;
  for (const auto& m : s.messages) {
    const size_t at = m.text.find(" \"");
    if (m.text.rfind("Hinweis!", 0) == 0 && at != std::string::npos)
      out.push_back(m.text.substr(at + 2, m.text.find("\" aufgetreten") - at - 2));
  }
  return out;
}

// Letters that do not compress, the same for the same seed.
inline std::string NoiseText(std::uint32_t& seed, int length) {
  std::string text;
  for (int k = 0; k < length; ++k) {
    seed = seed * 1664525u + 1013904223u;
    text.push_back(static_cast<char>('a' + (seed >> 24) % 26));
  }
  return text;
}

// ID, keywords, title, authors, sources, synopsis of a stored record; empty
// when there is none.
inline std::vector<std::string> Fields(TestApp& t, const std::string& id) {
  std::vector<std::string> out;
  if (t.db.Query(BuildRecordQuery(), {id}) < 1) return out;
  for (int c = 0; c < 6; ++c) out.push_back(t.db.Cell(1, c));
  return out;
}

}  // namespace lorvik::test
