#ifndef FENTRA_FRAMEWORK_REPORT_H
#define FENTRA_FRAMEWORK_REPORT_H

#include <iostream>
#include <string>

// Failures are reported, never thrown: one line on standard error, flushed at once so
// that the lines of several ranks do not interleave mid-line more than the system forces.
inline void fentra_report(const std::string& line) { std::cerr << line << std::endl; }

#endif
