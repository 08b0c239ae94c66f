-- The lamp: taken from its hook in the barn the first time, handy afterwards.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function say(line)
  qmEntitySay("Hero", line)
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
end

if has("HasLamp") then
  say("DMUS02")
  return
end
qmUserEnableInput(false)
qmEntityWalkToPathPoint("Hero", "LampPost")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
qmEntityPickEntity("Hero", "Lamp")
qmInventorySetEntity("Hero")
qmSoundPlay("Sounds/Pickup.wav", false)
set("HasLamp")
say("DMUS02")
qmUserEnableInput(true)
