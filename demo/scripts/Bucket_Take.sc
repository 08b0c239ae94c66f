-- Taking the bucket in the barn: the hero walks over and puts it in his pocket.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function say(line)
  qmEntitySay("Hero", line)
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
end

if has("HasBucket") then
  say("BA0012")
  return
end
qmUserEnableInput(false)
qmEntityWalkToPathPoint("Hero", "Bench")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
qmEntityPickEntity("Hero", "Bucket")
-- In the pocket it is used with something else.
qmEntitySetUseOps("Bucket", 2)
qmInventorySetEntity("Hero")
qmSoundPlay("Sounds/Pickup.wav", false)
set("HasBucket")
say("ST0020")
qmUserEnableInput(true)
