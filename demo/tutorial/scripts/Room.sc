-- The scene script: runs when Room.scn has loaded. The hero's pockets are shown in the
-- inventory bar (at the top of the screen), then he says where he is.
qmSceneSetCamera(0)
qmInventorySetEntity("Hero")
qmDelayScript(1)
qmEntitySay("Hero", "TU0001")
