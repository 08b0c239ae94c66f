-- Looking at the barn key in the inventory.
qmEntitySay("Hero", "ST0022")
