// The four parts of the product and their names, known to every layer of the setup program:
// part sets are bit sets with bit n for part n.
#ifndef TOVAKSETUP_FOUNDATION_PARTS_H
#define TOVAKSETUP_FOUNDATION_PARTS_H

enum PartType { PART_PROGRAM = 0, PART_RZB = 1, PART_NEWS = 2, PART_SETUP = 3, PART_COUNT = 4 };

// "program" 0, "rzb" 1, "news" 2, "setup" 3, without regard to case; -1 for any other text.
int PartIndexFromName(const char *pszName);
// The part's name; "???" for any other number.
const char *PartNameFromIndex(int nType);

#endif
