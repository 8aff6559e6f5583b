// The database, its copies, the packets and printouts hold the shop's data
// and reversible passwords: no other local account may read them.
#pragma once

#include <filesystem>

// From now on this process makes files 0600 and folders 0700; the database
// files already in the program folder and the backup folder in the home
// folder are narrowed to that too.
void KeepFilesPrivate();
// ~/BRM_BAK, made when missing, readable by its owner only; empty without a
// home folder.
std::filesystem::path PrivateBackupFolder();
