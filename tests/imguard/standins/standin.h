// What the provider's stand-ins share: the journal every one of them writes what was done with
// it to, and the command loop through which a test drives a stand-in program.
#ifndef TESTS_IMGUARD_STANDIN_H
#define TESTS_IMGUARD_STANDIN_H

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

// The journal "C:\standin-journal.txt": one line per event, "<what> <program> <details>",
// appended under a named mutex so that the lines of all processes stay whole.
void Journal(const std::string &strLine);
// The file name of this process's program ("KAZAA.EXE").
std::string ProgramName();
// The words of a command line ("..." is one word with its blanks); with nMax, the last of
// them takes the rest of the line.
std::vector<std::string> Words(const std::string &strLine, size_t nMax = 0);
// Reads commands from the standard input and answers each with one line ("ok ..." or
// "error ..."); the handler returns false to end the loop (after its answer).
template <class Handler>
int CommandLoop(Handler handle);

void Answer(const std::string &strLine);
bool ReadCommand(std::string *pLine);

template <class Handler>
int CommandLoop(Handler handle) {
  std::string strLine;
  int nExit = 0;
  while (ReadCommand(&strLine))
    if (!handle(strLine, &nExit)) break;
  return nExit;
}

}  // namespace standin

#endif
