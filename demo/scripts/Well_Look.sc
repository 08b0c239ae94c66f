-- Looking into the old well; with the lamp the hero sees the water.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function set(flag) qmObjectCreate(flag, "Models/Bucket.qmm", 0, -100000, 0) end
local function say(who, line)
  qmEntitySay(who, line)
  while not qmEntityIsReady(who) do qmDelayScript(0.1) end
end

if has("HasLamp") then
  say("Hero", "LA0012")
else
  say("Hero", "LA0004")
end
