#ifndef FENTRA_TESTS_PYTHON_RAW_VALUES_H
#define FENTRA_TESTS_PYTHON_RAW_VALUES_H

// Raw float64 files, the form the Python suite hands arrays to its C++ reference programs in.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline bool read_values(const std::string& path, std::vector<double>& values) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() % sizeof(double) != 0) return false;
  values.resize(bytes.size() / sizeof(double));
  if (!bytes.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
  return true;
}

// Written beside the target and renamed into place, so OUT is whole or absent.
inline bool write_values(const std::string& path, const std::vector<double>& values) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(values.data()),
              static_cast<std::streamsize>(values.size() * sizeof(double)));
    if (!out) {
      std::remove(partial.c_str());
      return false;
    }
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

#endif
