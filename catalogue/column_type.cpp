#include "catalogue/column_type.h"

std::string describe(const column_type& type) {
  const std::string bits = std::to_string(8 * type.size);
  switch (type.what) {
    case column_type::kind::real: return "float" + bits;
    case column_type::kind::signed_integer: return "int" + bits;
    case column_type::kind::unsigned_integer: return "uint" + bits;
    case column_type::kind::text: return "text of " + std::to_string(type.size) + " bytes";
  }
  return "?";
}
