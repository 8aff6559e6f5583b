// Umbrella header of the platform base layer: what the class library and the
// operating system gave the system's code.
#pragma once

#include "WinTypes.h"
#include "AfxString.h"
#include "AfxColl.h"
#include "Geometry.h"
#include "OleDateTime.h"
#include "WinError.h"
#include "ProgramFolder.h"
#include "Sync.h"
#include "NamedMutex.h"
#include "Threading.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "Profile.h"
#include "AfxException.h"
#include "AfxFile.h"
#include "Process.h"
#include "Registry.h"
#include "Guid.h"
#include "Module.h"
#include "DebugOut.h"
