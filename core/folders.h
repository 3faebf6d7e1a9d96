#pragma once
// Folder routines of the shared unit: the working directory, the per-user
// settings folder and the machine-wide folder of the replication program.
#include <QString>

// The process's current directory at the time of the call.
QString ArbeitsVerzeichnis();

// Special folders the programs know; on this platform the per-user
// application-data folder is the desktop's configuration folder.
enum SpezialOrdnerNr { CSIDL_APPDATA = 26, CSIDL_WINDOWS = 36 };
// The folder's path, or empty text when it cannot be given.
QString SpezialOrdner(int folder);

// The settings folder: the application-data folder followed by "/Rovidoz"
// ("/Rovidoz" alone when that folder cannot be given).
QString RavezuzDatenVerzeichnis();

// The folder where the replication program finds its "ROVIDOZ.INI".
QString WindowsVerzeichnis();

// The "UNC form" of a path: here the absolute, cleaned path.
QString UncPfad(const QString& path);
