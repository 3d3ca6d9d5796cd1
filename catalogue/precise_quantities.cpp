#include "catalogue/quantities.h"

// Pending the precise entry points: the table forms stand in so that the rest can be tried.
Attribute quantity_converter::precise(quantity q, Attribute& block) { return table(q, block); }
