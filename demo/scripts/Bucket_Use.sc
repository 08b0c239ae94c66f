-- Using the bucket: in the barn it is taken (Bucket_Take.sc); from the inventory it is
-- used with a second entity.
-- Using the bucket with something: tied to the rope; and, full of water, handed to the
-- farmer, which ends the game: the farmer thanks the hero, the picture fades to black
-- and the credits roll.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function say(who, line)
  qmEntitySay(who, line)
  while not qmEntityIsReady(who) do qmDelayScript(0.1) end
end

local other = qmUserGetSecondEntity()
if not has("HasBucket") then
  -- Still in the barn: used there, it is taken.
  qmEntitySetScript("Hero", "Bucket_Take")
elseif other == "Rope" then
  if has("Tied") then
    say("Hero", "ST0017")
  else
    qmSoundPlay("Sounds/Pickup.wav", false)
    set("Tied")
    -- The rope goes onto the bucket: it leaves the inventory.
    qmEntityPickEntity("Bucket", "Rope")
    qmInventorySetEntity("Hero")
    say("Hero", "ST0016")
  end
elseif other == "Farmer" then
  qmUserEnableInput(false)
  qmEntityWalkToPathPoint("Hero", "FarmerSide")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
  qmEntityOrientToEntity("Hero", "Farmer")
  qmEntityOrientToEntity("Farmer", "Hero")
  if not has("Filled") then
    say("Farmer", "ST0008")
    qmUserEnableInput(true)
    return
  end
  set("Done")
  say("Farmer", "ST0009")
  qmSoundPlay("Sounds/Splash.wav", false)
  qmSceneFlash(0.5, 1, 1, 0.85)
  while not qmSceneFlashIsEnded() do qmDelayScript(0.1) end
  say("Farmer", "ST0010")
  qmEntitySetAnimation("Farmer", "WAVE")
  say("Hero", "ST0011")
  qmDelayScript(1)
  qmSceneFadeout()
  while not qmSceneFadeIsEnded() do qmDelayScript(0.1) end
  qmOpenScreenCredits()
  qmDelayScript(0)
  while not qmScreenCreditsIsEnded() do qmDelayScript(0.2) end
  qmMessageBox("ST0012", "ST0013")
  while not qmUserInterfaceIsReady() do qmDelayScript(0.1) end
else
  say("Hero", "ST0018")
end
