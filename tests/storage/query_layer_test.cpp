#include <gtest/gtest.h>

#include "fakes/TestApp.h"
#include "storage/Schema.h"

using namespace lorvik;
using namespace lorvik::test;

TEST(QueryLayer, Smoke) {
  TestApp t;
  EXPECT_EQ(t.db.Query("SELECT ID FROM KXDATA WHERE DEL = 0"), 1);
  EXPECT_EQ(t.db.Cell(1, 0), "2003-001");
}
