// The engine's create / release pair: the one place that knows the driver classes.
#include "core/log.h"
#include "core/module.h"
#include "render/engine.h"
#include "render/opengl/engine_opengl.h"

#if __has_include("render/d3d9/engine_directx.h")
#include "render/d3d9/engine_directx.h"
#define QM_HAVE_ENGINE_DIRECTX 1
#endif

bool CreateEngine(int driver) {
  if (GetEngine()) return true;
  if (driver == kDriverDirectX) {
#ifdef QM_HAVE_ENGINE_DIRECTX
    CreateModule<Engine, EngineDirectX>(L"ENGINE", L"Init [Driver = DIRECTX]");
#else
    // Until the Direct3D 9 stand-in exists the game still starts, on OpenGL.
    WriteLog(L"ENGINE", L"Init [Driver = DIRECTX]");
    WriteLog(L"ENGINE", L"WARNING The DIRECTX driver is not available in this build. Using OPENGL.");
    CreateModule<Engine, EngineOpenGL>(nullptr, nullptr);
    driver = kDriverOpenGL;
#endif
  } else if (driver == kDriverOpenGL) {
    CreateModule<Engine, EngineOpenGL>(L"ENGINE", L"Init [Driver = OPENGL]");
  } else {
    WriteLog(L"ENGINE", L"ERROR Unknown driver %d.", driver);
    return false;
  }
  GetEngine()->SetDriverType(driver);
  return true;
}

void DestroyEngine() {
  ReleaseModule<Engine>(L"ENGINE", L"ShutDown");
}
