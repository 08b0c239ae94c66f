-- The barn's door, from inside: back out into the yard.
qmEntityWalkToPathPoint("Hero", "BarnStep")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
