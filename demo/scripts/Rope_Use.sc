-- Using the rope: in the barn it is taken (Rope_Take.sc); from the inventory it is
-- used with a second entity.
-- Using the rope with something: tied to the bucket it makes a well bucket; the farmer
-- lets the hero keep it.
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
if not has("HasRope") then
  -- Still in the barn: used there, it is taken.
  qmEntitySetScript("Hero", "Rope_Take")
elseif other == "Bucket" then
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
  qmEntityOrientToEntity("Farmer", "Hero")
  say("Farmer", "ST0014")
else
  say("Hero", "ST0018")
end
