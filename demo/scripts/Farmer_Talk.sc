-- Talking to the farmer: the hero walks up, they talk, and the player picks a reply.
qmUserEnableInput(false)
qmEntityWalkToPathPoint("Hero", "Barn")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
qmEntityOrientToEntity("Hero", "Farmer")
qmEntityOrientToEntity("Farmer", "Hero")
qmEntitySay("Farmer", "ENFA02")
while not qmEntityIsReady("Farmer") do qmDelayScript(0.1) end
qmUserSelectText("DMTK01", "DMTK02")
while not qmUserInterfaceIsReady() do qmDelayScript(0.1) end
if qmUserGetSelectedText() == "DMTK01" then
  qmEntitySay("Hero", "DMTK01")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
  qmEntitySay("Farmer", "DMTK03")
else
  qmEntitySay("Hero", "DMTK02")
end
while not (qmEntityIsReady("Hero") and qmEntityIsReady("Farmer")) do qmDelayScript(0.1) end
qmUserEnableInput(true)
