-- Looking at the rope: on its peg in the barn, or in the inventory.
local _, y = qmObjectGetPosition("HasRope")
if y < -1 then  -- the flag's object lies far below the farm once it exists
  qmEntitySay("Hero", "ST0019")
else
  qmEntitySay("Hero", "BA0006")
end
