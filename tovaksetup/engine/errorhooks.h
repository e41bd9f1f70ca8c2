// Connects the error texts and the error display of the foundation to the program's setup
// context and message boxes.
#ifndef TOVAKSETUP_ENGINE_ERRORHOOKS_H
#define TOVAKSETUP_ENGINE_ERRORHOOKS_H

void InstallErrorHooks();

#endif
