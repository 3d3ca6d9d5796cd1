#include "framework/mpi_flavour_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/report.h"

namespace {

// The MPI this library is compiled with: its build's own record.
#if defined(OPEN_MPI)
constexpr const char* library_mpi = "openmpi";
#else
constexpr const char* library_mpi = "mpich";
#endif

// MPI_Get_library_version may be answered by another MPI than the one whose mpi.h set
// MPI_MAX_LIBRARY_VERSION_STRING (256 in Open MPI, 8192 in MPICH), so the buffer holds
// the longer of the two.
constexpr int longest_version_string = 8192;

std::string runtime_version_line() {
  std::vector<char> version(std::max(longest_version_string, MPI_MAX_LIBRARY_VERSION_STRING) + 1, '\0');
  int length = 0;
  MPI_Get_library_version(version.data(), &length);
  std::string line(version.data(), std::min<std::size_t>(std::strlen(version.data()), version.size() - 1));
  const std::size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.erase(end);
  return line;
}

// mpich or openmpi from a version string; empty when it is neither.
std::string flavour_of(const std::string& version) {
  if (version.find("Open MPI") != std::string::npos) return "openmpi";
  if (version.find("MPICH") != std::string::npos) return "mpich";
  return "";
}

const char* display_name(const std::string& flavour) {
  return flavour == "openmpi" ? "Open MPI" : "MPICH";
}

// what_differs ends the sentence "built with <this MPI>, but this program ...".
[[noreturn]] void stop_mixed(const std::string& other, const std::string& what_differs) {
  const std::string mine = library_mpi;
  fentra_report(std::string("ERROR in fentracosmology: built with ") + display_name(mine) +
                ", but this program " + what_differs + "; build it with mpicxx." + mine +
                " and run it with mpiexec." + mine + ", or use the library's " +
                display_name(other) + " build (fentracosmology-" + other + ")");
  // No MPI call and no exit handlers: with two MPIs in one process either could crash.
  std::_Exit(fentra_mixed_mpi_exit_status);
}

}  // namespace

void fentra_require_library_mpi(const char* compiled_mpi) {
  static bool checked = false;
  if (checked) return;
  checked = true;
  const std::string compiled = compiled_mpi != nullptr ? compiled_mpi : "";
  if (!compiled.empty() && compiled != library_mpi)
    stop_mixed(compiled, std::string("was compiled with ") + display_name(compiled) + "'s mpi.h");
  const std::string version = runtime_version_line();
  const std::string running = flavour_of(version);
  if (!running.empty() && running != library_mpi)
    stop_mixed(running, std::string("runs with ") + display_name(running) + " (" + version + ")");
}
