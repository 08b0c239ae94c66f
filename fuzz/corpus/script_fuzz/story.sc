qmShowDebugMsg("start", 1, nil, true)
qmEntityWalkToPathPoint("Hero", "Gate")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
qmEntitySay("Hero", "HRSC01")
qmDelayScript(0.5)
qmSceneFadeout()
while not qmSceneFadeIsEnded() do qmDelayScript(0) end
