-- Using the barn key on its own: it belongs to the barn door.
qmEntitySay("Hero", "ST0015")
