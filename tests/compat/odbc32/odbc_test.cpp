// The ODBC driver manager's handles: made, checked and freed in their order.
#include "machine_fixture.h"

#include <sql.h>

namespace {

TEST(Odbc, HandlesAreCheckedAndFreedInOrder) {
  SQLHENV hEnv = nullptr;
  ASSERT_EQ(SQLAllocEnv(&hEnv), SQL_SUCCESS);
  SQLHDBC hConnection = nullptr;
  ASSERT_EQ(SQLAllocConnect(hEnv, &hConnection), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeEnv(hEnv), SQL_ERROR);  // its connection is still open
  EXPECT_EQ(SQLAllocConnect(hConnection, &hConnection), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLFreeConnect(hConnection), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeConnect(hConnection), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLFreeEnv(hEnv), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeEnv(hEnv), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLAllocEnv(nullptr), SQL_ERROR);
}

}  // namespace
