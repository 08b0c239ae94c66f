-- The hero walks to the chest of drawers; the first time he finds the key and puts it
-- in his pocket. Every script runs in a Lua state of its own, so the story's state
-- lives in the scene: a flag is an object placed far below the floor, set once the key
-- is taken (Door_Use.sc reads it).
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function waitFor(who)
  while not qmEntityIsReady(who) do qmDelayScript(0.1) end
end

qmUserEnableInput(false)
qmEntityWalkToPathPoint("Hero", "ChestFront")
waitFor("Hero")
if has("KeyTaken") then
  qmEntitySay("Hero", "TU0005")
else
  qmEntitySay("Hero", "TU0004")
  qmEntityPickEntity("Hero", "Key")
  qmInventorySetEntity("Hero")
  qmSoundPlay("Sounds/Pickup.wav", false)
  set("KeyTaken")
end
waitFor("Hero")
qmUserEnableInput(true)
