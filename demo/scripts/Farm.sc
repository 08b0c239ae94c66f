-- The farm's scene script: the camera follows the hero, the inventory bar shows the
-- hero's pockets, and the farmer turns to greet the day.
qmSceneSetCamera(0)
qmSceneSetCameraEntity("Hero")
qmInventorySetEntity("Hero")
qmEntityOrientToEntity("Farmer", "Hero")
qmDelayScript(1)
qmEntitySay("Farmer", "ENFA02")
while not qmEntityIsReady("Farmer") do qmDelayScript(0.1) end
