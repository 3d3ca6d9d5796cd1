#include <gtest/gtest.h>
int dummy_distribution;
