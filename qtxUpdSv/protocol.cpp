// The pipe request and reply of the update service.
#include "protocol.h"

#include <string.h>

namespace {

// The field at *pnPos (up to its NUL or the end of the message); moves past its NUL.
std::string NextField(const char *pBuffer, DWORD cbRequest, DWORD *pnPos) {
  DWORD nStart = *pnPos;
  DWORD nEnd = nStart;
  while (nEnd < cbRequest && pBuffer[nEnd] != 0) ++nEnd;
  *pnPos = nEnd < cbRequest ? nEnd + 1 : cbRequest;
  return std::string(pBuffer + nStart, nEnd - nStart);
}

// Leading blanks, an optional sign, then digits up to the first other character, as the C
// runtime's atoi reads them; the value wraps to 32 bits.
DWORD DecimalOf(const std::string &strText) {
  size_t i = 0;
  while (i < strText.size() && (strText[i] == ' ' || (strText[i] >= '\t' && strText[i] <= '\r'))) ++i;
  bool bNegative = false;
  if (i < strText.size() && (strText[i] == '+' || strText[i] == '-')) bNegative = strText[i++] == '-';
  DWORD dwValue = 0;
  for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i) dwValue = dwValue * 10 + DWORD(strText[i] - '0');
  return bNegative ? DWORD(0u - dwValue) : dwValue;
}

}  // namespace

void ParsePipeRequest(const char *pBuffer, DWORD cbRequest, PipeRequest *pRequest) {
  DWORD nPos = 0;
  pRequest->strProgram = NextField(pBuffer, cbRequest, &nPos);
  pRequest->strCommandLine = NextField(pBuffer, cbRequest, &nPos);
  pRequest->dwClaimedSession = DecimalOf(NextField(pBuffer, cbRequest, &nPos));
}

void FormatPipeReply(DWORD dwResult, DWORD dwCode, char szReply[PIPE_REPLY_SIZE]) {
  memset(szReply, 0, PIPE_REPLY_SIZE);
  wsprintfA(szReply, "%08X", dwResult);
  wsprintfA(szReply + 9, "%08X", dwCode);
}
