#pragma once
// Folders the module writes to and reads from: the temporary folder, the executable's folder
// (where its INI files live) and the desktop's special folders.

#include <QString>

// The user's temporary folder, ending in "/".
QString TempDirectory();
// The user's private temporary folder ("tavro-<uid>" in the temporary folder, ending in "/"),
// created owner-only when missing. One already there is used only when it is a real folder (not
// a link) owned by the user with no rights for anybody else; else raises Exception saying why.
QString PrivateTempDirectory();
// A folder of that name inside the private one, created and checked the same way.
QString PrivateTempSubdirectory(const QString& name);
// A new empty file with a unique name in the temporary folder ("prefixXXXXXX" + suffix);
// raises Exception when none can be created.
QString NewTempFileName(const QString& prefix, const QString& suffix);
// The folder of the running program, ending in "/".
QString ExecutableDirectory();

enum class SpecialFolder { Home, Documents, Desktop, Downloads, Pictures, AppData, CommonAppData, Temp };
// The folder's path ending in "/", empty when the desktop has none.
QString SpecialFolderPath(SpecialFolder folder);
// The same by the shell's folder numbers the module passes (CSIDL_PERSONAL = 5,
// CSIDL_DESKTOPDIRECTORY = 16, CSIDL_APPDATA = 26, CSIDL_COMMON_APPDATA = 35...); empty for a
// number without an equivalent here.
QString SpecialFolderPath(int csidl);

// Creates the folder and its missing parents; false when that fails.
bool ForceDirectories(const QString& path);
