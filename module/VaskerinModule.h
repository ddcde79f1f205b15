// The module's application object, COM module and object map.
//
// Start-up (as the shared library loads): the COM module, then the
// application object, whose InitInstance initialises the COM module with the
// object map, the module's own address and LIBID_VASKERINLib. Shut-down (as it
// unloads): ExitInstance terminates the COM module (cached class objects are
// released), then the globals go in reverse order.
//
// Object map, in order: ZarpModel2D ("VASKERIN.ZarpModel2D.2"), ZarpMesh2D
// ("VASKERIN.ZarpMesh2D.2"), ZarpFem2D ("VASKERIN.ZarpFem2D.2"), each with its
// version-independent ProgID (without ".2"), threading model "both".
#pragma once

#include "platform/ComModule.h"
#include "platform/WinApp.h"

class CVaskerinApp : public CWinApp {
 public:
  CVaskerinApp() : CWinApp(nullptr) {}
  BOOL InitInstance() override;
  int ExitInstance() override;
};

// The module's COM module (one per shared object).
CComModule& VaskerinComModule();
