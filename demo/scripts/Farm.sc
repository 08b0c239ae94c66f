-- The farm's scene script: the camera follows the hero, the farmer turns to greet the
-- day, and the inventory bar shows the hero's pockets.
qmSceneSetCamera(0)
qmSceneSetCameraEntity("Hero")
qmEntityOrientToEntity("Farmer", "Hero")
qmDelayScript(1)
qmEntitySay("Farmer", "ENFA02")
while not qmEntityIsReady("Farmer") do qmDelayScript(0.1) end
qmInventorySetEntity("Hero")
