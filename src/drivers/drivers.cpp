#include "drivers/drivers.h"

#include "core/log.h"
#include "core/module.h"
#include "render/d3d9/engine_directx.h"
#include "render/engine.h"
#include "render/opengl/engine_opengl.h"
#include "video/ffmpeg_video_player.h"

bool CreateEngine(DriverType driver) {
  // The engine asks for its intro player by driver type when the game first wants one
  // (a player already registered, a test's, stays).
  if (!GetVideoPlayerFactory()) SetVideoPlayerFactory(&CreateVideoPlayer);
  if (GetEngine()) return true;
  switch (driver) {
    case DriverType::DirectX:
      CreateModule<Engine>(L"ENGINE", L"Init [Driver = DIRECTX]", std::make_unique<EngineDirectX>());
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
