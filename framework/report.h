#ifndef FENTRA_FRAMEWORK_REPORT_H
#define FENTRA_FRAMEWORK_REPORT_H

#include <iostream>
#include <string>

// Failures are reported, never thrown: one line on standard error. The text and its line
// end go out in one write and are flushed at once, so that the lines of several ranks that
// share one stream never merge.
inline void fentra_report(const std::string& line) {
  const std::string whole = line + '\n';
  std::cerr.write(whole.data(), static_cast<std::streamsize>(whole.size()));
  std::cerr.flush();
}

#endif
