// What the file system of a drive keeps beside the files: attributes, 8.3 short names and the
// fields of other areas (access lists ...), one store per folder.
#ifndef W32_SRC_FILEMETA_H
#define W32_SRC_FILEMETA_H

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "paths.h"

namespace w32 {

// The store of a folder: a file in the folder whose name no Windows path can spell.
extern const char kMetaFileName[];

// What is kept for one name of a folder.
struct FileMeta {
  std::string strShort;           // the 8.3 alias; "" when the name is an 8.3 name itself
  DWORD dwAttributes = 0;         // stored attribute bits (READONLY only for folders)
  bool bAttributes = false;       // dwAttributes was set; otherwise the defaults apply
  std::map<std::string, std::string> fields;  // fields of other areas, kept across renames
};

// ---- 8.3 names (shortname.cpp) ----

// Is the name a valid 8.3 name as it stands (any case)?
bool IsShortName(const std::string &strName);
// The short name Windows gives a long name: the first candidate that isTaken refuses not.
// isTaken gets an upper-case candidate.
std::string MakeShortName(const std::string &strLong, const std::function<bool(const std::string &)> &isTaken);

// ---- The stores (filemeta.cpp) ----

// Does the folder keep a store?  The drives of the machine do; Z: and host paths do not.
bool KeepsMetadata(const std::string &strHostDir);

// The record of a host path (false when it has none: the defaults apply).
bool GetMeta(const std::string &strHostPath, FileMeta *pMeta);

// A name was just created (file or folder): gives it a short name when it needs one and stores
// its attributes (bAttributes false: the defaults).
void NoteCreated(const std::string &strHostPath, DWORD dwAttributes = 0, bool bAttributes = false);
// A name is gone.
void NoteRemoved(const std::string &strHostPath);
// A name was renamed: its attributes and fields go with it; the new name gets its own short name.
void NoteMoved(const std::string &strFrom, const std::string &strTo);
// A file was copied: the copy takes the source's attributes (bNew: the copy's name is new).
void NoteCopied(const std::string &strFrom, const std::string &strTo, bool bNew);
// Stores attribute bits for a name.
void StoreAttributes(const std::string &strHostPath, DWORD dwAttributes);

// The short name of an existing name ("" when it needs none or its drive keeps no store);
// names made on the host without the layer get theirs on first use.
std::string ShortNameOf(const std::string &strHostPath);
// The long name in folder strHostDir whose short name is strShort (without regard to case).
bool LongNameOf(const std::string &strHostDir, const std::string &strShort, std::string *pLong);

// The names of a folder with their records, short names given to every name that needs one.
struct FolderEntry {
  std::string strName;
  FileMeta meta;
};
std::vector<FolderEntry> ListFolder(const std::string &strHostDir);

// A field of another area for a name ("" when unset); an empty value removes it.
std::string GetMetaField(const std::string &strHostPath, const std::string &strKey);
void SetMetaField(const std::string &strHostPath, const std::string &strKey, const std::string &strValue);

// Removes the store of a folder that is about to be removed (it holds nothing else).
void DropFolderStore(const std::string &strHostDir);

// ---- Attributes (fileattr.cpp) ----

// The Windows attributes of a name from its host status (of what a link points to), whether it
// is a link (a reparse point) and its record (null when it has none).
DWORD AttributesFrom(const struct stat &st, bool bLink, const FileMeta *pMeta);
// The Windows attributes of a mapped, existing path (links are reported as reparse points).
DWORD FileAttributesOf(const MappedPath &m);
// Sets them: the read-only bit of a file is its host mode, everything else is stored.
DWORD SetFileAttributesOf(const MappedPath &m, DWORD dwAttributes);

}  // namespace w32

#endif
