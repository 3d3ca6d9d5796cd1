// Construction and destruction of the containers belong to the framework's core.
#include "framework/attribute/data.h"
#include "framework/attribute/list.h"

Data::Data() = default;
Data::~Data() = default;

List::List() = default;
List::~List() = default;
