#include <gtest/gtest.h>
#include "dialogue/answer_source.h"
TEST(X, Y) {}
