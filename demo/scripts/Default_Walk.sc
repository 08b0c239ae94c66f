-- Walking where the player clicked. Until the farmer's key has opened it, the barn
-- door stops the hero on its threshold.
qmEntityWalkToCursor("Hero")
local _, unlocked = qmObjectGetPosition("Unlocked")
if unlocked > -1 then  -- the flag's object lies far below the farm once it exists
  while not qmEntityIsReady("Hero") do
    local x, _, z = qmEntityGetPosition("Hero")
    if z > 590 and x > 560 and x < 860 then
      qmUserEnableInput(false)
      qmEntityWalkToPathPoint("Hero", "BarnStep")
      while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
      qmEntitySay("Hero", "FA0003")
      while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
      qmUserEnableInput(true)
      break
    end
    qmDelayScript(0.1)
  end
end
