-- Looking at the rope in the inventory.
qmEntitySay("Hero", "ST0019")
