-- Talking to the farmer: the hero walks up to him. Until the hero offers to help, the
-- farmer tells his trouble and the player picks a reply; only the offer earns the barn
-- key. Afterwards he gives a hint for the next step.
-- The story's progress is kept as objects far below the farm (each script has a Lua
-- state of its own): a flag is set when its object exists.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function say(who, line)
  qmEntitySay(who, line)
  while not qmEntityIsReady(who) do qmDelayScript(0.1) end
end

qmUserEnableInput(false)
qmEntityWalkToPathPoint("Hero", "FarmerSide")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
qmEntityOrientToEntity("Hero", "Farmer")
qmEntityOrientToEntity("Farmer", "Hero")
if has("Done") then
  say("Farmer", "ST0010")
elseif has("Filled") then
  say("Farmer", "ST0009")
elseif has("Agreed") then
  say("Farmer", "ST0007")
else
  say("Farmer", "ENFA02")
  local talking = true
  while talking do
    qmUserSelectText("ST0001", "ST0003", "ST0005")
    while not qmUserInterfaceIsReady() do qmDelayScript(0.1) end
    local reply = qmUserGetSelectedText()
    -- The project has the hero say the reply the player picked.
    while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
    if reply == "ST0001" then
      say("Farmer", "ST0002")
    elseif reply == "ST0003" then
      say("Farmer", "ST0004")
      qmEntityPickEntity("Hero", "Key")
      qmInventorySetEntity("Hero")
      qmSoundPlay("Sounds/Pickup.wav", false)
      set("Agreed")
      talking = false
    else
      say("Farmer", "ST0006")
      talking = false
    end
  end
end
qmUserEnableInput(true)
