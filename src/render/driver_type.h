// The two drivers a game can ask for: the ".DRIVER" preference's index.
#pragma once

enum class DriverType { DirectX = 0, OpenGL = 1 };
