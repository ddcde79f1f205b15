// Application object of a module: start-up and shut-down work run as the
// shared object loads and unloads.
//
// A module defines one application object and, after it in the same file, a
// CWinAppLifetime bound to it, so InitInstance runs once the globals before it
// are constructed and ExitInstance runs before they are destroyed:
//   CVaskerinApp theApp;
//   CWinAppLifetime theAppLifetime(theApp);
#pragma once

#include "platform/ComTypes.h"

class CWinApp {
 public:
  explicit CWinApp(const char* appName = nullptr) : appName_(appName) {}
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Start-up work; TRUE when the module may serve.
  virtual BOOL InitInstance() { return 1; }
  // Shut-down work; the exit code.
  virtual int ExitInstance() { return 0; }
  const char* AppName() const { return appName_; }

 private:
  const char* appName_;  // not owned; may be null
};

// The unload test of the application layer: no windows or documents exist
// here, so nothing keeps the module loaded beyond its COM lock count.
inline HRESULT AfxDllCanUnloadNow() { return S_OK; }

// Runs the application's InitInstance on construction and ExitInstance on
// destruction.
class CWinAppLifetime {
 public:
  explicit CWinAppLifetime(CWinApp& app) : app_(app) { app_.InitInstance(); }
  ~CWinAppLifetime() { app_.ExitInstance(); }
  CWinAppLifetime(const CWinAppLifetime&) = delete;
  CWinAppLifetime& operator=(const CWinAppLifetime&) = delete;

 private:
  CWinApp& app_;  // not owned
};
