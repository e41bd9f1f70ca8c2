/* The ODBC driver manager's handle functions of ODBC 2.x: an environment and its connections.
   The layer's driver manager has no drivers; its handles are real and checked. */
#ifndef __SQL_H
#define __SQL_H

#include "windows.h"

typedef short SQLRETURN;
typedef void *SQLHENV;
typedef void *SQLHDBC;

#define SQL_SUCCESS 0
#define SQL_SUCCESS_WITH_INFO 1
#define SQL_ERROR (-1)
#define SQL_INVALID_HANDLE (-2)
#define SQL_NULL_HENV 0
#define SQL_NULL_HDBC 0

W32API_FN SQLRETURN WINAPI SQLAllocEnv(SQLHENV *phenv);
W32API_FN SQLRETURN WINAPI SQLFreeEnv(SQLHENV henv);
W32API_FN SQLRETURN WINAPI SQLAllocConnect(SQLHENV henv, SQLHDBC *phdbc);
W32API_FN SQLRETURN WINAPI SQLFreeConnect(SQLHDBC hdbc);

#endif
