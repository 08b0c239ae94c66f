#include "drivers/drivers.h"

#include "core/log.h"
#include "core/module.h"
#include "render/engine.h"
#include "render/opengl/engine_opengl.h"

bool CreateEngine(DriverType driver) {
  if (GetEngine()) return true;
  switch (driver) {
    case DriverType::DirectX:
      // Until the Direct3D 9 stand-in exists the game still starts, on OpenGL.
      WriteLog(L"ENGINE", L"Init [Driver = DIRECTX]");
      WriteLog(L"ENGINE", L"WARNING The DIRECTX driver is not available in this build. Using OPENGL.");
      CreateModule<Engine>(nullptr, nullptr, std::make_unique<EngineOpenGL>());
      driver = DriverType::OpenGL;
      break;
    case DriverType::OpenGL:
      CreateModule<Engine>(L"ENGINE", L"Init [Driver = OPENGL]", std::make_unique<EngineOpenGL>());
      break;
    default:
      WriteLog(L"ENGINE", L"ERROR Unknown driver %d.", static_cast<int>(driver));
      return false;
  }
  GetEngine()->SetDriverType(driver);
  return true;
}

void DestroyEngine() {
  ReleaseModule<Engine>(L"ENGINE", L"ShutDown");
}
