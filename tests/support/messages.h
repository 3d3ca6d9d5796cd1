/*
 * Keeps expected diagnostic text in one place as inline constants, which every including source
 * file shares without duplicate definitions. A message that spans two lines is a vector with one
 * entry per line, the form stderr_capture::lines() returns; the one with variable parts is
 * assembled by a function. Spacing is part of the text, trailing blanks included.
 */
#ifndef FENTRA_TESTS_MESSAGES_H
#define FENTRA_TESTS_MESSAGES_H

// The library's messages as the tests expect them, one line each (without its line end).
#include <string>
#include <vector>

namespace fentra_test::messages {

// Sums of arrays and attributes.
inline const std::vector<std::string> sum_not_defined = {
    "SUM NOT DEFINED FOR THESE TWO TYPES; Nothing done", "If you typed z=x+y what you got is z=0"};
inline const std::string different_dimensions =
    "Error: you are trying to add two da with different dimensions!";
inline const std::string distributed_differently =
    "Error: you are trying to add two da distributed differently!";
inline const std::string operand_without_value =
    "ERROR in operator+:operand holds no value, result holds no value";

// Transfers.
inline const std::string inverted_limits = "ERROR in da_put:lower limit larger than upper limit ";
// Differs from put_outside only in the function named, so a match also tells which transfer
// reported the range.
inline const std::string get_outside = "ERROR in da_get:element range outside the array";
inline const std::string put_outside = "ERROR in da_put:element range outside the array";
inline const std::string limit_lengths_differ =
    "ERROR in da_put:the size of lower and upper limit vectors differ";
// The adjacent literals join into a single line; the blank before each closing quote keeps the
// words apart.
inline const std::string limit_lengths_not_dims =
    "ERROR in da_put:size of lower and/or of upper limit vector differ from the number of "
    "dimensions of the array";
inline const std::string block_outside = "ERROR in da_put:block limits outside the array";
inline const std::string access_outside =
    "ERROR in da_get_access:local index outside this rank's storage";
inline const std::string set_outside = "ERROR in da_set:local index outside this rank's storage";

// Arrays and attributes.
inline const std::string self_assignment = "what am i doing?";
inline const std::string not_returned = "WARNING: attribute not returned. Type mismatch";
inline const std::string not_set = "WARNING: attribute not set. Type mismatch";

// Containers and the named entry points.
inline const std::string renamed = "WARNING: Name changed but this Attribute already had a name: ";
// Ends in a colon and a blank, which std::getline keeps when captured text is split.
inline const std::string name_taken = "WARNING: output name already in use, result not stored: ";

// Arguments and parameters of the distance and growth operations.
inline std::string unusable_h(const std::string& operation, const std::string& results) {
  // With operation "f" and results "ages" this gives "ERROR in f:h must be finite and positive for
  // distances in Mpc; ages set to NaN".
  return "ERROR in " + operation + ":h must be finite and positive for distances in Mpc; " +
         results + " set to NaN";
}
inline const std::string unlisted_type_luminosity =
    "WARNING in redshift_to_distance:distance type must be 0 to 3; luminosity distances returned";
// Same complaint as unlisted_type_luminosity but another fallback quantity, so the two are not
// interchangeable in a comparison.
inline const std::string unlisted_type_comoving =
    "WARNING in redshift_to_distance:distance type must be 0 to 3; comoving distances in h^-1 "
    "Mpc returned";
inline const std::string unlisted_sign_comoving =
    "WARNING in redshift_to_distance:curvature_sign must be -1, 0 or 1; comoving distances in "
    "h^-1 Mpc returned";

}  // namespace fentra_test::messages

#endif
