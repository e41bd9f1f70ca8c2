// The files of the system's libraries in the system folder of a new machine.
//
// Every system DLL the layer provides on the machine's Windows version ("kernel32.dll",
// "riched32.dll", "oleacc.dll" ...) lies in the system folder as a small image whose version
// resource gives that Windows version, as a fresh installation has them: on Windows NT
// major.minor.build.revision with the revision of the service pack (5.1.2600.2180 for XP with
// Service Pack 2), on Windows 9x major.minor.0.build (4.10.0.1998).  The C runtime library has
// a version of its own.  What programs load is still the layer; the files are there to be found,
// read and compared.
#include "kernel32/files.h"
#include "kernel32/module.h"
#include "machine.h"
#include "version/image.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace w32 {

namespace {

// The build revision of a service pack on Windows NT (0 where none is listed).
struct ServicePackRevision {
  DWORD dwMajor, dwMinor, dwServicePack, dwRevision;
};
const ServicePackRevision kRevisions[] = {
    {4, 0, 6, 300}, {5, 0, 1, 2072}, {5, 0, 2, 2951}, {5, 0, 3, 5438}, {5, 0, 4, 6717},
    {5, 1, 1, 1106}, {5, 1, 2, 2180}, {5, 1, 3, 5512}, {5, 2, 1, 1830}, {5, 2, 2, 3959},
};

void WindowsVersion(const W32Profile &p, DWORD *pdwMS, DWORD *pdwLS) {
  *pdwMS = MAKELONG(p.dwMinorVersion, p.dwMajorVersion);
  if (p.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    *pdwLS = MAKELONG(p.dwBuildNumber & 0xFFFF, 0);
    return;
  }
  DWORD dwRevision = 0;
  for (const ServicePackRevision &r : kRevisions)
    if (r.dwMajor == p.dwMajorVersion && r.dwMinor == p.dwMinorVersion && r.dwServicePack == p.wServicePackMajor)
      dwRevision = r.dwRevision;
  *pdwLS = MAKELONG(dwRevision, p.dwBuildNumber & 0xFFFF);
}

// The C runtime's version: 7.0 with the system's build from XP on, else the Visual C++ 6
// library that Windows 2000 and older ship.
void RuntimeVersion(const W32Profile &p, DWORD *pdwMS, DWORD *pdwLS) {
  DWORD dwMS, dwLS;
  WindowsVersion(p, &dwMS, &dwLS);
  bool bXpOrLater = p.dwPlatformId == VER_PLATFORM_WIN32_NT && (p.dwMajorVersion > 5 || (p.dwMajorVersion == 5 && p.dwMinorVersion >= 1));
  if (bXpOrLater) {
    *pdwMS = MAKELONG(0, 7);
    *pdwLS = dwLS;
  } else if (p.dwPlatformId == VER_PLATFORM_WIN32_NT && p.dwMajorVersion == 5) {
    *pdwMS = MAKELONG(1, 6);
    *pdwLS = MAKELONG(0, 9844);
  } else {
    *pdwMS = MAKELONG(0, 6);
    *pdwLS = MAKELONG(0, 8797);
  }
}

void WriteLibrary(const std::string &strPath, const W32ImageVersion &version) {
  // Headers, then a small code section of breakpoint bytes.
  std::vector<BYTE> image(kImageHeaderSize + 0x200, 0xCC);
  if (!StampImage(image.data(), DWORD(image.size()), version)) return;
  int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  WriteAll(fd, image.data(), image.size());
  close(fd);
}

}  // namespace

void WriteSystemLibraryFiles(const std::string &strSystemHost, const W32Profile &profile) {
  for (const std::string &strName : BuiltinLibraryNames(profile)) {
    W32ImageVersion v = {};
    if (strName == "msvcrt.dll") RuntimeVersion(profile, &v.dwFileVersionMS, &v.dwFileVersionLS);
    else WindowsVersion(profile, &v.dwFileVersionMS, &v.dwFileVersionLS);
    WindowsVersion(profile, &v.dwProductVersionMS, &v.dwProductVersionLS);
    v.bLibrary = TRUE;
    v.pszCompanyName = "Microsoft Corporation";
    v.pszProductName = "Microsoft(R) Windows(R) Operating System";
    v.pszOriginalFilename = strName.c_str();
    WriteLibrary(strSystemHost + "/" + strName, v);
  }
}

}  // namespace w32
