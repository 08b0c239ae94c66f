-- The barn's door, from inside: back out into the yard, a few steps clear of the door.
qmEntityWalkToPathPoint("Hero", "BarnYard")
while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
