// qtxUpdSv: the update service.  The maker's service library runs it as the service "qtxUpdSv".
#include "protocol.h"
#include "qtxcmns.h"
#include "service.h"

int main() {
  svcServiceStart(UPDSV_SERVICE_NAME, OnServiceRun, OnServiceStop, OnServiceStop2, OnServiceStart, OnServiceNoop);
  return 0;
}
