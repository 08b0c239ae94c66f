-- The barn door: locked until the farmer's key opens it; then the hero goes in.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function say(line)
  qmEntitySay("Hero", line)
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
end
local function walkTo(point)
  qmEntityWalkToPathPoint("Hero", point)
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
end

if not has("Agreed") then
  say("FA0003")
  return
end
qmUserEnableInput(false)
walkTo("BarnStep")
if not has("Unlocked") then
  qmSoundPlay("Sounds/Creak.wav", false)
  qmMessageBox("FA0004", "ST0013")
  while not qmUserInterfaceIsReady() do qmDelayScript(0.1) end
  set("Unlocked")
end
walkTo("BarnInside")
qmUserEnableInput(true)
