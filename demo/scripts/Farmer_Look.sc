-- Looking at the farmer.
qmUserEnableInput(false)
qmEntityOrientToEntity("Hero", "Farmer")
qmEntitySay("Hero", "DMLK01")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
qmUserEnableInput(true)
