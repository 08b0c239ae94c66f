-- Looking at the lamp, on its hook or in the inventory.
qmEntitySay("Hero", "BA0009")
