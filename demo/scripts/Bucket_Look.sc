-- Looking at the bucket: on the barn's workbench, or in the inventory empty, on its
-- rope, or full.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function say(who, line)
  qmEntitySay(who, line)
  while not qmEntityIsReady(who) do qmDelayScript(0.1) end
end

if not has("HasBucket") then
  say("Hero", "BA0007")
elseif has("Filled") then
  say("Hero", "ST0021")
elseif has("Tied") then
  say("Hero", "ST0023")
else
  say("Hero", "ST0020")
end
