-- Using the lamp: the hero takes it along.
qmEntityPickEntity("Hero", "Lamp")
qmInventorySetEntity("Hero")
qmEntitySay("Hero", "DMUS02")
