-- Using the well: with the bucket on its rope the hero lowers it from the winch into
-- the shaft until it splashes into the water, and winds it back up full.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function say(who, line)
  qmEntitySay(who, line)
  while not qmEntityIsReady(who) do qmDelayScript(0.1) end
end

if has("Filled") then
  say("Hero", "LA0010")
  return
elseif not has("Tied") then
  if has("HasBucket") then
    say("Hero", "LA0008")
  else
    say("Hero", "LA0007")
  end
  return
end
-- The bucket's bottom under the winch, and on the stone rim, where it drops out of sight
-- into the shaft.
local top, rim = 108, 62
qmUserEnableInput(false)
qmEntityWalkToPathPoint("Hero", "WellFront")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
qmEntityOrientToPoint("Hero", 350, 0, -860)
qmObjectCreate("WellBucket", "Models/Bucket.qmm", 350, top, -860)
qmSoundPlay("Sounds/Winch.wav", false)
qmObjectSetVelocity("WellBucket", 0, -30, 0)
while select(2, qmObjectGetPosition("WellBucket")) > rim do qmDelayScript(0.05) end
qmObjectDestroy("WellBucket")
qmDelayScript(0.6)
qmSoundPlay("Sounds/Splash.wav", false)
qmSceneFlash(0.4, 0.75, 0.85, 1)
while not qmSceneFlashIsEnded() do qmDelayScript(0.1) end
qmDelayScript(0.5)
qmSoundPlay("Sounds/Winch.wav", false)
qmObjectCreate("WellBucket", "Models/Bucket.qmm", 350, rim, -860)
qmObjectSetVelocity("WellBucket", 0, 30, 0)
while select(2, qmObjectGetPosition("WellBucket")) < top do qmDelayScript(0.05) end
qmObjectDestroy("WellBucket")
set("Filled")
say("Hero", "LA0009")
qmUserEnableInput(true)
